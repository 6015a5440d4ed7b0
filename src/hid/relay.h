// The button relay: every input report of a listed game device becomes button and hat states,
// and each press and release is told to the framework ("PR:"/"RL:") so that it runs the
// assigned action. The same decoding moves the joystick page to the pressed row and feeds the
// Saitek panels.
#pragma once

#include "hid/device_record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace mervo::hid {

class HidConfig;
class HidDevice;
class HidDevices;

// Where the relay's commands go: the framework command channel unless a test gives its own.
class RelayChannel {
public:
    virtual ~RelayChannel() = default;
    // Bounded: dropped when the queue is full (button events).
    virtual void queueCommand(std::string_view text);
    // Never drops while connected (hat events).
    virtual void sendCommand(std::string_view text);
};

// The settings the relay reads on every report.
struct RelaySettings {
    std::function<bool()> autoSync; // FSXSYNC: the selector follows the simulator
    std::function<bool()> saitek;   // the Saitek panels option
};

class ButtonRelay {
public:
    ButtonRelay(HidConfig& config, HidDevices& devices);

    void setChannel(RelayChannel* channel); // nullptr: the framework command channel
    void setSettings(RelaySettings settings);

    // jvHIDDeviceData: one input report of the device at list position `position`; `data` is
    // the report after its ID byte.
    void jvHIDDeviceData(HidDevice& device, int position, uint8_t reportId,
                         std::span<const uint8_t> data);

    // Whether a release of `number` on the device at registry index `index` has an action in
    // one of the six repeat and release tables of the module or of the fallback.
    bool releaseHasAction(int index, int number) const;

    // Forgets every device's states, so that the next report counts as the first.
    void reset() { states_.clear(); }

private:
    // Kept per record slot: a removed device's slot is never reused, so a device that moves up
    // the list after a removal keeps its own states.
    struct DeviceState {
        std::string previous; // empty before the first report
        std::array<uint8_t, 8> hats{};
    };
    void buttons(const MyHidDevices& r, int position, const std::string& current, DeviceState& s);
    void hats(const MyHidDevices& r, int position, const std::array<uint8_t, 8>& now,
              DeviceState& s);

    HidConfig& config_;
    HidDevices& devices_;
    RelayChannel defaultChannel_;
    RelayChannel* channel_ = &defaultChannel_;
    RelaySettings settings_;
    std::map<int, DeviceState> states_;
};

// The program's relay, on the program's HID configuration and device list.
ButtonRelay& buttonRelay();

} // namespace mervo::hid
