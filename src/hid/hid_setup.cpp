/*
 * Builds what each setup row shows and carries out the page's Save. buildSetupRow reads the device
 * record and the registry, and flags unknown devices as new. The name check reads the rows through
 * the hooks, so it sees what was typed rather than the records. saveHidSetup runs that check
 * first, then writes and reloads the registry and then the module file, before refreshing the
 * pages through the hooks.
 */
#include "hid/hid_setup.h"

#include "hid/device_identity.h"
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "log/event_log.h"
#include "util/text.h"
#include "util/text_encoding.h"

#include <stdexcept>

namespace mervo::hid {

SetupRow buildSetupRow(HidDevices& devices, HidConfig& config, int k) {
    SetupRow row;
    MyHidDevices* r = devices.list.at(k);
    // A position without a record gets the default row, with position 0.
    if (!r)
        return row;
    const int index = config.registryIndex(r->ID);
    // Registry index 0 means the ID is unknown: the record is marked new and the page switches to
    // "setup required".
    if (index == 0) {
        r->MarkNew = true;
        devices.setupRequired = true;
        hidHooks().showSetupState(true);
    }
    row.position = k;
    row.number = std::to_string(k) + ":";
    row.name = r->Name;
    row.id = r->ID;
    row.serial = r->SerNum;
    // For example registry index 3, list position 2 and record slot 5 give "3-2-5".
    row.indexKey = std::to_string(index) + "-" + std::to_string(k) + "-" +
                   std::to_string(devices.list.list[size_t(k)]);
    row.shortName = r->ShortName.empty() ? defaultShortName(r->Name, r->ID) : r->ShortName;
    // Type codes 1..10 map to choices 0..9; any other code, such as 0, shows choice 9, that is
    // type 10.
    row.typeIndex = r->DevType >= 1 && r->DevType <= 10 ? r->DevType - 1 : 9;
    row.enabled = config.enabledOf(r->ID);
    return row;
}

std::string unstorableShortNameChar(std::string_view name) {
    const size_t bad = text::firstNonCp1252(name);
    // Returns the whole UTF-8 character at the first offending position, e.g. "★" from "Stick ★".
    return bad == std::string_view::npos ? std::string()
                                         : std::string(text::utf8Prefix(name.substr(bad), 1));
}

std::string unstorableShortNamesMessage(HidDevices& devices) {
    HidHooks& hooks = hidHooks();
    if (!hooks.setupRowsExist())
        return {};
    for (int k = 1; k <= devices.list.count; ++k) {
        const auto row = hooks.setupRow(k);
        if (!row)
            continue;
        const std::string bad = unstorableShortNameChar(row->shortName);
        if (!bad.empty())
            return "The name of device " + std::to_string(k) + ", \"" + row->shortName +
                   "\", holds \"" + bad +
                   "\", which cannot be stored.\r\n\r\nNothing was saved: replace the "
                   "character and save again.";
    }
    return {};
}

bool saveHidSetup(HidDevices& devices, HidConfig& config) {
    HidHooks& hooks = hidHooks();
    try {
        // Checked before anything is written, so a bad name leaves both files untouched.
        if (!unstorableShortNamesMessage(devices).empty())
            throw std::runtime_error("a device name holds a character that cannot be stored");
        if (!config.hidSysConfigSave(true))
            throw std::runtime_error("the device registry could not be written");
        config.hidSysConfigLoad();
        // A store never loaded (no device was registered at start) would write an empty
        // module file; without edits of its own it first takes in what the file holds.
        if (!config.unsavedChanges)
            config.hidConfigLoad();
        if (!config.hidConfigSave(true))
            throw std::runtime_error("the joystick file of " + config.moduleName +
                                     " could not be written");
        config.hidConfigReload();
        // Reached only after both files were written; a throw earlier leaves MarkNew and
        // setupRequired as they were, though a registry already written stays written.
        for (int k = 1; k <= devices.list.count; ++k)
            if (MyHidDevices* r = devices.list.at(k))
                r->MarkNew = false;
        if (devices.list.count > 0)
            hooks.switchToButtonRow(1, 0); // the first device, no row, its shift layer
        hooks.rebuildSwitchers();
        hooks.requestConfigReload();
        devices.setupRequired = false;
        hooks.showSetupState(false);
        hooks.rebuildSummaryLists();
        return true;
    } catch (const std::exception& e) {
        _log(std::string("Saving HIDs ") + e.what(), 99, 1);
        return false;
    }
}

} // namespace mervo::hid
