/*
 * Drives the HID controller from a Qt timer on the GUI thread and sets up the program's HID layer
 * at start. Each tick pumps the controller and then runs due device steps; input reports reach the
 * button relay through the callback installed before the controller starts.
 */
#include "hid/ui/hid_event_pump.h"

#include "hid/hid_controller.h"
#include "hid/hid_devices.h"
#include "hid/hid_runtime.h"
#include "hid/relay.h"
#include "log/event_log.h"
#include "state/folders.h"

namespace mervo::hid {

HidEventPump::HidEventPump(HidController* controller, QObject* parent, int intervalMs)
    : QObject(parent), controller_(controller) {
    connect(&timer_, &QTimer::timeout, this, &HidEventPump::tick);
    timer_.start(intervalMs);
}

void HidEventPump::tick() {
    // A null controller turns ticks into no-ops, so setController(nullptr) pauses delivery while
    // the timer keeps running. Exceptions are logged and not rethrown, so they never escape into
    // Qt's event loop.
    if (!controller_)
        return;
    try {
        controller_->pump();
        // A device change waiting for a product name goes on when its retry is due.
        hidDevices().runDueSteps();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("HID event - ") + e.what());
    }
}

HidEventPump* startProgramHid(QObject* parent) {
    // Paths and the input callback are set before startHid, so the callback is in place once the
    // controller runs. No pump is made when startHid gives null.
    configureHidPaths(programFolders());
    hidDevices().onInputReport = [](HidDevice& d, int position, uint8_t reportId,
                                    std::span<const uint8_t> data) {
        buttonRelay().jvHIDDeviceData(d, position, reportId, data);
    };
    HidController* controller = startHid(createHidController());
    if (!controller)
        return nullptr;
    return new HidEventPump(controller, parent);
}

} // namespace mervo::hid
