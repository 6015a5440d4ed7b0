/*
 * Turns each input report of a listed game device into a button string and up to eight hat
 * positions. It compares them with the states kept for the device's record slot and sends a PR: or
 * RL: command for every change through the current channel. jvHIDDeviceData filters and decodes
 * the report and hands the full button string to the Saitek panel entry point. Only for enabled
 * devices does it then run buttons and hats, which also steer the joystick page through the HID
 * hooks. Button commands use the bounded queue and hat commands use sendCommand; both settings are
 * callables read anew on every report.
 */
#include "hid/relay.h"

#include "hid/hid_config.h"
#include "hid/hid_controller.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "hid/input_decode.h"
#include "hid/panel_input.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "settings/config_sys.h"
#include "state/current_module.h"

namespace mervo::hid {
namespace {

constexpr uint16_t kVriVendor = 0x0417;
// At most this many pressed usages are read from one report; presses beyond that are not seen.
constexpr size_t kUsagesPerReport = 32;
// JSTKrp, JSTKrl, JSTK2rp, JSTK2rl, JSTK3rp, JSTK3rl.
constexpr std::array<int, 6> kRepeatReleaseTables = {1, 2, 4, 5, 7, 8};

} // namespace

void RelayChannel::queueCommand(std::string_view text) {
    QueueCommand(text);
}

void RelayChannel::sendCommand(std::string_view text) {
    SendCommand(text);
}

ButtonRelay::ButtonRelay(HidConfig& config, HidDevices& devices)
    : config_(config), devices_(devices) {
    // Read on every report rather than cached, so a change of module or setting applies from the
    // next report.
    settings_.autoSync = [] { return currentModule().sync; };
    settings_.saitek = [] { return systemSettings().saitek; };
}

void ButtonRelay::setChannel(RelayChannel* channel) {
    // Null falls back to the built-in channel, so channel_ is never null.
    channel_ = channel ? channel : &defaultChannel_;
}

// Only the callables that are set replace the current ones; an empty one leaves the existing
// setting in place.
void ButtonRelay::setSettings(RelaySettings settings) {
    if (settings.autoSync)
        settings_.autoSync = std::move(settings.autoSync);
    if (settings.saitek)
        settings_.saitek = std::move(settings.saitek);
}

bool ButtonRelay::releaseHasAction(int index, int number) const {
    // An index of 0 or below is answered without searching any table.
    if (index <= 0)
        return false;
    for (int t : kRepeatReleaseTables)
        if (config_.current.find(t, index, number) || config_.defaults.find(t, index, number))
            return true;
    return false;
}

void ButtonRelay::jvHIDDeviceData(HidDevice& device, int position, uint8_t reportId,
                                  std::span<const uint8_t> data) {
    try {
        // Nothing is relayed, not even to the panels, while a device removal runs or while the
        // selector does not follow the simulator.
        if (devices_.removalInProgress || !settings_.autoSync())
            return;
        // Report 1 of devices with this vendor ID is dropped whole.
        if (device.vendorId() == kVriVendor && reportId == 1)
            return;
        // The slot keys the saved state; a position outside 1..count falls back to slot 0.
        const int slot = position >= 1 && position <= devices_.list.count
                             ? devices_.list.list[size_t(position)]
                             : 0;
        const MyHidDevices* r = devices_.list.at(position);
        if (!r)
            return;

        // One character per button, '1' pressed and '0' released; usages outside 1..Buttons are
        // ignored. E.g. 4 buttons and usages {2, 4} give "0101".
        std::string current(r->Buttons, '0');
        for (uint16_t u : device.buttonUsages(9, reportId, data, kUsagesPerReport))
            if (u >= 1 && u <= r->Buttons)
                current[size_t(u - 1)] = '1';

        // The panels get every report that passes the filters above, even from devices disabled in
        // the configuration.
        if (settings_.saitek())
            panelInput(r->ID, current);

        if (!config_.enabledOf(r->ID))
            return;

        std::array<uint8_t, 8> hatsNow{};
        // Each hat's scaled value becomes a position through hatPosition; at most eight hats are
        // tracked.
        for (int k = 0; k < r->HatsCount && k < 8; ++k)
            hatsNow[size_t(k)] =
                uint8_t(hatPosition(device.scaledValue(1, r->Hats[size_t(k)], reportId, data)));

        // operator[] creates an empty state on a slot's first report, which buttons then treats as
        // a first report.
        DeviceState& s = states_[slot];
        buttons(*r, position, current, s);
        hats(*r, position, hatsNow, s);
    } catch (const std::exception& e) {
        _log(std::string("jvHIDDeviceData - ") + e.what(), 99, 1);
    }
}

void ButtonRelay::buttons(const MyHidDevices& r, int position, const std::string& current,
                          DeviceState& s) {
    // An unchanged string sends nothing and leaves the state untouched.
    if (current == s.previous)
        return;
    const std::string& previous = s.previous;
    const std::string head =
        r.ID + "-" + std::to_string(position) + "=" + previous + ">>>" + current;
    _log("[MAIN] btn " + head, 3);
    // A first report (after a start or a replug), or one of another length, only records the
    // state and presses what is down: a button never seen pressed has nothing to release, and a
    // release action run for it would act on the simulator unasked.
    const bool first = previous.size() != current.size();
    HidHooks& hooks = hidHooks();
    const int index = config_.registryIndex(r.ID);
    for (size_t i = 0; i < current.size(); ++i) {
        if (first ? current[i] != '1' : previous[i] == current[i])
            continue;
        const int n = int(i) + 1;
        if (current[i] == '1') {
            channel_->queueCommand("PR:" + r.ID + ":" + std::to_string(n));
            _log("[MAIN] pr: " + head + " bit " + std::to_string(n), 3);
            // The joystick page follows presses only while the main window is not minimized. It
            // focuses the row when this device is already shown, and it switches to the device
            // only when no unsaved assignment changes would be lost.
            if (!hooks.mainWindowMinimized()) {
                if (r.Device && hooks.shownDevice() == r.Device)
                    hooks.focusButtonRow(n);
                else if (!hooks.unsavedAssignmentChanges())
                    hooks.switchToButtonRow(position, n);
            }
        } else if (releaseHasAction(index, n)) {
            // A release goes out only when some table holds an action for it; otherwise it is only
            // logged, with the trailing 2 marking that case.
            channel_->queueCommand("RL:" + r.ID + ":" + std::to_string(n));
            _log("[MAIN] rl: " + head + " bit " + std::to_string(n) + " 1", 3);
        } else {
            _log("[MAIN] rl: " + head + " bit " + std::to_string(n) + " 2", 3);
        }
    }
    // Stored only after the loop, because previous refers to this same string throughout it.
    s.previous = current;
}

void ButtonRelay::hats(const MyHidDevices& r, int position, const std::array<uint8_t, 8>& now,
                       DeviceState& s) {
    HidHooks& hooks = hidHooks();
    // Hat states start at 0, centred, so a hat held off-centre in the first report counts as a
    // press.
    for (int k = 1; k <= r.HatsCount && k <= 8; ++k) {
        const int d = now[size_t(k - 1)];
        uint8_t& last = s.hats[size_t(k - 1)];
        if (d == last)
            continue;
        if (d != 0) {
            if (!hooks.mainWindowMinimized()) {
                if (r.Device && hooks.shownDevice() == r.Device)
                    hooks.focusHatRow(k, d);
                else if (!hooks.unsavedAssignmentChanges())
                    hooks.switchToHatRow(position, k, d);
            }
            // Each direction has its own number from hatNumber(k, d). Moving straight from one
            // direction to another presses the new number and sends no release for the old one.
            channel_->sendCommand("PR:" + r.ID + ":" + std::to_string(hatNumber(k, d)));
        } else {
            // Centring releases the direction pressed last, which is why last is overwritten only
            // after this.
            channel_->sendCommand("RL:" + r.ID + ":" + std::to_string(hatNumber(k, last)));
        }
        last = uint8_t(d);
    }
}

ButtonRelay& buttonRelay() {
    // Built on first use, on the program-wide HID configuration and device list.
    static ButtonRelay relay(hidConfig(), hidDevices());
    return relay;
}

} // namespace mervo::hid
