/*
 * Keeps the program's list of game devices in step with the HID controller's events. Enumeration
 * calls hidEnumerate for each device, which walks its link collections through hidEmunerateNodes.
 * A device that passes the joystick test and has buttons or hats gets a record at slot
 * `list.nextSlot`, and `list.list` maps its 1-based position to that slot. Arrival and removal
 * stop the main timer. The device change that follows waits in runDueSteps for tree work and
 * product names, then finishDeviceChange re-enumerates, rebuilds the views and restarts the timer.
 * Input reaches onInputReport only for listed devices and not during a removal.
 */
#include "hid/hid_devices.h"

#include "hid/device_identity.h"
#include "hid/hid_config.h"
#include "hid/hid_hooks.h"
#include "hid/usage_names.h"
#include "log/event_log.h"
#include "state/current_module.h"
#include "state/tree_work.h"
#include "util/clock.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <cstdio>

namespace mervo::hid {

// The config keeps a pointer to this list. The destructor clears it only while it still points
// here, so a list set there later by another owner stays.
HidDevices::HidDevices(HidConfig& config, Clock& clock) : config_(config), clock_(clock) {
    config_.devices = &list;
}

HidDevices::~HidDevices() {
    if (config_.devices == &list)
        config_.devices = nullptr;
}

// Built on the first call from the program's config and system clock; every later call returns the
// same object.
HidDevices& hidDevices() {
    static HidDevices devices(hidConfig(), systemClock());
    return devices;
}

// Searches positions 1..count through the position map. Position 0 means null or not listed, and
// callers test for it.
int HidDevices::positionOf(const HidDevice* device) const {
    if (!device)
        return 0;
    for (int k = 1; k <= list.count; ++k)
        if (const MyHidDevices* r = list.at(k); r && r->Device == device)
            return k;
    return 0;
}

std::string HidDevices::vidPid(HidDevice& d) const {
    return hex4(d.vendorId()) + hex4(d.productId());
}

std::string HidDevices::serialPart(HidDevice& d) const {
    const std::string serial = d.serialNumber();
    return serial.empty() ? std::string() : " [" + serial + "]";
}

// A missing link node is tested as page 0, usage 0. The verdict comes from isJoystick on the page,
// the usage and the hex VID and PID strings.
bool HidDevices::joystickTest(HidDevice& device, int collection) {
    const LinkCollectionNode* node = device.linkCollectionNode(size_t(collection));
    const uint16_t page = node ? node->usagePage : 0;
    const uint16_t usage = node ? node->usage : 0;
    const std::string vid = hex4(device.vendorId()), pid = hex4(device.productId());
    _log("HID IsJoystick test = " + device.identifier() + " [" + vid + pid +
             "] = " + usageName(page, usage),
         3);
    const bool ok = isJoystick(page, usage, vid, pid);
    if (ok)
        _log("Joystick Found [" + vid + pid + "]", 3);
    return ok;
}

// Follows the nextSibling chain from node 0 until a node is missing or its sibling is 0. Once one
// collection has listed the device, later calls stop at step 2 because force is false. On an
// exception the device is checked in, and true is still returned so the controller goes on to the
// next device.
bool HidDevices::hidEnumerate(HidDevice& device, int index) {
    int collection = 0;
    try {
        for (;;) {
            hidEmunerateNodes(device, collection, 1, false);
            const LinkCollectionNode* node = device.linkCollectionNode(size_t(collection));
            if (!node || node->nextSibling == 0)
                break;
            collection = node->nextSibling;
        }
    } catch (const std::exception&) {
        _log("HID DeviceEmunerate Error (" + std::to_string(index) + ") " +
                 std::to_string(collection),
             99, 1);
        char vidpid[16];
        std::snprintf(vidpid, sizeof vidpid, "%s/%s", hex4(device.vendorId()).c_str(),
                      hex4(device.productId()).c_str());
        _log("Error enumerating HID device. \r\n\r\n[MAIN]  Name      = HidDevice\r\n"
             "[MAIN]  Product   = " +
                 device.productName() + "\r\n" + "[MAIN]  Vendor    = " + device.vendorName() +
                 "\r\n" + "[MAIN]  VID & PID = " + vidpid + "\r\n" +
                 "[MAIN]  Serial No = " + device.serialNumber() + "\r\n\r\n",
             3);
        // The device object stays with the controller; it is no longer offered for input.
        try {
            if (controller_)
                controller_->checkIn(device);
        } catch (const std::exception&) {
            _log("HIDEmunerate - problem destroying HID Device ", 99);
        }
    }
    return true;
}

void HidDevices::hidEmunerateNodes(HidDevice& device, int collection, int /*count*/, bool force) {
    HidHooks& hooks = hidHooks();
    // 1.
    config_.hidSysConfigLoad();
    // 2.
    if (positionOf(&device) != 0 && !force)
        return;
    // 3.
    if (list.count == 0)
        hooks.clearSummaryList();
    // 4. The device change has asked for the name already, with its retries.
    std::string name;
    // A name obtained by namesPending during the device change is used instead of asking the
    // device again.
    if (auto asked = names_.find(device.uid()); asked != names_.end())
        name = asked->second.name;
    else
        name = device.productName();
    if (name.empty())
        name = "Unknown";
    const std::string vid = hex4(device.vendorId());
    const std::string pid = hex4(device.productId());
    const std::string vidpid = vid + pid;
    // A missing serial becomes NoSerNum, which step 9 skips when looking up a known ID.
    std::string serial(text::utf8Prefix(device.serialNumber(), 15));
    if (serial.empty())
        serial = "NoSerNum";
    // Counts listed records whose ID contains this VID+PID. With one identical stick already
    // listed, the new one gets instance 1.
    int sameModel = 0;
    for (int k = 1; k <= list.count; ++k)
        if (const MyHidDevices* r = list.at(k); r && r->ID.find(vidpid) != std::string::npos)
            ++sameModel;
    // 5.
    _log("hidEmunerateNodes [" + vidpid + "/" + std::to_string(sameModel) + "]", 4);
    // 6.
    if (!joystickTest(device, collection))
        return;
    // The limit is checked after the joystick test, so only a device that would otherwise be
    // listed logs the overflow.
    if (list.count >= kMaxDevices) {
        _log("hidEmunerateNodes - more than " + std::to_string(kMaxDevices) +
                 " game devices, device [" + vidpid + "] " + name + " is not listed",
             99, 1);
        return;
    }
    // 7.
    ++list.count;
    // Count and slot are raised before the record is known to be usable. Step 12 lowers both again
    // for a device with no buttons and no hats.
    ++list.nextSlot;
    // These PIDs under this VID set a panel flag and keep the device. On removal only the pointer
    // is cleared, not the flag.
    if (vid == "06A3") {
        if (pid == "0D67") {
            panels.switchPanel = true;
            panels.switchPanelDevice = &device;
        } else if (pid == "0D06") {
            panels.multiPanel = true;
            panels.multiPanelDevice = &device;
        } else if (pid == "0D05") {
            panels.radioPanel = true;
            panels.radioPanelDevice = &device;
        } else if (pid == "A2AE") {
            panels.fip = true;
            panels.fipDevice = &device;
        } else if (pid == "0BAC") {
            panels.yoke = true;
            panels.yokeDevice = &device;
        }
    }
    // 8.
    if (vid == "FEED" && pid == "FACE")
        name = "vJoy Virtual Joystick";
    else if (vid == "0483" && pid == "527B")
        name = "Provisionell F-35A USB";
    // 9.
    int instance = sameModel;
    // A registered ID that contains this VID+PID gives its last character as the instance. A
    // device with a known serial therefore keeps its ID whatever the plug order.
    if (serial != "NoSerNum" && serial != "00000000001D") {
        const std::string known = config_.idOfSerial(serial);
        if (!known.empty() && known.find(vidpid) != std::string::npos)
            instance = known.back() - '0';
    }
    // 10.
    const std::string id = vidpid + (instance >= 0 && instance <= 9
                                         ? std::to_string(instance)
                                         : std::string(1, char('0' + (instance % 10 + 10) % 10)));
    // 11.
    MyHidDevices rec;
    // Hats collects at most eight value usages out of the three listed, expanding each range. Axes
    // counts value caps, so a range cap counts as one. Buttons adds up range widths, so a range
    // 1..32 gives 32, capped at 65535.
    for (const Capability& c : device.inputValueCaps()) {
        const uint16_t last = c.isRange ? c.usageMax : c.usageMin;
        // u is 32-bit, so the loop also ends when last is 0xFFFF.
        for (uint32_t u = c.usageMin; u <= last; ++u)
            if ((u == 0x39 || u == 0x26 || u == 0x24) && rec.HatsCount < 8)
                rec.Hats[rec.HatsCount++] = uint16_t(u);
    }
    rec.Axes = uint16_t(device.inputValueCaps().size());
    unsigned buttons = 0;
    for (const Capability& c : device.inputButtonCaps())
        buttons += c.isRange ? unsigned(c.usageMax - c.usageMin + 1) : 1u;
    rec.Buttons = uint16_t(std::min(buttons, 65535u));
    // 12.
    if (rec.Buttons == 0 && rec.HatsCount == 0) {
        // Step 7 is undone. Nothing has been written to the records, the map or the device yet.
        --list.count;
        --list.nextSlot;
        return;
    }
    rec.Name = name;
    rec.ID = id;
    // For a registered ID, the name, type and serial come from the registry with fallbacks. Type
    // 10 is used when the ID has no type entry. The default type is used when the entry is 0 or
    // not a number.
    const int regIndex = config_.registryIndex(id);
    if (regIndex > 0) {
        const std::string regName = config_.shortNameOf(id);
        rec.ShortName = regName.empty() ? defaultShortName(name, id) : regName;
        auto t = config_.registry.idToType.find(id);
        if (t == config_.registry.idToType.end()) {
            rec.DevType = 10;
        } else {
            int type = 0;
            try {
                type = std::stoi(t->second);
            } catch (const std::exception&) {
                type = 0;
            }
            rec.DevType = uint8_t(type == 0 ? defaultDeviceType("", id) : type);
        }
        const std::string regSerial = config_.serialOf(id);
        rec.SerNum = regSerial.empty() ? serial : regSerial;
    } else {
        rec.ShortName = defaultShortName(name, id);
        rec.DevType = uint8_t(defaultDeviceType("", id));
        rec.SerNum = serial;
    }
    rec.Index = list.count;
    rec.InUse = true;
    rec.MarkNew = false;
    rec.Device = &device;
    // Records grow on demand so that nextSlot is always a valid index.
    if (list.records.size() <= list.nextSlot)
        list.records.resize(size_t(list.nextSlot) + 1);
    list.records[list.nextSlot] = rec;
    device.tag = list.count;
    // checkOut opens the device for input reports through the controller. Without a controller
    // only the flag is set.
    if (!device.checkedOut && controller_)
        controller_->checkOut(device);
    else if (!device.checkedOut)
        device.checkedOut = true;
    // This mapping makes the device visible to positionOf, so input reports and later enumerations
    // now see it.
    list.list[list.count] = list.nextSlot;
}

// Returns 0 for a missing record, an ID not in the registry, or any exception, including a
// registry type that stoi cannot read. Otherwise it returns the registry type when set and not
// "0", else the default from short name and ID.
int HidDevices::hidGetDevTypeByIndex(int position) {
    try {
        const MyHidDevices* rec = list.at(position);
        if (!rec)
            return 0;
        if (config_.registryIndex(rec->ID) == 0)
            return 0;
        auto t = config_.registry.idToType.find(rec->ID);
        if (t != config_.registry.idToType.end() && !t->second.empty() && t->second != "0")
            return std::stoi(t->second);
        return defaultDeviceType(config_.shortNameOf(rec->ID), rec->ID);
    } catch (const std::exception&) {
        _log("ERROR hidGetDevTypeByIndex - ", 99);
        return 0;
    }
}

// The flag makes the next device change enumerate and wait for product names. The main timer stays
// stopped until that change ends.
void HidDevices::hidArrival(HidDevice& device) {
    _log("HID OnArrival - " + vidPid(device) + serialPart(device), 4, 1);
    arrivalSeen = true;
    hidHooks().stopMainTimer();
}

void HidDevices::hidRemoval(HidDevice& device) {
    HidHooks& hooks = hidHooks();
    // Forgets the asked name so that a reconnect of this device asks again.
    names_.erase(device.uid());
    _log("HIDRemoval " + device.identifier(), 4, 1);
    removalInProgress = true;
    hooks.stopMainTimer();
    if (hooks.shownDevice() == &device)
        hooks.forgetShownDevice();
    const int position = positionOf(&device);
    // Without dynamic HID the record stays and only its device pointer is cleared.
    if (!hooks.dynamicHid()) {
        // The list stays as it is until restart, but never points at a freed device.
        if (MyHidDevices* r = list.at(position))
            r->Device = nullptr;
        return;
    }
    try {
        hooks.clearSummaryLists();
        hooks.removeSetupRows();
    } catch (const std::exception&) {
        _log("HIDRemoval - problem clearing sbxHidDevs Component", 99);
    }
    // Closes the gap in the position map. For example, removing position 2 of 3 moves the third
    // entry to 2. Its record's Index and the device's tag become 2, and its queued input reports
    // are dropped. Then positions 3..kMaxDevices are zeroed and count becomes 2.
    if (position > 0) {
        MyHidDevices* r = list.at(position);
        r->InUse = false;
        r->Index = 0;
        r->Device = nullptr;
        for (int k = position; k < list.count; ++k) {
            list.list[size_t(k)] = list.list[size_t(k + 1)];
            if (MyHidDevices* moved = list.at(k)) {
                moved->Index = k;
                if (moved->Device) {
                    moved->Device->tag = k;
                    if (controller_)
                        controller_->flushQueue(*moved->Device);
                }
            }
        }
        for (int k = list.count; k <= kMaxDevices; ++k)
            list.list[size_t(k)] = 0;
        --list.count;
    }
    if (panels.switchPanelDevice == &device)
        panels.switchPanelDevice = nullptr;
    if (panels.multiPanelDevice == &device)
        panels.multiPanelDevice = nullptr;
    if (panels.radioPanelDevice == &device)
        panels.radioPanelDevice = nullptr;
    if (panels.fipDevice == &device)
        panels.fipDevice = nullptr;
    if (panels.yokeDevice == &device)
        panels.yokeDevice = nullptr;
    // The flag is cleared only when checkIn did not throw.
    if (device.checkedOut) {
        try {
            if (controller_)
                controller_->checkIn(device);
            device.checkedOut = false;
        } catch (const std::exception&) {
            _log("HIDRemoval - error checking in HID Device", 4);
        }
    }
}

void HidDevices::hidDeviceChange() {
    HidHooks& hooks = hidHooks();
    _log(std::string("HID OnDeviceChange ") + (arrivalSeen ? "- device added" : "- device removed"),
         4, 1);
    // With dynamic HID off and devices listed, the change is only announced. The flags reset and
    // the timer restarts here, because finishDeviceChange never runs.
    if (!hooks.dynamicHid() && list.count > 0) {
        dialogs().message(DialogKind::Warning, "MERVO",
                          "A device has been connected or disconnected. Changes will only "
                          "reflected after MERVO is restarted.\r\n\r\nGo to MERVO Setup to allow "
                          "Dynamic HID operation.\r\n\r\nIf the problem persists check Windows "
                          "Device Manager.",
                          ButtonOk);
        _log("HID Dynamic not enabled", 3, 1);
        // Nothing is removed from the list, so the other devices' input goes on, and so does
        // the main timer that the arrival or removal stopped.
        arrivalSeen = false;
        removalInProgress = false;
        hooks.restartMainTimer();
        return;
    }
    // If tree work or names keep the change waiting, the pump calls runDueSteps again on its next
    // tick.
    changeWaiting_ = true;
    runDueSteps();
}

// Only present, unplugged-free devices that are not yet listed are asked. Each empty answer is
// retried after kNameRetryMs, up to kNameAsks asks: with asks at 0, 100, 200, 300 and 400 ms all
// empty, the device stops holding the change after the fifth ask.
bool HidDevices::namesPending() {
    bool pending = false;
    const uint32_t now = clock_.tickMs();
    for (const auto& d : controller_->devices()) {
        if (d->unplugged || positionOf(d.get()) != 0)
            continue;
        NameAsks& a = names_[d->uid()];
        if (!a.name.empty() || a.asks >= kNameAsks)
            continue;
        if (a.asks > 0 && elapsedMs(a.lastAskMs, now) < kNameRetryMs) {
            pending = true;
            continue;
        }
        a.name = d->productName();
        ++a.asks;
        a.lastAskMs = now;
        // This ask keeps the change waiting only if it came back empty and asks remain.
        pending = pending || (a.name.empty() && a.asks < kNameAsks);
    }
    return pending;
}

void HidDevices::runDueSteps() {
    if (!changeWaiting_)
        return;
    // A device change writes the registry and reselects the module: it waits until a backup,
    // restore or install of the tree has ended.
    if (treeWorkRunning())
        return;
    // The main timer stays stopped meanwhile, as it is from the arrival to the change's end.
    if (arrivalSeen && controller_ && namesPending())
        return;
    changeWaiting_ = false;
    finishDeviceChange();
}

void HidDevices::finishDeviceChange() {
    HidHooks& hooks = hidHooks();
    // Enumeration runs only after an arrival. A change that follows removals alone keeps the list
    // as hidRemoval left it.
    if (arrivalSeen && controller_)
        controller_->enumerate();
    if (list.count > 0) {
        hooks.setJoystickPageAvailable(true);
        hooks.rebuildSwitchers();
        // A reload would drop assignments the user has not saved yet; they stay, under the
        // registry index that the device keeps when it comes back.
        if (config_.unsavedChanges) {
            _log("HID device change - unsaved assignments kept", 3);
            hooks.fillGrid();
        } else {
            config_.hidConfigReload();
        }
        // The devices that come back after all were gone need no setup when the registry
        // knows each of them: the rows built below raise it again for a new one.
        const bool restoreSync = requiredForNoDevice_ && syncBeforeNoDevice_;
        if (requiredForNoDevice_) {
            requiredForNoDevice_ = false;
            setupRequired = false;
        }
        hooks.rebuildSummaryLists();
        hooks.rebuildSetupRows();
        config_.hidSysConfigSave(false);
        config_.hidSysConfigLoad();
        hooks.setJoystickButtonEnabled(true);
        if (!setupRequired && restoreSync)
            hooks.setAutoSync(true);
        // With setup still required, the timer restarts here and the aircraft is not reselected.
        if (setupRequired) {
            // Synchronisation is off until the setup is done; the link is still polled.
            hooks.setAutoSync(false);
            hooks.goToStartPage();
            arrivalSeen = false;
            removalInProgress = false;
            hooks.restartMainTimer();
            return;
        }
        if (hooks.setupStateShowsRequired())
            hooks.showSetupState(false);
        hooks.requestConfigReload();
    } else {
        // The sync setting is remembered only when setup was not already required, so a second
        // empty change does not overwrite it.
        if (!setupRequired) {
            requiredForNoDevice_ = true;
            syncBeforeNoDevice_ = currentModule().sync;
        }
        hooks.setJoystickPageAvailable(false);
        hooks.setAutoSync(false);
        setupRequired = true;
        hooks.showSetupState(true);
        hooks.showNoJoysticks();
        hooks.setJoystickButtonEnabled(false);
        hooks.setSettingsButtonEnabled(true);
        hooks.goToStartPage();
    }
    // The devices-present path falls through to here too: config saved, flags reset, timer
    // restarted, then the current aircraft reselected.
    config_.hidSysConfigSave(false);
    arrivalSeen = false;
    removalInProgress = false;
    hooks.restartMainTimer();
    _log("Restoring previous aircraft...", 1);
    try {
        if (!hooks.reselectCurrentAircraft())
            _log("Aircraft module not found", 1);
    } catch (const std::exception&) {
        _log("Aircraft module not found", 1);
    }
    _log("Restore finished!", 1);
}

void HidDevices::hidDeviceData(HidDevice& device, uint8_t reportId, std::span<const uint8_t> data) {
    // While a removal is in progress, positions may be shifting, so reports are dropped.
    if (removalInProgress || !onInputReport)
        return;
    const int position = positionOf(&device);
    if (position > 0)
        onInputReport(device, position, reportId, data);
}

void HidDevices::hidDeviceDataError(HidDevice& device, int /*error*/) {
    _log("HIDDeviceDataError - data error from device " + vidPid(device) + serialPart(device), 3);
}

void HidDevices::hidDeviceUnplug(HidDevice& device) {
    _log("HIDDeviceUnplug detected - " + vidPid(device) + serialPart(device), 3);
}

void HidDevices::hidDeviceCreateError(const DeviceInfo& /*info*/, const std::string& /*reason*/,
                                      bool& retry) {
    _log("HID DeviceCreateError - problem creating device", 4, 1);
    // Declines every retry, so the controller does not try to create that device object again.
    retry = false;
}

} // namespace mervo::hid
