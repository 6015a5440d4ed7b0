// Text lines describing the listed devices: the start page's summary list, the setup page's
// memo, and the command-line device listing.
#pragma once

#include "hid/device_record.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace mervo::hid {

class HidController;

// ID + " → A: " + axes + " B: " + buttons + " H: " + hats [+ " [" + serial + "]"]; the
// single line "No joysticks detected!" when no device is listed.
std::vector<std::string> summaryLines(const DeviceList& list);
// Product name + " ● " + ID + " → Axes: " + axes + "  Buttons: " + ... + " [" + serial + "]".
std::vector<std::string> memoLines(const DeviceList& list);

// `mervo --hid-list`: finds the devices with `controller` the way the program does (reading,
// never writing, the system HID registry under `startFolder`) and prints them. Returns the
// exit code.
int runHidList(HidController* controller, const std::filesystem::path& startFolder,
               std::ostream& out, std::ostream& err);

} // namespace mervo::hid
