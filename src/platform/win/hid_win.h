// The Windows HID controller: devices found with SetupAPI, read with overlapped reads on a
// thread of their own, capabilities and report decoding from the system's HID parser.
#pragma once

#include "hid/hid_controller.h"

#include <memory>

namespace mervo::hid {

std::unique_ptr<HidController> createWindowsHidController();

} // namespace mervo::hid
