/*
 * These tests exercise game-device discovery through a fake controller. Each fixture points every
 * configuration path into a temporary folder, wires the fake controller and the device list to
 * each other as event sink and controller, and installs counting hooks globally. A test plugs or
 * unplugs devices, and pump() delivers the resulting changes. Waits that need time are driven by
 * the fake clock: advance() moves it, and runDueSteps() runs whatever has become due. Results are
 * read from the list by position from 1, from the registry, from the captured log and from the
 * hook counters.
 */
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "hid/hid_setup.h"
#include "state/current_module.h"
#include "state/tree_work.h"
#include "support/fake_clock.h"
#include "support/fake_hid.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;
using namespace mervo::hid;

namespace {

// A joystick (or another application usage) with `buttons` buttons and an optional hat.
DeviceDescription stick(uint16_t vid, uint16_t pid, const std::string& name,
                        const std::string& serial = "", uint8_t usage = 0x04, int buttons = 8,
                        bool hat = false) {
    // The descriptor has a fixed prefix whose fourth byte is `usage`, then an optional button
    // block whose two count bytes take `buttons` cast to uint8_t, then an optional hat block, and
    // last a byte appended in every case. With buttons = 0 and hat = false only the prefix and
    // that last byte remain, which is the shape the "Axes only" device uses.
    DeviceDescription d;
    d.vendorId = vid;
    d.productId = pid;
    d.name = name;
    d.serial = serial;
    d.descriptor = {0x05, 0x01, 0x09, usage, 0xA1, 0x01, 0x09, 0x30, 0x15, 0x00,
                    0x26, 0xFF, 0x00, 0x75,  0x08, 0x95, 0x01, 0x81, 0x02};
    if (buttons > 0)
        d.descriptor.insert(d.descriptor.end(),
                            {0x05, 0x09, 0x19, 0x01, 0x29, uint8_t(buttons), 0x15, 0x00, 0x25, 0x01,
                             0x75, 0x01, 0x95, uint8_t(buttons), 0x81, 0x02, 0x05, 0x01});
    if (hat)
        d.descriptor.insert(d.descriptor.end(),
                            {0x09, 0x39, 0x15, 0x00, 0x25, 0x07, 0x35, 0x00, 0x46, 0x3B, 0x01, 0x75,
                             0x08, 0x95, 0x01, 0x81, 0x42});
    d.descriptor.push_back(0xC0);
    return d;
}

// The counters record how often each request arrived. `dynamic` sets what dynamicHid() answers,
// and `autoSync` keeps the last value passed to setAutoSync. It starts true, so a test can see it
// being switched off.
struct Hooks : HidHooks {
    bool dynamic = true;
    int reloads = 0, startPage = 0, timerStops = 0, timerRestarts = 0;
    bool autoSync = true;
    bool dynamicHid() override { return dynamic; }
    void requestConfigReload() override { ++reloads; }
    void goToStartPage() override { ++startPage; }
    void setAutoSync(bool on) override { autoSync = on; }
    void stopMainTimer() override { ++timerStops; }
    void restartMainTimer() override { ++timerRestarts; }
    // The setup page's rows, as the page builds them when a test asks for them: a device new
    // to the registry raises the setup.
    HidDevices* rowsOf = nullptr;
    HidConfig* rowsConfig = nullptr;
    // Nothing is built unless a test sets rowsOf. rowsConfig is set by the fixture, so setting
    // rowsOf is enough before a device change arrives.
    void rebuildSetupRows() override {
        if (rowsOf)
            for (int k = 1; k <= rowsOf->list.count; ++k)
                buildSetupRow(*rowsOf, *rowsConfig, k);
    }
};

// Member order matters: `devices` is built from `config` and `clock`, so those two are declared
// before it and exist first.
struct DevicesFixture {
    test::TempDir dir;
    test::FakeClock clock;
    HidConfig config;
    HidDevices devices{config, clock};
    test::FakeHidController controller;
    Hooks hooks;

    // The paths are set before setModule, and the two-way wiring before any plug. The hooks are
    // installed last, because they refer to `config`.
    DevicesFixture() {
        config.paths.systemConfigFolder = dir / "system";
        config.paths.registryFile = dir / "system" / "config-hid.lua";
        config.paths.registryBackupFile = dir / "system" / "backup" / "config-hid.lua";
        config.paths.aircraftConfigFolder = dir / "aircrafts";
        config.paths.defaultFile = dir / "aircrafts" / "FSX Default" / "config-hid.lua";
        config.setModule("FSX Default");
        controller.setEvents(&devices);
        devices.setController(&controller);
        hooks.rowsConfig = &config;
        setHidHooks(&hooks);
    }
    // The hook pointer is global, so clearing it keeps a later test from calling into this
    // destroyed Hooks object.
    ~DevicesFixture() { setHidHooks(nullptr); }
    // Walks positions 1..count, because the list's at() counts from 1.
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (int k = 1; k <= devices.list.count; ++k)
            v.push_back(devices.list.at(k)->ID);
        return v;
    }
};

} // namespace

// Four fixture devices are plugged and three are listed: the keyboard fixture is rejected and
// logged as such. The listed order follows the plug order with that device skipped.
TEST(HidDiscovery, GameDevicesAreListedWithIdNameTypeAndCapabilities) {
    test::LogCapture log;
    DevicesFixture f;
    f.controller.plug(test::fixtureDevice("saitek_x52_075c.json"));
    f.controller.plug(test::fixtureDevice("negative_keyboard_cherry_046a_0011.json"));
    f.controller.plug(test::fixtureDevice("asus_gamepad_18d1_2c40_hidtools.json"));
    f.controller.plug(test::fixtureDevice("thrustmaster_tca_yoke_boeing_0409.json"));
    f.controller.pump();
    ASSERT_EQ(f.ids(), (std::vector<std::string>{"06A3075C0", "18D12C400", "044F04090"}));
    const MyHidDevices& x52 = *f.devices.list.at(1);
    EXPECT_EQ(x52.Buttons, 34);
    EXPECT_EQ(x52.Axes, 10);
    EXPECT_EQ(x52.HatsCount, 3);
    EXPECT_EQ(x52.Hats[0], 0x39);
    EXPECT_EQ(x52.Hats[1], 0x24);
    EXPECT_EQ(x52.SerNum, "NoSerNum");
    EXPECT_EQ(x52.ShortName, "Saitek Device");
    EXPECT_EQ(x52.DevType, 10);
    // The device object's tag holds its list position; the removal test below shows it following a
    // renumbering.
    EXPECT_EQ(x52.Device->tag, 1);
    EXPECT_TRUE(x52.Device->checkedOut);
    const MyHidDevices& yoke = *f.devices.list.at(3);
    EXPECT_EQ(yoke.ShortName, "TM Yoke");
    EXPECT_EQ(yoke.Buttons, 18);
    EXPECT_EQ(yoke.HatsCount, 1);
    EXPECT_TRUE(log.fileHas("HID IsJoystick test = fake [046A0011] = Keyboard"));
    EXPECT_TRUE(log.fileHas("Joystick Found [06A3075C]"));
    EXPECT_TRUE(log.fileHas("hidEmunerateNodes [06A3075C/0]"));
    // The registry was written with the new devices, and the framework asked to reload.
    EXPECT_EQ(f.config.registry.count, 3);
    EXPECT_GT(f.hooks.reloads, 0);
    EXPECT_TRUE(log.fileHas("Restore finished!"));
}

// Three identical sticks get instance digits 0, 1 and 2 in plug order. The serial on the third
// changes nothing here, because the registry is still empty. Vendor 0x046D and product 0xC215 give
// the prefix "046DC215".
TEST(HidDiscovery, InstanceDigitsFollowOrderAndKnownSerials) {
    test::LogCapture log;
    {
        DevicesFixture f;
        f.controller.plug(stick(0x046D, 0xC215, "Extreme 3D pro"));
        f.controller.plug(stick(0x046D, 0xC215, "Extreme 3D pro"));
        f.controller.plug(stick(0x046D, 0xC215, "Extreme 3D pro", "00000000001D"));
        f.controller.pump();
        EXPECT_EQ(f.ids(), (std::vector<std::string>{"046DC2150", "046DC2151", "046DC2152"}));
        EXPECT_EQ(f.devices.list.at(1)->ShortName, "LGT Extreme 3D");
        EXPECT_EQ(f.devices.list.at(1)->DevType, 1);
    }
    {
        // A stick whose serial the registry knows keeps its digit, whatever the order.
        DevicesFixture f;
        f.config.paths.registryFile.parent_path();
        std::filesystem::create_directories(f.config.paths.systemConfigFolder);
        // Registry entry 1 holds an ID ending in digit 1 together with the serial "SN-RIGHT". The
        // lone stick with that serial therefore takes digit 1 instead of 0, and takes its short
        // name from the registry.
        std::ofstream(f.config.paths.registryFile)
            << "J={}\nJ[0]=1\nJ[1][1]=\"06A307621\"\nJ[1][2]=\"Right X52\"\nJ[1][3]=\"1\"\n"
               "J[1][8]=\"SN-RIGHT\"\n";
        f.controller.plug(stick(0x06A3, 0x0762, "Saitek X52 Pro", "SN-RIGHT", 0x00));
        f.controller.pump();
        ASSERT_EQ(f.ids(), (std::vector<std::string>{"06A307621"}));
        EXPECT_EQ(f.devices.list.at(1)->ShortName, "Right X52");
        EXPECT_EQ(f.devices.list.at(1)->DevType, 1);
        EXPECT_EQ(f.devices.list.at(1)->SerNum, "SN-RIGHT");
    }
}

TEST(HidDiscovery, DevicesThatAreNotListed) {
    test::LogCapture log;
    DevicesFixture f;
    // The mouse usage, the device without buttons or hats and the excluded model are refused. The
    // device with product 0x0762 is listed despite its usage.
    f.controller.plug(stick(0x1234, 0x0001, "Mouse", "", 0x02));        // a mouse
    f.controller.plug(stick(0x1234, 0x0002, "Axes only", "", 0x04, 0)); // no buttons or hats
    f.controller.plug(stick(0x06A3, 0x0BD4, "Trim wheel"));             // excluded model
    f.controller.plug(stick(0x06A3, 0x0762, "X52 Pro", "", 0x02));      // X52 whatever usage
    f.controller.plug(stick(0xFEED, 0xFACE, ""));                       // vJoy, no name
    f.controller.plug(stick(0x1234, 0x0003, "Hat only", "", 0x05, 0, true));
    f.controller.pump();
    // vJoy names no product: the device change waits for it, asking again every 100 ms on the
    // pump's ticks, five asks in all, and never sleeps.
    EXPECT_EQ(f.ids(), std::vector<std::string>{"06A307620"});
    // The first ask happened during pump(). Each pass advances 99 ms and checks that nothing
    // completed early, then 1 ms more makes the next ask due. After kNameAsks asks the change goes
    // ahead, and the nameless device gets a fallback name and short name.
    for (int ask = 2; ask <= HidDevices::kNameAsks; ++ask) {
        EXPECT_TRUE(f.devices.deviceChangeWaiting()) << ask;
        f.clock.advance(99);
        f.devices.runDueSteps();
        EXPECT_EQ(f.ids().size(), 1u);
        f.clock.advance(1);
        f.devices.runDueSteps();
    }
    EXPECT_FALSE(f.devices.deviceChangeWaiting());
    // An empty sleep record shows that the waiting ran through due steps and never blocked on the
    // clock.
    EXPECT_TRUE(f.clock.sleeps.empty());
    // The hat-only device, which has no buttons, is kept because of its hat. The nameless device
    // keeps its plug-order place ahead of it, even though its name came last.
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"06A307620", "FEEDFACE0", "123400030"}));
    EXPECT_EQ(f.devices.list.at(2)->Name, "vJoy Virtual Joystick");
    EXPECT_EQ(f.devices.list.at(2)->ShortName, "vJoy Joystick");
    EXPECT_EQ(f.devices.list.at(3)->ShortName, "Unknown Device");
    EXPECT_EQ(f.devices.list.at(3)->HatsCount, 1);
}

TEST(HidDiscovery, ADeviceNamedLateKeepsItsNameAndPlace) {
    test::LogCapture log;
    DevicesFixture f;
    // From the checks below, this first device has no name until the third ask. Both devices are
    // held back until then.
    f.controller.plug(stick(0x044F, 0x0402, "Late Stick"), "fake", 2);
    f.controller.plug(stick(0x044F, 0x0402, "Late Stick"));
    f.controller.pump();
    // The whole change waits, so the enumeration order (and so the instance digits) holds.
    EXPECT_TRUE(f.ids().empty());
    // No restart is counted while the change waits, so the main timer stays stopped for the whole
    // wait.
    EXPECT_EQ(f.hooks.timerRestarts, 0) << "the main timer stays stopped meanwhile";
    f.clock.advance(100);
    f.devices.runDueSteps(); // second ask: still nothing
    EXPECT_TRUE(f.ids().empty());
    f.clock.advance(100);
    f.devices.runDueSteps(); // third ask: named
    // Both devices appear together with digits 0 and 1 in plug order, and the main timer is
    // restarted exactly once.
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"044F04020", "044F04021"}));
    EXPECT_EQ(f.devices.list.at(1)->Name, "Late Stick");
    EXPECT_EQ(f.hooks.timerRestarts, 1);
    EXPECT_TRUE(f.clock.sleeps.empty());
}

TEST(HidDiscovery, RemovalRenumbersAndArrivalAddsAFreshSlot) {
    test::LogCapture log;
    DevicesFixture f;
    auto a = f.controller.plug(stick(0x046D, 0xC215, "Stick A", "A"));
    auto b = f.controller.plug(stick(0x044F, 0x4070, "Throttle B", "B"));
    auto c = f.controller.plug(stick(0x068E, 0x00F3, "Stick C", "C"));
    f.controller.pump();
    ASSERT_EQ(f.devices.list.count, 3);
    // A pointer to the third device object is kept, to check that its tag follows the renumbering
    // after the middle device goes.
    HidDevice* third = f.devices.list.at(3)->Device;
    f.controller.unplug(b);
    f.controller.pump();
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"046DC2150", "068E00F30"}));
    EXPECT_EQ(f.devices.list.at(2)->Index, 2);
    EXPECT_EQ(third->tag, 2);
    // The vacated record is not erased: it stays in `records` with Index 0 and InUse false. at(k)
    // still walks the remaining devices as positions 1..count.
    EXPECT_EQ(f.devices.list.records[2].Index, 0);
    EXPECT_FALSE(f.devices.list.records[2].InUse);
    EXPECT_TRUE(log.fileHas("HID OnDeviceChange - device removed"));
    // Plugged back: a new record slot, the same ID.
    f.controller.plug(stick(0x044F, 0x4070, "Throttle B", "B"));
    f.controller.pump();
    EXPECT_EQ(f.ids(), (std::vector<std::string>{"046DC2150", "068E00F30", "044F40700"}));
    // The returning device takes a new record slot instead of the vacated one. Its digit stays 0,
    // because no other device of that model is listed.
    EXPECT_EQ(f.devices.list.nextSlot, 4);
    // All gone: no joysticks, setup required, synchronisation off.
    const uint64_t again = f.devices.list.at(3)->Device->uid();
    f.controller.unplug(a);
    f.controller.unplug(c);
    f.controller.unplug({again});
    f.controller.pump();
    EXPECT_EQ(f.devices.list.count, 0);
    EXPECT_TRUE(f.devices.setupRequired);
    EXPECT_FALSE(f.hooks.autoSync);
}

// The test runs twice, once with only known devices returning and once with a newcomer among them.
// SyncOn sets the current module's sync flag and resets it on scope exit, even when an ASSERT ends
// the test early.
TEST(HidDiscovery, KnownDevicesBackAfterAllWereGoneNeedNoSetup) {
    test::LogCapture log;
    struct SyncOn {
        SyncOn() { currentModule().sync = true; }
        ~SyncOn() { currentModule().sync = false; }
    } syncOn;
    for (const bool newcomer : {false, true}) {
        SCOPED_TRACE(newcomer ? "a new device comes too" : "only known devices come back");
        DevicesFixture f;
        // With rowsOf set, every device change rebuilds setup rows through buildSetupRow.
        f.hooks.rowsOf = &f.devices;
        auto a = f.controller.plug(stick(0x046D, 0xC215, "Stick A", "A"));
        auto b = f.controller.plug(stick(0x044F, 0x4070, "Throttle B", "B"));
        f.controller.pump();
        // Known from now on: the device change registers them; the user saved the setup.
        f.devices.setupRequired = false;
        f.controller.unplug(a);
        f.controller.unplug(b);
        f.controller.pump();
        ASSERT_TRUE(f.devices.setupRequired);
        ASSERT_FALSE(f.hooks.autoSync);
        const int reloads = f.hooks.reloads;
        f.controller.plug(stick(0x046D, 0xC215, "Stick A", "A"));
        if (newcomer)
            f.controller.plug(stick(0x068E, 0x00F3, "Stick C", "C"));
        f.controller.plug(stick(0x044F, 0x4070, "Throttle B", "B"));
        f.controller.pump();
        ASSERT_EQ(f.devices.list.count, newcomer ? 3 : 2);
        // When all returning devices are known, setup is not required and synchronisation comes
        // back on. A single newcomer keeps setup required and synchronisation off.
        EXPECT_EQ(f.devices.setupRequired, newcomer);
        EXPECT_EQ(f.hooks.autoSync, !newcomer);
        if (!newcomer) {
            EXPECT_GT(f.hooks.reloads, reloads); // the framework is asked to reload again
        }
    }
}

TEST(HidDiscovery, WithoutDynamicHidAChangeOnlyWarns) {
    test::LogCapture log;
    test::ScriptedDialogs dlg;
    DevicesFixture f;
    auto a = f.controller.plug(stick(0x046D, 0xC215, "Stick A"));
    f.controller.pump();
    // dynamicHid() is switched off only after the first pump(), so the first device is still
    // listed normally.
    f.hooks.dynamic = false;
    f.controller.plug(stick(0x044F, 0x4070, "Throttle"));
    f.controller.pump();
    EXPECT_EQ(f.devices.list.count, 1);
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_TRUE(dlg.asked[0].text.starts_with("A device has been connected or disconnected."));
    EXPECT_TRUE(log.fileHas("HID Dynamic not enabled"));
    // Removing the listed device leaves its row, without a dangling device object.
    f.controller.unplug(a);
    f.controller.pump();
    EXPECT_EQ(f.devices.list.count, 1);
    // The row keeps its place while its device pointer is cleared, so the count stays 1.
    EXPECT_EQ(f.devices.list.at(1)->Device, nullptr);
    // Each arrival and removal stopped the main timer; each change started it again.
    EXPECT_GT(f.hooks.timerStops, 0);
    // Equality shows that every stop of the main timer was paired with one restart.
    EXPECT_EQ(f.hooks.timerRestarts, f.hooks.timerStops);
}

TEST(HidDiscovery, MoreThanFiftyGameDevicesAreRefused) {
    test::LogCapture log;
    DevicesFixture f;
    // Products 0 to 51 are plugged. The first refused is i = 50, product 0x0032, which is why the
    // log names "20000032".
    for (int i = 0; i < 52; ++i)
        f.controller.plug(stick(0x2000, uint16_t(i), "Stick " + std::to_string(i)));
    f.controller.pump();
    EXPECT_EQ(f.devices.list.count, 50);
    EXPECT_TRUE(log.fileHas("hidEmunerateNodes - more than 50 game devices, device [20000032]"));
}

TEST(HidDiscovery, InputReportsReachTheRelayWithTheListPosition) {
    test::LogCapture log;
    DevicesFixture f;
    f.controller.plug(stick(0x046D, 0xC215, "Stick A"));
    auto b = f.controller.plug(stick(0x044F, 0x4070, "Throttle B"));
    f.controller.pump();
    std::vector<std::pair<int, std::vector<uint16_t>>> got;
    f.devices.onInputReport = [&](HidDevice& d, int pos, uint8_t id, std::span<const uint8_t> r) {
        got.push_back({pos, d.buttonUsages(9, id, r, 32)});
    };
    // b[0] is the first handle plug() returned for the throttle. Its position is 2 because it was
    // plugged second.
    f.controller.report(b[0], 0, {0x80, 0x05});
    f.controller.pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 2);
    // The second report byte 0x05 has bits 0 and 2 set, and the expected usages are 1 and 3.
    EXPECT_EQ(got[0].second, (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(f.devices.hidGetDevTypeByIndex(2), 3);
    // A position past the list's end gives type 0 instead of failing.
    EXPECT_EQ(f.devices.hidGetDevTypeByIndex(7), 0);
}

TEST(HidDiscovery, UnsavedAssignmentsSurviveADeviceGoingAndComingBack) {
    test::LogCapture log;
    DevicesFixture f;
    auto a = f.controller.plug(stick(0x046D, 0xC215, "Stick A", "A"));
    auto b = f.controller.plug(stick(0x044F, 0x4070, "Throttle B", "B"));
    f.controller.pump();
    ASSERT_EQ(f.devices.list.count, 2);
    const int index = f.config.registryIndex("044F40700");
    ASSERT_GT(index, 0);
    // Saved files that a reload would read back.
    std::filesystem::create_directories(f.config.paths.defaultFile.parent_path());
    // The default file holds only a line break, so a reload finds it present and reads nothing
    // from it.
    std::ofstream(f.config.paths.defaultFile, std::ios::binary) << "\r\n";
    // Edits not yet saved, on the device that is about to go.
    f.config.current.set(0, index, 3, "Gear toggle");
    f.config.unsavedChanges = true;
    f.controller.unplug(b);
    f.controller.pump();
    ASSERT_EQ(f.devices.list.count, 1);
    // Removing the device must not drop the unsaved assignment that belongs to its index.
    ASSERT_NE(f.config.current.find(0, index, 3), nullptr);
    f.controller.plug(stick(0x044F, 0x4070, "Throttle B", "B"));
    f.controller.pump();
    // The returning ID finds its old registry index, so the kept assignment still belongs to it,
    // and the unsaved flag is left set.
    EXPECT_EQ(f.config.registryIndex("044F40700"), index);
    ASSERT_NE(f.config.current.find(0, index, 3), nullptr);
    EXPECT_EQ(*f.config.current.find(0, index, 3), "Gear toggle");
    EXPECT_TRUE(f.config.unsavedChanges);
    (void)a;
}

TEST(HidDiscovery, ADeviceChangeWaitsUntilTheTreeWorkHasEnded) {
    DevicesFixture f;
    // The flag is global. It is cleared again below, and every check in between is an EXPECT, so
    // the test always reaches that reset.
    setTreeWorkRunning(true);
    f.controller.plug(stick(0x06A3, 0x0762, "Saitek X52 Pro"));
    f.controller.pump();
    // Even a due-step run leaves the change waiting and writes no registry file while the tree
    // work runs.
    f.devices.runDueSteps();
    EXPECT_TRUE(f.devices.deviceChangeWaiting());
    EXPECT_FALSE(std::filesystem::exists(f.config.paths.registryFile));
    setTreeWorkRunning(false);
    // One run after the tree work ends completes the change and writes the registry.
    f.devices.runDueSteps();
    EXPECT_FALSE(f.devices.deviceChangeWaiting());
    EXPECT_EQ(f.ids(), std::vector<std::string>{"06A307620"});
    EXPECT_TRUE(std::filesystem::exists(f.config.paths.registryFile));
}
