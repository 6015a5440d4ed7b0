// The rules of the setup page "Joysticks / HID controllers": what each device's row shows,
// the setup state it raises, and the steps of its Save.
#pragma once

#include <string>

namespace mervo::hid {

class HidConfig;
class HidDevices;

// What the row of list position k shows (the page paints it).
struct SetupRow {
    int position = 0;
    std::string number;   // k + ":"
    std::string name;     // product name
    std::string id;       // device ID
    std::string serial;   // serial number
    std::string indexKey; // registry index + "-" + list position + "-" + record slot
    std::string shortName;
    int typeIndex = 9; // type code - 1
    bool enabled = true;
};

// The row builder: the row of list position `k`. A device the registry does not know is
// marked new and makes setup required.
SetupRow buildSetupRow(HidDevices& devices, HidConfig& config, int k);

// btnHidSaveClick: registry saved and reloaded with backup (names, types and enabled states
// from the rows), the selected module's file saved with backup and the assignments reloaded,
// the joystick page refreshed, the framework asked to reload, the setup state cleared and the
// summary lists rebuilt. False (logged "Saving HIDs ...", setup state and edits kept) when a
// file could not be written.
bool saveHidSetup(HidDevices& devices, HidConfig& config);

} // namespace mervo::hid
