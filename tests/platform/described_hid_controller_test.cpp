// The stand-in's devices where it cannot serve device nodes (Windows): listed from their
// descriptions, in name order, a broken description reported and skipped.
#include "platform/described_hid_controller.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mervo::hid {
namespace {

// Each arrival becomes text: the product name, then vendor and product ids in decimal, then "c"
// and the collection index. The assertions can then match a name prefix or a decimal id pair. A
// failure keeps only the file name of the device's path.
struct Recorder : HidEvents {
    std::vector<std::string> arrivals;
    std::vector<std::string> failures;
    int changes = 0;
    void hidArrival(HidDevice& d) override {
        arrivals.push_back(d.productName() + " " + std::to_string(d.vendorId()) + ":" +
                           std::to_string(d.productId()) + " c" +
                           std::to_string(d.collectionIndex()));
    }
    void hidDeviceChange() override { ++changes; }
    void hidDeviceCreateError(const DeviceInfo& info, const std::string&, bool&) override {
        failures.push_back(std::filesystem::path(info.path).filename().string());
    }
};

// The copies are named so that name order puts a-switch before b-x52, with c-broken after both.
// The assertions expect notes.txt to be neither listed nor reported as a failure.
TEST(DescribedHidController, ListsEachDescribedDeviceAndReportsABrokenOne) {
    test::TempDir dir;
    const std::filesystem::path demo =
        std::filesystem::path(MERVO_SHARE_DIR) / "demo" / "hid-devices";
    std::filesystem::copy_file(demo / "saitek_x52.json", dir / "b-x52.json");
    std::filesystem::copy_file(demo / "saitek_switch_panel.json", dir / "a-switch.json");
    std::ofstream(dir / "c-broken.json") << R"({"name": "Broken", "vendor_id": "1234"})";
    std::ofstream(dir / "notes.txt") << "not a device";

    auto controller = createDescribedHidController(dir.path());
    Recorder rec;
    controller->setEvents(&rec);
    controller->start();
    controller->pump();

    ASSERT_EQ(rec.arrivals.size(), 2u);
    EXPECT_EQ(rec.arrivals[0].rfind("Saitek Pro Flight Switch Panel", 0), 0u) << rec.arrivals[0];
    // The ids 0x06A3 and 0x075C are looked for in decimal because the recorder formats them with
    // std::to_string.
    EXPECT_NE(rec.arrivals[1].find(std::to_string(0x06A3) + ":" + std::to_string(0x075C)),
              std::string::npos)
        << rec.arrivals[1];
    EXPECT_EQ(rec.failures, std::vector<std::string>{"c-broken.json"});
    // A single change event is expected after the whole listing, not one per device.
    EXPECT_EQ(rec.changes, 1);
    // Silent devices: a feature report is taken.
    ASSERT_FALSE(controller->devices().empty());
    const uint8_t report[] = {0, 1};
    // The report is id 0 and one data byte; the write is expected to succeed even though no device
    // node is behind it.
    EXPECT_TRUE(controller->devices().front()->writeFeature(report));
}

} // namespace
} // namespace mervo::hid
