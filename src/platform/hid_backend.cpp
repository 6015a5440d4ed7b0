// Chooses the HID controller: the stand-in's virtual devices when MERVO_HID=standin, else the
// platform's own devices.
#include "hid/hid_controller.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include "platform/described_hid_controller.h"
#include "platform/win/hid_win.h"
#else
#include "platform/hidraw_controller.h"
#endif

namespace mervo::hid {

std::filesystem::path standinHidRoot() {
    if (const char* dir = std::getenv("MERVO_HID_DIR"); dir && *dir)
        return dir;
    std::error_code ec;
    return std::filesystem::current_path(ec) / kStandinHidFolder;
}

std::unique_ptr<HidController> createHidController() {
    const char* mode = std::getenv("MERVO_HID");
    const std::string m = mode ? mode : "";
#ifndef _WIN32
    if (m == "standin") {
        const auto root = standinHidRoot();
        return std::make_unique<HidrawController>(root / "sys", root / "dev");
    }
    if (m == "none")
        return nullptr;
    return std::make_unique<HidrawController>();
#else
    // The stand-in's devices are described, not served, on Windows.
    if (m == "standin")
        return createDescribedHidController(standinHidRoot() / kDescribedDevicesFolder);
    if (m == "none")
        return nullptr;
    return createWindowsHidController();
#endif
}

} // namespace mervo::hid
