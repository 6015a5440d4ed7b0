// The whole way of a joystick button: a virtual device of the stand-in, found and decoded by
// MERVO's hidraw backend, its registry and module file written by MERVO, executed by the
// stand-in's Lua, and a "PR:" for the button running the function assigned to it.
#include "hid/hid_config.h"
#include "hid/hid_devices.h"
#include "platform/hidraw_controller.h"
#include "state/folders.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

bool pumpUntil(HidController& c, const std::function<bool()>& done, int ms = 30000) {
    for (int waited = 0; waited < ms && !done(); waited += 20) {
        c.waitForEvents(20);
        c.pump();
    }
    return done();
}

} // namespace

TEST(HidStandin, VirtualButtonRunsTheAssignedFunction) {
    test::LogCapture log;
    test::TempDir dir;
    write(dir / "mervo-cfg/system/config-sys.lua",
          "CFG[\"DEFACFT\"]=\"Test Plane\"\r\nCFG[\"FSXSYNC\"]=1\r\nCFG[\"DEBUG\"]=0\r\n");
    write(dir / "mervo/aircrafts/Test Plane/actions.lua",
          "function Autopilot_Master ()\r\n"
          "    ipc.writeLvar(\"L:AutopilotMaster\", 1 - ipc.readLvar(\"L:AutopilotMaster\"))\r\n"
          "    _log(\"[L] AP master \" .. ipc.readLvar(\"AutopilotMaster\"))\r\n"
          "end\r\n");
    write(dir / "mervo/aircrafts/FSX Default/actions.lua", "");
    test::StandinProcess standin(dir.path(), dir / "ep");
    ASSERT_TRUE(standin.start());
    ASSERT_TRUE(standin.waitForLog("Ready to go, Captain!"));

    auto plugged = standin.control(
        {"hid", "plug", std::string(MERVO_FIXTURES_DIR) + "/hid/saitek_x52_075c.json"});
    ASSERT_EQ(plugged.code, 0) << plugged.output;
    EXPECT_NE(plugged.output.find("plugged hidraw0"), std::string::npos);

    // MERVO's side: the stand-in's tree, the program's files in the working folder.
    const Folders folders = Folders::build(dir.path());
    HidConfig config;
    config.paths = {folders.systemConfigFolder, folders.configHidFile, folders.joystickBackupFile,
                    folders.aircraftConfigFolder, folders.defaultJoystickFile};
    config.setModule("Test Plane");
    test::FakeClock clock;
    HidDevices devices(config, clock);
    const fs::path root = dir / kStandinHidFolder;
    HidrawController controller(root / "sys", root / "dev");
    controller.setEvents(&devices);
    devices.setController(&controller);
    controller.start();
    ASSERT_TRUE(pumpUntil(controller, [&] { return devices.list.count == 1; }));
    const std::string id = devices.list.at(1)->ID;
    EXPECT_EQ(id, "06A3075C0");
    EXPECT_EQ(config.registryIndex(id), 1) << "the device change registered the device";

    // A short name and actions that once broke the files: quotes, backslashes, "#" and "{}".
    devices.list.at(1)->ShortName = "Pad \"1\" \\ #{}";
    ASSERT_TRUE(config.hidSysConfigSave(false));

    // Assign and save as the joystick page does; the framework reloads its configuration.
    config.current.set(0, 1, 3, "Autopilot Master");
    config.current.set(0, 1, hatNumber(1, 3), "Autopilot Master");
    config.current.set(0, 1, 4, "Keys: \\");
    config.current.set(0, 1, 5, "Keys: Shift+#");
    config.current.set(0, 1, 6, "M: A320: Light #1");
    config.current.set(0, 1, 7, "M: A\"B.MCRO: x\\y {}");
    ASSERT_TRUE(config.hidConfigSave(true));
    ASSERT_EQ(standin.control({"set", "0x7320", "1", "1"}).code, 0);
    ASSERT_TRUE(standin.waitForLog("[S] Configuration reloaded"));

    // Relay the decoded presses as the relay does.
    std::vector<std::string> sent;
    devices.onInputReport = [&](HidDevice& d, int, uint8_t rid, std::span<const uint8_t> r) {
        for (uint16_t b : d.buttonUsages(9, rid, r, 32))
            sent.push_back("PR:" + id + ":" + std::to_string(b));
        if (auto v = d.scaledValue(1, 0x39, rid, r))
            sent.push_back("PR:" + id + ":" + std::to_string(hatNumber(1, int(*v / 45) + 1)));
    };
    ASSERT_EQ(standin.control({"hid", "press", "06A3075C0", "3"}).code, 0);
    ASSERT_TRUE(pumpUntil(controller, [&] { return !sent.empty(); }));
    ASSERT_EQ(sent[0], "PR:06A3075C0:3");
    standin.control({"command", sent[0]});
    EXPECT_TRUE(standin.waitForLog("[L] 06A3075C0 #3 press: Autopilot_Master"));
    EXPECT_TRUE(standin.waitForLog("[L] AP master 1"));

    for (const char* line : {"#4 press: Keys:_\\", "#5 press: Keys:_Shift+#",
                             "#6 press: M: A320: Light #1", "#7 press: M: A\"B.MCRO: x\\y {}"}) {
        standin.control({"command", "PR:06A3075C0:" + std::string(line).substr(1, 1)});
        EXPECT_TRUE(standin.waitForLog(std::string("[L] 06A3075C0 ") + line)) << line;
    }
    EXPECT_EQ(standin.log().find("[e]ERROR"), std::string::npos) << standin.log();

    sent.clear();
    ASSERT_EQ(standin.control({"hid", "release", "0", "3"}).code, 0);
    ASSERT_EQ(standin.control({"hid", "hat", "0", "1", "3"}).code, 0); // east
    ASSERT_TRUE(pumpUntil(controller, [&] { return sent.size() == 1; }));
    EXPECT_EQ(sent[0], "PR:06A3075C0:303");
    standin.control({"command", sent[0]});
    EXPECT_TRUE(standin.waitForLog("[L] 06A3075C0 #303 press: Autopilot_Master"));

    // Bad commands answer with their reason.
    auto bad = standin.control({"hid", "press", "0", "99"});
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.output.find("has no button 99"), std::string::npos);

    // Pulled out: the device leaves the list.
    ASSERT_EQ(standin.control({"hid", "unplug", "0"}).code, 0);
    ASSERT_TRUE(pumpUntil(controller, [&] { return devices.list.count == 0; }));
    controller.stop();
}
