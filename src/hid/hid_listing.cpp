/*
 * Builds the text lines for the device list and runs the command-line listing. The two line
 * builders walk list positions 1..count and skip empty slots. runHidList sets up a private
 * configuration and device list on the given controller. It routes the event log through a filter
 * that passes only problems to the error stream and gathers the controller's arrivals. It then
 * enumerates them, stops the controller, and prints the listed devices followed by every arrival
 * that was not taken as a game device.
 */
#include "hid/hid_listing.h"

#include "hid/device_identity.h"
#include "hid/hid_config.h"
#include "hid/hid_controller.h"
#include "hid/hid_devices.h"
#include "hid/usage_names.h"
#include "log/event_log.h"
#include "state/folders.h"
#include "util/clock.h"

#include <ostream>

namespace mervo::hid {

std::vector<std::string> summaryLines(const DeviceList& list) {
    std::vector<std::string> lines;
    for (int k = 1; k <= list.count; ++k) {
        const MyHidDevices* r = list.at(k);
        if (!r)
            continue;
        std::string l = r->ID + " \u2192 A: " + std::to_string(r->Axes) +
                        " B: " + std::to_string(r->Buttons) + " H: " + std::to_string(r->HatsCount);
        // A serial equal to "NoSerNum" is left out, so such a device's line ends at the hat count
        // with no bracket.
        if (r->SerNum != "NoSerNum")
            l += " [" + r->SerNum + "]";
        lines.push_back(std::move(l));
    }
    if (lines.empty())
        lines.push_back("No joysticks detected!");
    return lines;
}

// Unlike summaryLines, the serial is always shown, and an empty list gives no lines at all rather
// than a placeholder.
std::vector<std::string> memoLines(const DeviceList& list) {
    std::vector<std::string> lines;
    for (int k = 1; k <= list.count; ++k) {
        const MyHidDevices* r = list.at(k);
        if (!r)
            continue;
        lines.push_back(r->Name + " \u25cf " + r->ID + " \u2192 Axes: " + std::to_string(r->Axes) +
                        "  Buttons: " + std::to_string(r->Buttons) +
                        "  Hats: " + std::to_string(r->HatsCount) + " [" + r->SerNum + "]");
    }
    return lines;
}

namespace {

// Only the problems reach the terminal: errors and devices that could not be opened.
class ProblemSink final : public LineSink {
public:
    explicit ProblemSink(std::ostream& err) : err_(err) {}
    // Lines are matched by text: a "[ERROR]" prefix or "cannot be opened" anywhere; every other
    // line logged during the listing is dropped.
    void addLine(std::string line) override {
        if (line.starts_with("[ERROR]") || line.find("cannot be opened") != std::string::npos)
            err_ << line << "\n";
    }

private:
    std::ostream& err_;
};

// Collects the arrivals; nothing is saved and no page is touched.
class Collector final : public HidEvents {
public:
    std::vector<HidDevice*> devices;
    void hidArrival(HidDevice& d) override { devices.push_back(&d); }
};

} // namespace

int runHidList(HidController* controller, const std::filesystem::path& startFolder,
               std::ostream& out, std::ostream& err) {
    if (!controller) {
        err << "No HID controller on this system (MERVO_HID=none).\n";
        return 2;
    }
    ProblemSink sink(err);
    // The program's writer is kept and put back before returning, so the filter lasts only for
    // this listing.
    LineSink* previous = eventLog().writer();
    eventLog().setWriter(&sink);

    const Folders folders = Folders::build(startFolder);
    // A local configuration and device list with the program's paths, so the listing reads the
    // same registry without touching hidConfig() or hidDevices().
    HidConfig config;
    config.paths.systemConfigFolder = folders.systemConfigFolder;
    config.paths.registryFile = folders.configHidFile;
    config.paths.registryBackupFile = folders.joystickBackupFile;
    config.paths.aircraftConfigFolder = folders.aircraftConfigFolder;
    config.paths.defaultFile = folders.defaultJoystickFile;
    HidDevices found(config, systemClock());
    found.setController(controller);

    Collector collector;
    // Events go to the collector before start, so the first scan's arrivals are queued for it
    // instead of being handled as the program would.
    controller->setEvents(&collector);
    controller->start();
    // The first scan queues what is present; give slow devices a moment.
    controller->waitForEvents(500);
    controller->pump();
    int index = 0;
    for (HidDevice* d : collector.devices)
        found.hidEnumerate(*d, index++);
    controller->stop();

    out << "HID devices: " << collector.devices.size() << " found, " << found.list.count
        << " game device(s) listed\n";
    for (int k = 1; k <= found.list.count; ++k) {
        const MyHidDevices& r = *found.list.at(k);
        out << k << ": " << r.Name << " \u25cf " << r.ID << " \u2192 " << r.ShortName << " ("
            << typeText(r.DevType) << ")  Buttons: " << r.Buttons << "  Axes: " << r.Axes
            << "  Hats: " << int(r.HatsCount) << "  Serial: " << r.SerNum << "\n";
    }
    // A device the list did not take has position 0; it is still printed, with the usage name of
    // its first link collection node when there is one.
    for (HidDevice* d : collector.devices) {
        if (found.positionOf(d) != 0)
            continue;
        const LinkCollectionNode* node = d->linkCollectionNode(0);
        out << "-: " << d->productName() << " [" << hex4(d->vendorId()) << hex4(d->productId())
            << "] not a game device";
        if (node)
            out << " (" << usageName(node->usagePage, node->usage) << ")";
        out << "\n";
    }
    eventLog().setWriter(previous);
    return 0;
}

} // namespace mervo::hid
