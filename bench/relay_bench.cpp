/*
 * Times the path of one HID input report from a simulated device through the device list and the
 * button relay to a queued command. A test controller registers a device parsed from a JSON
 * description carrying a report descriptor, and the device list forwards its input reports to the
 * relay. A report builder makes a released and a pressed report for one button; each timed
 * iteration feeds the pressed one, then, untimed, checks that exactly one command was queued,
 * clears the queue and sends the released report again.
 */
#include "hid/device_description.h"
#include "hid/hid_config.h"
#include "hid/hid_controller.h"
#include "hid/hid_devices.h"
#include "hid/relay.h"
#include "hid/report_builder.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "util/clock.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// The X52's report descriptor (share/demo/hid-devices/saitek_x52.json).
constexpr const char* kX52 = R"({"name": "Saitek X52 Flight Controller", "vendor_id": "06A3",
 "product_id": "075C", "report_descriptor_hex": "05 01 09 04 A1 01 09 01 A1 00 09 30 09 31 15 00
 26 FF 07 75 0B 95 02 81 02 09 35 15 00 26 FF 03 75 0A 95 01 81 02 09 32 09 33 09 34 09 36 15 00
 26 FF 00 75 08 95 04 81 02 05 09 19 01 29 22 15 00 25 01 95 22 75 01 81 02 75 02 95 01 81 01 05
 01 09 39 15 01 25 08 35 00 46 3B 01 66 14 00 75 04 95 01 81 42 05 05 09 24 09 26 15 00 25 0F 75
 04 95 02 81 02 C0 C0"})";

class BenchDevice final : public HidDevice {
public:
    using HidDevice::HidDevice;
    // Feature writes always report success and send nothing.
    bool writeFeature(std::span<const uint8_t>, std::string*) override { return true; }
};

class BenchController final : public HidController {
public:
    void start() override {}
    // Parses the descriptor, wraps a device around it and posts arrival and change events; the
    // benchmark calls pump() before looking the device up by the returned uid.
    uint64_t plug(const DeviceDescription& d) {
        auto parsed = parseReportDescriptor(d.descriptor);
        auto shared = std::make_shared<const ReportDescriptor>(std::move(*parsed));
        auto dev = std::make_unique<BenchDevice>(
            DeviceInfo{d.vendorId, d.productId, d.name, d.vendor, d.serial, "bench"}, shared, 0);
        const uint64_t uid = dev->uid();
        postArrival(std::move(dev));
        postChange();
        return uid;
    }
};

// The program's path for one report: the device list finds the position, the relay decodes
// it and queues "PR:" through the command channel (connected, inside the 100 ms spacing, so
// the pump leaves it waiting).
void BM_RelayReport(benchmark::State& state) {
    eventLog().settings().level = 0;
    const fs::path root = fs::temp_directory_path() / "mervo-bench-relay";
    // A freshly emptied root under the temporary folder holds every configuration path, and it is
    // removed again at the end.
    fs::remove_all(root);
    HidConfig config;
    config.paths.registryFile = root / "system" / "config-hid.lua";
    config.paths.aircraftConfigFolder = root / "aircrafts";
    config.paths.defaultFile = root / "aircrafts" / "FSX Default" / "config-hid.lua";
    config.setModule("FSX Default");
    HidDevices devices(config, systemClock());
    BenchController controller;
    controller.setEvents(&devices);
    devices.setController(&controller);
    ButtonRelay relay(config, devices);
    relay.setSettings({[] { return true; }, [] { return false; }});
    // Routes the device list's input reports to the relay, so hidDeviceData in the loop reaches
    // jvHIDDeviceData.
    devices.onInputReport = [&](HidDevice& d, int p, uint8_t id, std::span<const uint8_t> r) {
        relay.jvHIDDeviceData(d, p, id, r);
    };
    const auto description = parseDeviceDescription(kX52);
    const uint64_t uid = controller.plug(*description);
    controller.pump();
    HidDevice* device = controller.find(uid);
    InputReportBuilder builder(device->descriptor());
    builder.setButton(9, 1, false);
    const std::vector<uint8_t> released = builder.report(0);
    builder.setButton(9, 1, true);
    const std::vector<uint8_t> pressed = builder.report(0);

    LinkState& link = linkState();
    link.connected = true;
    link.sentOnce = true;
    // Sending the released report first means every pressed report in the loop follows a released
    // one.
    relay.jvHIDDeviceData(*device, 1, 0, released);
    for (auto _ : state) {
        // Refreshed on each iteration so the send time stays current relative to the press that
        // follows.
        link.lastSendMs = linkClock().tickMs();
        devices.hidDeviceData(*device, 0, pressed);
        benchmark::DoNotOptimize(commandQueue().data());
        state.PauseTiming();
        // Exactly one queued command per press is the expected result; any other count is flagged
        // as an error.
        if (commandQueue().size() != 1)
            state.SkipWithError("no command queued");
        commandQueue().clear();
        relay.jvHIDDeviceData(*device, 1, 0, released);
        state.ResumeTiming();
    }
    // Link state and the command queue are process-wide, so both are reset for benchmarks that run
    // later.
    link.connected = false;
    commandQueue().clear();
    fs::remove_all(root);
}
BENCHMARK(BM_RelayReport);

} // namespace
