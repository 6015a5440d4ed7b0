/*
 * These tests save the setup page. The fixture matches the discovery fixture but also points
 * config.devices at the device list. Its hooks build rows through buildSetupRow on each device
 * change, answer row queries from a map that a test fills as if the user had edited the page, and
 * record every call in order. Each test then calls saveHidSetup and checks its result, the call
 * sequence, setupRequired and the files on disk.
 */
#include "hid/hid_setup.h"

#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "hid/hid_hooks.h"
#include "support/fake_clock.h"
#include "support/fake_hid.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// Only the product and the name vary: every stick has the same vendor and the same eight-button
// descriptor.
DeviceDescription stick(uint16_t pid, const std::string& name) {
    DeviceDescription d;
    d.vendorId = 0x044F;
    d.productId = pid;
    d.name = name;
    d.descriptor = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x08,
                    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};
    return d;
}

// The setup rows as the page would answer them.
struct Hooks : HidHooks {
    HidDevices* devices = nullptr;
    HidConfig* config = nullptr;
    std::vector<SetupRow> built; // CreatHidTable's rows
    std::map<int, SetupRowValues> rows;
    // Rows are rebuilt from scratch on each device change. `devices` and `config` must already be
    // set, because they are dereferenced without a check.
    void rebuildSetupRows() override {
        built.clear();
        for (int k = 1; k <= devices->list.count; ++k)
            built.push_back(buildSetupRow(*devices, *config, k));
    }
    std::vector<std::string> calls;
    // Until a test fills `rows`, the page counts as having no rows.
    bool setupRowsExist() override { return !rows.empty(); }
    std::optional<SetupRowValues> setupRow(int k) override {
        auto it = rows.find(k);
        // A row the test never filled answers nullopt.
        return it == rows.end() ? std::nullopt : std::optional(it->second);
    }
    void showSetupState(bool required) override { calls.push_back(required ? "required" : "ok"); }
    void requestConfigReload() override { calls.push_back("reload"); }
    void switchToButtonRow(int p, int n) override {
        calls.push_back("show " + std::to_string(p) + " " + std::to_string(n));
    }
};

struct SetupFixture {
    test::TempDir dir;
    test::FakeClock clock;
    HidConfig config;
    HidDevices devices{config, clock};
    test::FakeHidController controller;
    Hooks hooks;

    SetupFixture() {
        config.paths.systemConfigFolder = dir / "system";
        config.paths.registryFile = dir / "system" / "config-hid.lua";
        config.paths.registryBackupFile = dir / "system" / "backup" / "config-hid.lua";
        config.paths.aircraftConfigFolder = dir / "aircrafts";
        config.paths.defaultFile = dir / "aircrafts" / "FSX Default" / "config-hid.lua";
        // This links the configuration to the same list the device change fills, so saving can
        // read the listed devices.
        config.devices = &devices.list;
        config.setModule("Test Module");
        controller.setEvents(&devices);
        devices.setController(&controller);
        hooks.devices = &devices;
        hooks.config = &config;
        setHidHooks(&hooks);
    }
    ~SetupFixture() { setHidHooks(nullptr); }
    void write(const fs::path& p, const std::string& s) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }
    // An unreadable or absent file reads as "<missing>", so comparisons and stream output still
    // work.
    std::string read(const fs::path& p) { return text::readFileBytes(p).value_or("<missing>"); }
};

} // namespace

TEST(HidSetup, SaveStoresTheRowsAndKeepsTheModulesAssignments) {
    test::LogCapture log;
    SetupFixture f;
    // A module file from before any device was registered: the store never loaded it.
    f.write(f.config.moduleFile, "JSTK[\"044F40500\"][1]=\"Gear_Up\"\r\n");
    f.write(f.config.paths.defaultFile, "");
    f.controller.plug(stick(0x4050, "T.16000M"));
    f.controller.pump();
    ASSERT_EQ(f.devices.list.count, 1);

    // The device change built its row while the registry did not know it yet.
    ASSERT_EQ(f.hooks.built.size(), 1u);
    const SetupRow& row = f.hooks.built[0];
    EXPECT_TRUE(f.devices.list.at(1)->MarkNew);
    EXPECT_TRUE(f.devices.setupRequired);
    EXPECT_EQ(row.number, "1:");
    EXPECT_EQ(row.id, "044F40500");
    EXPECT_EQ(row.shortName, "TM TCA Joystick");
    EXPECT_EQ(row.typeIndex, 0);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.indexKey, "0-1-1");

    f.hooks.calls.clear();
    // The row reads as name "My Stick", type index 3 and disabled. Below, the registry stores the
    // type as "4" (index plus one) and the disabled state as "0".
    f.hooks.rows[1] = {"My Stick", 3, false};
    ASSERT_TRUE(saveHidSetup(f.devices, f.config));
    // The hooks are called in order: the button row is shown first, then a reload is asked for,
    // and last the state is reported as ok.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"show 1 0", "reload", "ok"}));
    EXPECT_FALSE(f.devices.setupRequired);

    const std::string registry = f.read(f.config.paths.registryFile);
    EXPECT_NE(registry.find("J[1][2]=\"My Stick\""), std::string::npos) << registry;
    EXPECT_NE(registry.find("J[1][3]=\"4\""), std::string::npos);
    EXPECT_NE(registry.find("J[1][4]=\"0\""), std::string::npos);
    EXPECT_NE(f.read(f.config.moduleFile).find("JSTK[\"044F40500\"][1]=\"Gear_Up\""),
              std::string::npos)
        << f.read(f.config.moduleFile);
    EXPECT_FALSE(f.config.enabledOf("044F40500"));
}

TEST(HidSetup, AFailedSaveSaysSoAndKeepsSetupRequired) {
    test::LogCapture log;
    SetupFixture f;
    f.controller.plug(stick(0x4050, "T.16000M"));
    f.controller.pump();
    ASSERT_TRUE(f.devices.setupRequired);
    // The registry's folder is a file: nothing can be written there.
    fs::remove_all(f.dir / "system");
    f.write(f.dir / "system", "not a folder");
    f.hooks.calls.clear();
    EXPECT_FALSE(saveHidSetup(f.devices, f.config));
    EXPECT_TRUE(f.devices.setupRequired);
    // A failed save calls no hook: no reload, and no change of the shown state.
    EXPECT_TRUE(f.hooks.calls.empty());
    EXPECT_TRUE(log.fileHas("Saving HIDs "));
}

TEST(HidSetup, ANameThatCannotBeStoredWritesNothing) {
    test::LogCapture log;
    SetupFixture f;
    f.controller.plug(stick(0x4050, "T.16000M"));
    f.controller.pump();
    f.hooks.calls.clear();
    f.hooks.rows[1] = {"Stick \u2192 left", 0, true};
    EXPECT_EQ(unstorableShortNameChar("Stick \u2192 left \u2603"), "\u2192");
    EXPECT_EQ(unstorableShortNameChar("Gr\u00f6\u00dfer Kn\u00fcppel \u20ac"), "");
    EXPECT_EQ(unstorableShortNamesMessage(f.devices),
              "The name of device 1, \"Stick \u2192 left\", holds \"\u2192\", which cannot be "
              "stored.\r\n\r\nNothing was saved: replace the character and save again.");

    // Whatever the registry held after the device change, it must be byte-for-byte the same after
    // the refused save.
    const std::string before = f.read(f.config.paths.registryFile);
    EXPECT_FALSE(saveHidSetup(f.devices, f.config));
    EXPECT_EQ(f.read(f.config.paths.registryFile), before);
    EXPECT_TRUE(f.devices.setupRequired);
    EXPECT_TRUE(f.hooks.calls.empty());
    EXPECT_TRUE(log.fileHas("Saving HIDs a device name holds a character that cannot be stored"));
}
