// Devices known only from their descriptions (*.json, see hid/device_description.h) in a
// folder: listed with their identity and capabilities, silent otherwise (no input reports;
// feature reports are taken and dropped). The stand-in's devices on a system where it cannot
// serve a device node.
#pragma once

#include "hid/hid_controller.h"

#include <filesystem>
#include <memory>

namespace mervo::hid {

std::unique_ptr<HidController> createDescribedHidController(std::filesystem::path folder);

} // namespace mervo::hid
