// The rules of the setup page "Joysticks / HID controllers": what each device's row shows,
// the setup state it raises, and the steps of its Save.
#pragma once

#include <string>
#include <string_view>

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

// Short names are stored whole as far as Windows-1252 holds them: the registry writes those
// characters as "\ddd" escapes of their byte, which every Lua reads back as the byte a Windows
// program has. Other characters would reach the framework's side only as escapes that older Lua
// does not read, so the page says so as they are typed and its Save refuses them.
inline constexpr const char* kShortNameNote =
    "Only Western European (Windows-1252) characters can be stored in a device name";
// The first character of `name` that cannot be stored; "" when all can.
std::string unstorableShortNameChar(std::string_view name);
// The message for the first setup row whose name cannot be stored; "" when every one can.
std::string unstorableShortNamesMessage(HidDevices& devices);

// btnHidSaveClick: registry saved and reloaded with backup (names, types and enabled states
// from the rows), the selected module's file saved with backup and the assignments reloaded,
// the joystick page refreshed, the framework asked to reload, the setup state cleared and the
// summary lists rebuilt. False (logged "Saving HIDs ...", setup state and edits kept) when a
// file could not be written, or a row's name cannot be stored (nothing is written then).
bool saveHidSetup(HidDevices& devices, HidConfig& config);

} // namespace mervo::hid
