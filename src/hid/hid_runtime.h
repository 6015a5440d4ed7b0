// Bringing the HID layer up in the program: the configuration's paths from the folder table,
// the device list on a controller, and the Dynamic HID setting with its log line.
#pragma once

#include "hid/hid_controller.h"

#include <memory>

namespace mervo {
struct Folders;
}

namespace mervo::hid {

// Points the program's HID configuration at the folder table's files.
void configureHidPaths(const Folders& folders);

// Starts `controller` feeding the program's device list (hidDevices()); the caller pumps it on
// the GUI thread. Returns the controller, now owned by the HID layer.
HidController* startHid(std::unique_ptr<HidController> controller);
HidController* hidController();
void stopHid();

// The settings page's switch: stores the setting and logs "HID Dynamic = true/false".
void setDynamicHid(bool on);

} // namespace mervo::hid
