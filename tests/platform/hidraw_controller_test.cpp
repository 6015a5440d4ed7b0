/*
 * Runs HidrawController against a fake sysfs and /dev tree in a temporary folder, where each
 * device node is a listening Unix seqpacket socket that the test accepts on. FakeHidrawTree writes
 * the uevent and report descriptor the controller reads, and hands the test its end of each
 * connection for sending input reports and receiving feature reports. Recorder turns the
 * controller's callbacks into strings and decoded button lists. Events reach the recorder only
 * through pump, so pumpUntil alternates waiting and pumping until a condition holds.
 */
#include "platform/hidraw_controller.h"
#include "support/fake_hid.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// A fake sysfs and /dev tree; each node's device end is a local socket served by the test.
class FakeHidrawTree {
public:
    explicit FakeHidrawTree(const fs::path& root) : root_(root) {}
    // Closes the listening socket and any accepted connection of every node. remove sets closed
    // ends to -1 so they are not closed twice.
    ~FakeHidrawTree() {
        for (auto& [n, fds] : nodes_)
            for (int fd : {fds.first, fds.second})
                if (fd >= 0)
                    ::close(fd);
    }
    void add(const std::string& name, const DeviceDescription& d, const std::string& serial) {
        const fs::path dev = root_ / "sys" / "class" / "hidraw" / name / "device";
        fs::create_directories(dev);
        char uevent[256];
        // HID_ID is bus 0003, then vendor and product as eight hex digits each, so vendor 0x06A3
        // is written as 000006A3. snprintf cuts anything past 256 bytes.
        std::snprintf(uevent, sizeof uevent,
                      "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\n"
                      "HID_NAME=%s\nHID_UNIQ=%s\n",
                      d.vendorId, d.productId, d.name.c_str(), serial.c_str());
        std::ofstream(dev / "uevent") << uevent;
        std::ofstream(dev / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(d.descriptor.data()),
                   std::streamsize(d.descriptor.size()));
        fs::create_directories(root_ / "dev");
        // SOCK_SEQPACKET keeps message boundaries, so one send is one input report and one recv
        // returns exactly one written feature report.
        int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string p = (root_ / "dev" / name).string();
        // One byte of sun_path is left for the NUL, and addr was zeroed, so the path stays
        // terminated.
        std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::listen(s, 4);
        // The second descriptor stays -1 until peer accepts the controller's connection.
        nodes_[name] = {s, -1};
    }
    // The connection MERVO made to a node.
    int peer(const std::string& name) {
        auto& n = nodes_[name];
        // Accepts once and caches the connection, so later calls reuse it. On a blocking socket,
        // accept waits until the controller has connected.
        if (n.second < 0)
            n.second = ::accept(n.first, nullptr, nullptr);
        return n.second;
    }
    void remove(const std::string& name) {
        // Deleting the sysfs folder and the socket file, then closing both ends, is how the test
        // unplugs a node.
        fs::remove_all(root_ / "sys" / "class" / "hidraw" / name);
        fs::remove(root_ / "dev" / name);
        auto& n = nodes_[name];
        for (int* fd : {&n.first, &n.second})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

private:
    fs::path root_;
    std::map<std::string, std::pair<int, int>> nodes_;
};

struct Recorder : HidEvents {
    std::vector<std::string> events;
    std::vector<std::vector<uint16_t>> buttons;
    std::vector<HidDevice*> arrived;
    void hidArrival(HidDevice& d) override {
        events.push_back("arrival " + d.productName() + " " + d.serialNumber());
        arrived.push_back(&d);
        d.checkedOut = true;
    }
    void hidRemoval(HidDevice& d) override { events.push_back("removal " + d.productName()); }
    void hidDeviceChange() override { events.push_back("change"); }
    void hidDeviceUnplug(HidDevice&) override { events.push_back("unplug"); }
    void hidDeviceData(HidDevice& d, uint8_t id, std::span<const uint8_t> r) override {
        // Usage page 9 is the Button page of the HID usage tables.
        buttons.push_back(d.buttonUsages(9, id, r, 32));
    }
    void hidDeviceCreateError(const DeviceInfo&, const std::string& why, bool&) override {
        events.push_back("create error " + why);
    }
};

bool pumpUntil(HidController& c, const std::function<bool()>& done) {
    // Up to 30 s: a sanitizer build on a loaded machine is many times slower.
    for (int i = 0; i < 600 && !done(); ++i) {
        c.waitForEvents(50);
        c.pump();
    }
    // The condition is checked once more after the loop, so the result reflects the last pump.
    return done();
}

} // namespace

TEST(HidrawController, FindsReadsAndLosesDevicesInASettableTree) {
    test::LogCapture log;
    test::TempDir dir;
    FakeHidrawTree tree(dir.path());
    tree.add("hidraw0", test::fixtureDevice("saitek_x52_075c.json"), "X52-1");
    tree.add("hidraw3", test::fixtureDevice("asus_gamepad_18d1_2c40_hidtools.json"), "");

    HidrawController controller(dir / "sys", dir / "dev");
    Recorder rec;
    controller.setEvents(&rec);
    controller.start();
    // Two top-level collections give two device objects, then one change.
    ASSERT_TRUE(pumpUntil(
        controller, [&] { return rec.arrived.size() == 3 && rec.events.back() == "change"; }));
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "change"), 1);
    EXPECT_EQ(controller.devices().size(), 3u);
    // Picks the hidraw0 device by vendor id from the first two arrivals.
    HidDevice* x52 = rec.arrived[0]->vendorId() == 0x06A3 ? rec.arrived[0] : rec.arrived[1];
    EXPECT_EQ(x52->productId(), 0x075C);
    EXPECT_EQ(x52->serialNumber(), "X52-1");
    EXPECT_EQ(x52->path(), (dir / "dev" / "hidraw0").string());

    // An input report (no report IDs): buttons 2 and 34.
    std::vector<uint8_t> report(14, 0);
    // Bit 1 of byte 8 and bit 1 of byte 12 lie 32 bits apart, so they decode as buttons 2 and 2 +
    // 32 = 34.
    report[8] = 0x02;
    report[12] = 0x02;
    ASSERT_EQ(::send(tree.peer("hidraw0"), report.data(), report.size(), 0), 14);
    ASSERT_TRUE(pumpUntil(controller, [&] { return !rec.buttons.empty(); }));
    EXPECT_EQ(rec.buttons[0], (std::vector<uint16_t>{2, 34}));

    // A feature report reaches the device.
    const uint8_t feature[] = {0x00, 0x01, 0x02};
    EXPECT_TRUE(x52->writeFeature(feature));
    uint8_t got[8] = {};
    // Three bytes arrive: the feature report as written, report id 0 included.
    EXPECT_EQ(::recv(tree.peer("hidraw0"), got, sizeof got, 0), 3);
    EXPECT_EQ(got[2], 0x02);

    // Hot-plug: a new node is noticed, a removed one reported.
    tree.add("hidraw5", test::fixtureDevice("thrustmaster_tca_yoke_boeing_0409.json"), "TCA");
    // The arrival and its change are posted apart: wait for both before watching the removal.
    ASSERT_TRUE(pumpUntil(
        controller, [&] { return rec.arrived.size() == 4 && rec.events.back() == "change"; }));
    // Cleared so that the first two events belong to the removal. The assertions expect unplug,
    // then removal, with a change after them.
    rec.events.clear();
    tree.remove("hidraw0");
    // Three devices remain: the gamepad's two collections and the new yoke.
    ASSERT_TRUE(pumpUntil(controller, [&] { return controller.devices().size() == 3; }));
    ASSERT_TRUE(pumpUntil(controller, [&] {
        return std::find(rec.events.begin(), rec.events.end(), "change") != rec.events.end();
    }));
    EXPECT_EQ(rec.events[0], "unplug");
    EXPECT_TRUE(rec.events[1].starts_with("removal "));
    controller.stop();
}

TEST(HidrawController, BadDescriptorsAndClosedNodesAreReportedNotFatal) {
    test::LogCapture log;
    test::TempDir dir;
    FakeHidrawTree tree(dir.path());
    DeviceDescription bad = test::fixtureDevice("saitek_x52_075c.json");
    bad.descriptor.resize(40); // truncated: collections never closed
    tree.add("hidraw1", bad, "");
    HidrawController controller(dir / "sys", dir / "dev");
    Recorder rec;
    controller.setEvents(&rec);
    // Calling rescan and pump without start gives one scan whose events are delivered in the same
    // pump.
    controller.rescan();
    controller.pump();
    EXPECT_TRUE(controller.devices().empty());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_TRUE(rec.events[0].starts_with("create error"));
    EXPECT_TRUE(log.fileHas("has an unusable report descriptor"));
    // Not tried again while it stays.
    controller.rescan();
    // pump returning 0 shows the second rescan delivered nothing: a node that failed is not tried
    // again while it stays.
    EXPECT_EQ(controller.pump(), 0u);

    // For EACCES the error text points the user at the udev rule.
    EXPECT_NE(HidrawController::openErrorText("/dev/hidraw4", EACCES)
                  .find("permission denied. Install the udev rule 70-mervo-hid.rules"),
              std::string::npos);
}
