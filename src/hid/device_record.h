// The device store: one record per accepted game device and the list that orders them.
#pragma once

#include "hid/device_identity.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mervo::hid {

class HidDevice;

struct MyHidDevices {
    int32_t Index = 0; // list position (1-based); 0 after removal
    HidDevice* Device = nullptr;
    std::string Name;
    std::string ID;
    std::string SerNum;
    std::string ShortName;
    uint8_t DevType = 0;
    bool InUse = false;
    uint16_t Buttons = 0; // wider than a byte, so 256 buttons do not wrap to 0
    uint16_t Axes = 0;
    uint8_t HatsCount = 0;
    std::array<uint16_t, 8> Hats{};
    bool MarkNew = false;
};

struct DeviceList {
    // HidDevArray, 1-based: slot 0 unused. Records are never reused within a run.
    std::vector<MyHidDevices> records = std::vector<MyHidDevices>(1);
    std::array<int, kMaxDevices + 1> list{}; // list position 1..count -> record slot
    uint16_t count = 0;                      // listed devices
    uint16_t nextSlot = 0;                   // last used record slot

    // The record at list position k (1-based); nullptr when none.
    MyHidDevices* at(int k) {
        if (k < 1 || k > count || list[size_t(k)] <= 0 || size_t(list[size_t(k)]) >= records.size())
            return nullptr;
        return &records[size_t(list[size_t(k)])];
    }
    const MyHidDevices* at(int k) const { return const_cast<DeviceList*>(this)->at(k); }
};

} // namespace mervo::hid
