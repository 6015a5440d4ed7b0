/*
 * Tests the panel write path. PanelWriter sends queued feature reports to devices from a worker
 * and counts written and failed ones. PanelRemovalGuard drops an unplugged panel's queued reports
 * before the controller frees it. FsuipcSaitekSim reads a list of values in one FSUIPC batch and
 * writes each value on its own. RecordingPanel stands in for a device, recording reports under a
 * mutex and throwing or failing on demand.
 */
#include "saitek/saitek_runtime.h"

#include "hid/hid_controller.h"
#include "link/fake_fsuipc.h"
#include "link/sim_link.h"
#include "support/fake_hid.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace mervo::saitek {
namespace {

using Bytes = std::vector<uint8_t>;

// A panel's device object that records the reports written to it, and can refuse them.
class RecordingPanel final : public hid::HidDevice {
public:
    RecordingPanel()
        : hid::HidDevice({0x06A3, 0x0D05, "radio", "Saitek", "", "fake"},
                         std::make_shared<const hid::ReportDescriptor>(), 0) {}
    bool writeFeature(std::span<const uint8_t> report, std::string*) override {
        std::lock_guard lock(mutex);
        if (throws)
            throw std::runtime_error("device gone");
        reports.emplace_back(report.begin(), report.end());
        // fails counts down the failing writes. With fails at 1, the first write takes it to 0 and
        // returns false, and later writes return true. The report is recorded either way.
        return fails == 0 || --fails < 0;
    }
    std::mutex mutex;
    bool throws = false;
    int fails = 0;
    std::vector<Bytes> reports;
};

TEST(PanelWriter, WritesInOrderAndCarriesOnAfterAFailedWrite) {
    RecordingPanel radio, multi;
    PanelWriter writer;
    radio.throws = true;
    // A throwing write counts as failed and leaves no recorded report.
    writer.post(&radio, {0, 1}, 5);
    writer.drain();
    radio.throws = false;
    multi.fails = 1;
    writer.post(&multi, {0, 2}, 20);
    writer.post(&radio, {0, 3}, 0);
    writer.post(&multi, {0, 4}, 0);
    writer.post(nullptr, {0, 5}, 0); // a panel unplugged: nothing to write to
    writer.drain();
    EXPECT_EQ(radio.reports, std::vector<Bytes>{Bytes({0, 3})});
    EXPECT_EQ(multi.reports, (std::vector<Bytes>{{0, 2}, {0, 4}}));
    // Written: radio {0,3} and multi {0,4}. Failed: the throw and multi's first write. The null
    // post counts as neither.
    EXPECT_EQ(writer.written(), 2u);
    EXPECT_EQ(writer.failed(), 2u);
}

TEST(PanelWriter, AForgottenDeviceGetsNoMoreReports) {
    RecordingPanel slow, gone;
    PanelWriter writer;
    writer.post(&slow, {0, 1}, 100); // keeps the worker busy while the rest waits
    for (uint8_t i = 0; i < 5; ++i)
        writer.post(&gone, {0, i}, 0);
    // The device is forgotten while its five reports still wait behind the slow one.
    writer.forget(&gone);
    writer.drain();
    EXPECT_TRUE(gone.reports.empty());
    EXPECT_EQ(slow.reports.size(), 1u);
}

TEST(PanelWriter, AnUnpluggedPanelIsLetGoBeforeItsDeviceObjectIsFreed) {
    test::FakeHidController controller;
    hid::HidEvents deviceList; // the program's device list does nothing that matters here
    PanelWriter writer;
    PanelRemovalGuard guard(writer, deviceList);
    guard.install(controller);
    const auto uids =
        controller.plug(test::fixtureDevice("saitek_pro_flight_multi_panel_0d06.json"));
    controller.pump();
    ASSERT_EQ(uids.size(), 1u);
    hid::HidDevice* panel = controller.find(uids[0]);
    ASSERT_NE(panel, nullptr);
    RecordingPanel slow;
    writer.post(&slow, {0, 1}, 100);
    for (uint8_t i = 0; i < 5; ++i)
        writer.post(panel, {0, i}, 0);
    controller.unplug(uids);
    controller.pump(); // frees the device object
    writer.drain();
    // Only the slow report is written: the five for the unplugged panel were dropped when the
    // guard saw the unplug.
    EXPECT_EQ(writer.written(), 1u);
}

TEST(FsuipcSaitekSim, ReadsInOneBatchWritesInOrderAndZeroesWhenFsuipcIsGone) {
    test::FakeFsuipc fsuipc;
    FpcUser user(std::make_unique<test::FakeTransport>(fsuipc));
    uint32_t r = 0;
    ASSERT_TRUE(user.open(0, r));
    fsuipc.space.setValue(soff::Com1Standby, 2, 0x2205);
    fsuipc.space.setValue(soff::Altitude, 4, 0x12345678);
    fsuipc.space.setValue(soff::PanelPower, 1, 1);
    FsuipcSaitekSim sim(user);
    const int before = fsuipc.batches;
    SimValue v[] = {{soff::Com1Standby, 2, 0}, {soff::Altitude, 4, 0}, {soff::PanelPower, 1, 0}};
    ASSERT_TRUE(sim.read(v));
    // Three values are read in one batch.
    EXPECT_EQ(fsuipc.batches - before, 1);
    EXPECT_EQ(v[0].value, 0x2205u);
    EXPECT_EQ(v[1].value, 0x12345678u);
    EXPECT_EQ(v[2].value, 1u);

    fsuipc.writes.clear();
    sim.write(soff::Com1Standby, 2, 0x1800);
    sim.write(soff::Com1, 2, 0x2205);
    ASSERT_EQ(fsuipc.writes.size(), 2u);
    EXPECT_EQ(fsuipc.writes[0].offset, soff::Com1Standby);
    // 0x1800 is sent as two little-endian bytes.
    EXPECT_EQ(fsuipc.writes[0].bytes, std::string("\x00\x18", 2));
    EXPECT_EQ(fsuipc.writes[1].offset, soff::Com1);

    fsuipc.failSends = true;
    // With sends failing, read returns false and sets every value to 0.
    EXPECT_FALSE(sim.read(v));
    for (const SimValue& s : v)
        EXPECT_EQ(s.value, 0u);
}

} // namespace
} // namespace mervo::saitek
