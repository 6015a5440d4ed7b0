// Discovery and identity of the game devices: the enumeration callback, hidEmunerateNodes, the
// device change, arrival and removal handling, and the device list they keep.
#pragma once

#include "hid/device_record.h"
#include "hid/hid_controller.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace mervo {
class Clock;
}

namespace mervo::hid {

class HidConfig;

// The Saitek panels and the yoke seen during enumeration (for the panel logic).
struct PanelPresence {
    bool switchPanel = false, multiPanel = false, radioPanel = false, fip = false, yoke = false;
    HidDevice* switchPanelDevice = nullptr;
    HidDevice* multiPanelDevice = nullptr;
    HidDevice* radioPanelDevice = nullptr;
    HidDevice* fipDevice = nullptr;
    HidDevice* yokeDevice = nullptr;
};

class HidDevices : public HidEvents {
public:
    HidDevices(HidConfig& config, Clock& clock);
    ~HidDevices() override;

    void setController(HidController* controller) { controller_ = controller; }
    HidController* controller() const { return controller_; }

    DeviceList list;
    PanelPresence panels;
    bool arrivalSeen = false;
    bool removalInProgress = false; // input reports are ignored while set
    // Set by the setup rows (a device new to the registry) and the start-up checks.
    bool setupRequired = false;

    // Input reports of listed devices go here (the relay and the joystick page).
    std::function<void(HidDevice&, int position, uint8_t reportId, std::span<const uint8_t>)>
        onInputReport;

    void hidEmunerateNodes(HidDevice& device, int collection, int count, bool force);
    bool joystickTest(HidDevice& device, int collection);
    int hidGetDevTypeByIndex(int position);
    // List position of a device object; 0 when not listed.
    int positionOf(const HidDevice* device) const;

    // A device change waits while a new device answers no product name yet: it is asked again
    // 100 ms later, five times at most, and the change goes on once every new device has named
    // itself or had its five asks. The HID event pump calls this on each tick, so that the
    // waits never hold the GUI thread.
    static constexpr int kNameAsks = 5;
    static constexpr uint32_t kNameRetryMs = 100;
    void runDueSteps();
    bool deviceChangeWaiting() const { return changeWaiting_; }

    // Controller events.
    bool hidEnumerate(HidDevice& device, int index) override;
    void hidArrival(HidDevice& device) override;
    void hidRemoval(HidDevice& device) override;
    void hidDeviceChange() override;
    void hidDeviceData(HidDevice& device, uint8_t reportId, std::span<const uint8_t> data) override;
    void hidDeviceDataError(HidDevice& device, int error) override;
    void hidDeviceUnplug(HidDevice& device) override;
    void hidDeviceCreateError(const DeviceInfo& info, const std::string& reason,
                              bool& retry) override;

private:
    std::string vidPid(HidDevice& d) const;
    std::string serialPart(HidDevice& d) const;
    // Asks the product name of each new device that has not named itself yet, when its retry
    // is due; true while one of them still has asks left.
    bool namesPending();
    void finishDeviceChange();

    struct NameAsks {
        int asks = 0;
        uint32_t lastAskMs = 0;
        std::string name;
    };
    std::map<uint64_t, NameAsks> names_; // by device uid
    bool changeWaiting_ = false;
    // Setup was required only because no device was left, and synchronisation as it was
    // before that switched it off: both come back once the devices that return are all known.
    bool requiredForNoDevice_ = false;
    bool syncBeforeNoDevice_ = false;

    HidConfig& config_;
    Clock& clock_;
    HidController* controller_ = nullptr;
};

// The program's device list (on the program's HID configuration and clock).
HidDevices& hidDevices();

} // namespace mervo::hid
