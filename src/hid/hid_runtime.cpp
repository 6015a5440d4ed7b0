/*
 * Points the program's HID configuration at the folder table and owns the one running controller,
 * which startHid attaches to the program's device list and stopHid detaches and destroys.
 */
#include "hid/hid_runtime.h"

#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "log/event_log.h"
#include "settings/gui_settings.h"
#include "settings/settings_stores.h"
#include "state/folders.h"

namespace mervo::hid {
namespace {
std::unique_ptr<HidController> running;
} // namespace

void configureHidPaths(const Folders& f) {
    HidConfig& c = hidConfig();
    c.paths.systemConfigFolder = f.systemConfigFolder;
    c.paths.registryFile = f.configHidFile;
    c.paths.registryBackupFile = f.joystickBackupFile;
    c.paths.aircraftConfigFolder = f.aircraftConfigFolder;
    c.paths.defaultFile = f.defaultJoystickFile;
    // A module already chosen is kept; only an empty name is set to "FSX Default".
    if (c.moduleName.empty())
        c.setModule("FSX Default");
}

HidController* startHid(std::unique_ptr<HidController> controller) {
    // Any running controller is stopped and detached first, so a null argument just leaves none
    // running.
    stopHid();
    running = std::move(controller);
    if (!running)
        return nullptr;
    // Events are wired before start so the first scan's arrivals reach hidDevices().
    running->setEvents(&hidDevices());
    hidDevices().setController(running.get());
    running->start();
    return running.get();
}

HidController* hidController() {
    return running.get();
}

void stopHid() {
    if (!running)
        return;
    running->stop();
    hidDevices().setController(nullptr);
    running.reset();
}

void setDynamicHid(bool on) {
    if (guiIni())
        guiSettings().setDynamicHid(on);
    _log(std::string("HID Dynamic = ") + (on ? "true" : "false"), 2, 1);
}

} // namespace mervo::hid
