// The stand-in program as MERVO meets it: the IPC client talks to it, the framework inside
// runs the files MERVO writes and answers through FSUIPC's log.
#include "link/fpc_user.h"
#include "link/ipc_local_socket.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

#include "util/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace mervo {
namespace {

namespace fs = std::filesystem;
using test::StandinProcess;
using test::TempDir;

// Must match the device id hard-coded in the registry and module texts below and used in the
// button commands.
constexpr const char* Device = "06A307620";

// Binary mode keeps the "\r\n" endings exactly as given. Parent folders are created first, so any
// module path can be written in one call.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A working folder as MERVO leaves it: settings, the device registry, a module with its
// assignments and functions, and a library.
void makeFramework(const fs::path& main) {
    // "Test Plane" is made the default aircraft, which is why the module files below live under
    // that name.
    write(main / "mervo-cfg/system/config-sys.lua",
          "CFG[\"DEFACFT\"]=\"Test Plane\"\r\nCFG[\"DEFDEV\"]=2\r\nCFG[\"FSXSYNC\"]=1\r\n"
          "CFG[\"GLOBAL\"]=0\r\nCFG[\"DEBUG\"]=0\r\nCFG[\"SAITEK\"]=0\r\nCFG[\"BARO\"]=0\r\n"
          "CFG[\"VAS\"]=0\r\nCFG[\"RUNAWAY\"]=0\r\nCFG[\"FAULT\"]=0\r\n"
          "CFG[\"PATH_USER\"]=\"C:/P3D/Modules\"\r\n");
    // Device 1's eight fields come from values, with the id first. Then the JSTK, JSTK2 and JSTK3
    // tables and their rp and rl companions are created empty for it.
    std::string reg = "J={}\r\nJ[0]=1\r\n\r\nJ[1]={}\r\n";
    const char* values[8] = {Device, "Stick", "10", "1", "12", "4", "1", "NoSerNum"};
    for (int k = 0; k < 8; ++k)
        reg += "J[1][" + std::to_string(k + 1) + "]=\"" + values[k] + "\"\r\n";
    reg += "\r\n    JSTK[\"06A307620\"]={}\r\n  JSTKrp[\"06A307620\"]={}\r\n"
           "  JSTKrl[\"06A307620\"]={}\r\n\r\n   JSTK2[\"06A307620\"]={}\r\n"
           " JSTK2rp[\"06A307620\"]={}\r\n JSTK2rl[\"06A307620\"]={}\r\n\r\n"
           "   JSTK3[\"06A307620\"]={}\r\n JSTK3rp[\"06A307620\"]={}\r\n"
           " JSTK3rl[\"06A307620\"]={}\r\n\r\n";
    write(main / "mervo-cfg/system/config-hid.lua", reg);
    // The tests rely on these entries. Button 1 runs Autopilot_Master, 2 names a missing function
    // and 3 is SHIFTED_ONE. The release of 1 runs Gear_Up, button 1 on layer 2 sends a control
    // text, 323 is a hat and 5 is "empty".
    write(main / "mervo-cfg/aircrafts/Test Plane/config-hid.lua",
          "-- Test Plane config-hid.lua @ 2612131000 (MERVO 2.0.0.1) --\r\n\r\n"
          "-- ## Stick ## (06A307620) ## {NoSerNum} ############\r\n\r\n"
          "JSTK[\"06A307620\"][1]=\"Autopilot_Master\"\r\n"
          "JSTK[\"06A307620\"][2]=\"No_Such_Function\"\r\n"
          "JSTK[\"06A307620\"][3]=\"SHIFTED_ONE\"\r\n"
          "JSTKrl[\"06A307620\"][1]=\"Gear_Up\"\r\n"
          "JSTK2[\"06A307620\"][1]=\"FSX:_AP_MASTER:0\"\r\n"
          "JSTK[\"06A307620\"][323]=\"Autopilot_Master\"\r\n"
          "JSTK[\"06A307620\"][5]=\"empty\"\r\n\r\n");
    // The default module maps 4 and 5 to Lib_Beacon; only 4 should reach it.
    write(main / "mervo-cfg/aircrafts/FSX Default/config-hid.lua",
          "JSTK[\"06A307620\"][4]=\"Lib_Beacon\"\r\nJSTK[\"06A307620\"][5]=\"Lib_Beacon\"\r\n");
    // Escape and Spin are there to hit the missing io library and the running-time limit.
    write(main / "mervo/aircrafts/Test Plane/actions.lua",
          "-- ## Autopilot ##\r\n"
          "function Autopilot_Master ()\r\n"
          "    ipc.writeLvar(\"L:AutopilotMaster\", 1 - ipc.readLvar(\"L:AutopilotMaster\"))\r\n"
          "    _log(\"[L] AP master \" .. ipc.readLvar(\"AutopilotMaster\"))\r\n"
          "end\r\n"
          "function Gear_Up () ipc.control(66079, 0) end\r\n"
          "function Escape () io.open(\"x\", \"w\") end\r\n"
          "function Spin () while true do end end\r\n");
    write(main / "mervo/aircrafts/FSX Default/actions.lua", "");
    write(main / "mervo/libs/lib-lights.lua",
          "-- Lights\r\nfunction Lib_Beacon () ipc.writeUB(0x66C0, 7) end\r\n");
}

// Each test gets its own folder of framework files and a client aimed at the standin endpoint. The
// process starts only in startAndOpen.
struct StandinTest : ::testing::Test {
    void SetUp() override {
        makeFramework(dir.path());
        client = std::make_unique<FpcUser>(
            std::make_unique<LocalSocketIpcTransport>(standin.endpoint()));
    }

    // The extra arguments go to the standin process. If it fails to start, no open is tried.
    bool startAndOpen(std::vector<std::string> extra = {}) {
        if (!standin.start(std::move(extra)))
            return false;
        uint32_t r = 0;
        return client->open(0, r);
    }

    // What the command channel does for one command: mailbox text, then the flag.
    void mailbox(const std::string& command) {
        // The zeroed buffer pads short commands with zeros, and memcpy cuts long ones at 60.
        char text[60] = {};
        std::memcpy(text, command.data(), std::min<size_t>(command.size(), 60));
        const uint8_t one = 1;
        uint32_t r = 0;
        ASSERT_TRUE(client->queueWrite(0x7321, 60, text, r));
        // The text is processed before the flag is queued, so the flag can never arrive ahead of
        // the text it announces.
        ASSERT_TRUE(client->process(r));
        ASSERT_TRUE(client->queueWrite(0x735F, 1, &one, r));
        ASSERT_TRUE(client->process(r));
    }

    // EXPECT, not ASSERT, because gtest's ASSERT macros need a void function. v starts at zero so
    // the bytes not read stay zero.
    uint64_t read(uint32_t offset, uint32_t size) {
        uint64_t v = 0;
        uint32_t r = 0;
        EXPECT_TRUE(client->queueRead(offset, size, &v, r));
        EXPECT_TRUE(client->process(r)) << r;
        return v;
    }

    void writeBytes(uint32_t offset, const void* bytes, uint32_t size) {
        uint32_t r = 0;
        ASSERT_TRUE(client->queueWrite(offset, size, bytes, r));
        ASSERT_TRUE(client->process(r));
    }

    TempDir dir;
    StandinProcess standin{dir.path(), dir / "ep"};
    std::unique_ptr<FpcUser> client;
};

// Reading the flag back as 0 shows the command was taken, and the log lines show button 1 ran
// Autopilot_Master and flipped its L-variable to 1.
TEST_F(StandinTest, StartsTheFrameworkAndRunsTheAssignedActions) {
    ASSERT_TRUE(startAndOpen());
    EXPECT_TRUE(standin.waitForLog("LUA.0: MERVO:: *** STARTING MERVO ***"));
    EXPECT_TRUE(standin.waitForLog("LUA.0: MERVO:: [S] Ready to go, Captain!"));
    EXPECT_EQ(client->simVersion(), 12u);

    mailbox("PR:06A307620:1");
    EXPECT_EQ(read(0x735F, 1), 0u) << "the framework takes the command and clears the flag";
    EXPECT_TRUE(standin.waitForLog("MERVO:: [L] 06A307620 #1 press: Autopilot_Master"));
    EXPECT_TRUE(standin.waitForLog("MERVO:: [L] AP master 1"));

    // A release runs the release table; hats use their own numbers.
    mailbox("LG:S:10");
    // The release of button 1 runs Gear_Up from the rl table, which shows up as control 66079.
    mailbox("RL:06A307620:1");
    EXPECT_TRUE(
        standin.waitForLog("*** EVENT: Cntrl= 66079 (0x0001021f), Param= 0 (0x00000000) GEAR_UP"));
    mailbox("PR:06A307620:323");
    EXPECT_TRUE(standin.waitForLog("[L] 06A307620 #323 press: Autopilot_Master"));

    // The module's "empty" wins over the default; an absent entry falls back to it.
    mailbox("PR:06A307620:5");
    // Button 5 is "empty" in the module, so it does nothing. Button 4 is absent there, so it falls
    // back to the default module's Lib_Beacon, which writes 7.
    mailbox("PR:06A307620:4");
    EXPECT_TRUE(standin.waitForLog("#4 press: Lib_Beacon"));
    EXPECT_EQ(read(0x66C0, 1), 7u);
    EXPECT_EQ(standin.log().find("#5 press"), std::string::npos);

    // A shift command moves the device to layer one, where button 1 sends a control.
    mailbox("PR:06A307620:3");
    // After SHIFTED_ONE on button 3, button 1 uses the JSTK2 entry and sends AP_MASTER, control
    // 65580.
    mailbox("PR:06A307620:1");
    EXPECT_TRUE(standin.waitForLog("#1 press (shift 1): FSX:_AP_MASTER:0"));
    EXPECT_TRUE(standin.waitForLog(
        "*** EVENT: Cntrl= 65580 (0x0001002c), Param= 0 (0x00000000) AP_MASTER"));
}

// Module files are found whatever the case of their names: config-cdu2.lua in lower case and
// CONFIG-USER.LUA in upper case both run at start.
TEST_F(StandinTest, RunsTheModulesCduFileWhateverTheCaseOfItsName) {
    write(dir / "mervo-cfg/aircrafts/Test Plane/config-cdu2.lua", "_log(\"[L] CDU file ran\")\r\n");
    write(dir / "mervo-cfg/aircrafts/Test Plane/CONFIG-USER.LUA",
          "_log(\"[L] user file ran\")\r\n");
    ASSERT_TRUE(startAndOpen());
    EXPECT_TRUE(standin.waitForLog("MERVO:: [L] CDU file ran"));
    EXPECT_TRUE(standin.waitForLog("MERVO:: [L] user file ran"));
}

// Each failure is expected as an "[e]ERROR:" log line rather than a stopped process: syntax errors
// with file and line, a missing function, a blocked library, a runaway loop and a malformed event.
TEST_F(StandinTest, FailuresBecomeErrorLines) {
    write(dir / "mervo/libs/lib-broken.lua", "function Broken (\r\n");
    write(dir / "mervo-cfg/system/config-vri.lua", "VRI[\"ENABLED\"]=1\r\nVRI[\"TYPE\"]=2\r\n");
    write(dir / "mervo-cfg/aircrafts/Test Plane/config-mcp2.lua",
          "EFIS1 = {\r\n    [\"FPV\"] = Autopilot_Master,\r\n    [\"MTRS\"] M: x: y,\r\n}\r\n");
    ASSERT_TRUE(startAndOpen());
    EXPECT_TRUE(standin.waitForLog("[e]ERROR: mervo/libs/lib-broken.lua:2:"));
    EXPECT_TRUE(standin.waitForLog("[e]ERROR: mervo-cfg/aircrafts/Test Plane/config-mcp2.lua:3:"));
    mailbox("PR:06A307620:2");
    EXPECT_TRUE(standin.waitForLog("[e]ERROR: function No_Such_Function does not exist~"));
    // The sandbox has no io and no os.
    mailbox("Escape");
    EXPECT_TRUE(standin.waitForLog("[e]ERROR: Escape failed:"));
    EXPECT_TRUE(standin.waitForLog("global 'io'"));
    // A function that never ends is stopped; the stand-in keeps answering.
    mailbox("Spin");
    // Stopping the endless loop takes longer, so this wait gets 20000 ms.
    EXPECT_TRUE(standin.waitForLog("[e]ERROR: Spin failed:", 20000));
    EXPECT_TRUE(standin.waitForLog("script ran too long"));
    // The standin process is expected to still answer after the loop was stopped.
    mailbox("PR:garbage");
    EXPECT_TRUE(standin.waitForLog("[e]ERROR: bad button event PR:garbage~"));
}

TEST_F(StandinTest, ReloadRunsTheChangedFiles) {
    ASSERT_TRUE(startAndOpen());
    ASSERT_TRUE(standin.waitForLog("Ready to go, Captain!"));
    write(dir / "mervo-cfg/aircrafts/Test Plane/config-hid.lua",
          "JSTK[\"06A307620\"][2]=\"Gear_Up\"\r\n");
    const uint8_t one = 1;
    // Writing 1 to 0x7320 is read back as 0 and is followed by the reload line. Button 2 then uses
    // the rewritten assignment.
    writeBytes(0x7320, &one, 1);
    EXPECT_EQ(read(0x7320, 1), 0u);
    EXPECT_TRUE(standin.waitForLog("[S] Configuration reloaded"));
    mailbox("PR:06A307620:2");
    EXPECT_TRUE(standin.waitForLog("#2 press: Gear_Up"));
}

TEST_F(StandinTest, LvarListWatchesAndOffsets) {
    ASSERT_TRUE(startAndOpen());
    mailbox("GL:_list_");
    // After "GL:_list_" the flag is 2, not 0, and lvars.lst appears in the test folder.
    EXPECT_EQ(read(0x735F, 1), 2u) << "flag 2 once the list is written";
    const auto lines = text::readTextLines(dir / "lvars.lst");
    ASSERT_TRUE(lines);
    EXPECT_NE(std::find(lines->begin(), lines->end(), "AutopilotMaster"), lines->end());

    // A command is only taken when the flag is 1; clear it as MERVO's pump would wait for.
    const uint8_t zero = 0;
    // Until the flag is back to 0, the next mailbox command would not be taken.
    writeBytes(0x735F, &zero, 1);
    mailbox("GL:BeaconLight");
    EXPECT_TRUE(standin.waitForLog("[l]L:BeaconLight = 0~"));
    mailbox("SL:BeaconLight=1");
    EXPECT_TRUE(standin.waitForLog("[l]L:BeaconLight = 1~"));

    mailbox("OR:3124:UB:DEC:*1/10");
    // Byte 0x3124 holds 52 by default, and 52 × 1/10 is logged as 5.2.
    EXPECT_TRUE(standin.waitForLog("[o]Offset 3124:UB:DEC:*1/10 = 5.2~"));
    mailbox("OW:66C1:UW:HEX");
    // The OW watch is set first, so writing 4660 (0x1234) through OS is logged in hex and can be
    // read back as 0x1234.
    mailbox("OS:66C1:UW:DEC:4660");
    EXPECT_TRUE(standin.waitForLog("[o]Offset 66C1:UW:HEX = 0x1234~"));
    EXPECT_EQ(read(0x66C1, 2), 0x1234u);
}

TEST_F(StandinTest, LuaPluginControlRestartsAndScreenMessagesAreLogged) {
    // With --restart-fails, the first "Lua mervo" after the kills fails with a LUA error line. The
    // second starts the framework again, so "STARTING MERVO" appears twice, counting the start-up
    // run.
    ASSERT_TRUE(startAndOpen({"--restart-fails"}));
    auto luaControl = [&](const std::string& text) {
        char buf[60] = {};
        std::memcpy(buf, text.data(), text.size());
        const uint16_t zero = 0;
        uint32_t r = 0;
        ASSERT_TRUE(client->queueWrite(0x0D70, 60, buf, r));
        // Text and parameter are queued together and sent in one process call.
        ASSERT_TRUE(client->queueWrite(0x0D6C, 2, &zero, r));
        ASSERT_TRUE(client->process(r));
    };
    luaControl("LuaKill init");
    luaControl("LuaKill mervo");
    luaControl("Lua mervo");
    EXPECT_TRUE(standin.waitForLog("*** LUA Error: cannot open : Invalid argument"));
    luaControl("Lua mervo");
    auto starts = [&] {
        const std::string log = standin.log();
        size_t n = 0;
        for (size_t p = 0; (p = log.find("*** STARTING MERVO ***", p)) != std::string::npos; ++p)
            ++n;
        return n;
    };
    // Polls every 10 ms for at most 3000 rounds, about 30 s, for the second start.
    for (int i = 0; i < 3000 && starts() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(starts(), 2u);

    char msg[128] = "MERVO Configs reloaded...";
    const int16_t seconds = 5;
    uint32_t r = 0;
    ASSERT_TRUE(client->queueWrite(0x3380, 128, msg, r));
    // The 128-byte text and the two-byte seconds value are sent together in one process call and
    // logged as a screen message.
    ASSERT_TRUE(client->queueWrite(0x32FA, 2, &seconds, r));
    ASSERT_TRUE(client->process(r));
    EXPECT_TRUE(standin.waitForLog("Screen message (5 s): \"MERVO Configs reloaded...\""));
}

TEST_F(StandinTest, ScenarioCommands) {
    // The --build value appears at 0x3124.
    ASSERT_TRUE(startAndOpen({"--build", "45"}));
    EXPECT_EQ(read(0x3124, 1), 45u);
    // load-aircraft sets the path that the client reads back from 0x3C00.
    auto r = standin.control({"load-aircraft", "SimObjects/Airplanes/Test/test.air"});
    EXPECT_EQ(r.code, 0) << r.output;
    char path[256] = {};
    uint32_t res = 0;
    ASSERT_TRUE(client->queueRead(0x3C00, 256, path, res));
    ASSERT_TRUE(client->process(res));
    EXPECT_TRUE(std::string(path).ends_with("SimObjects/Airplanes/Test/test.air")) << path;

    EXPECT_EQ(standin.control({"set", "0x66C0", "4", "305419896"}).code, 0);
    EXPECT_EQ(read(0x66C0, 4), 0x12345678u);
    // 305419896 is 0x12345678 written at 0x66C0 (26304). Reading two bytes there gives 0x5678,
    // which is 22136.
    r = standin.control({"get", "26304", "2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "22136\n");

    // Each is expected to exit with code 2 and print a message: an offset of 0x10000, a two-byte
    // write starting at 0xFFFF, a size of 9, an offset that isn't a number and a negative value.
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"set", "0x10000", "1", "1"},
                                               {"set", "0xFFFF", "2", "1"},
                                               {"get", "12", "9"},
                                               {"get", "zz", "1"},
                                               {"set", "1", "1", "-3"}}) {
        r = standin.control(bad);
        EXPECT_EQ(r.code, 2) << bad[0] << " " << bad[1] << ": " << r.output;
        EXPECT_FALSE(r.output.empty());
    }
    standin.control({"log", "scenario", "marker"});
    EXPECT_TRUE(standin.waitForLog("scenario marker"));
    EXPECT_EQ(standin.control({"stop"}).code, 0);
}

// With --fsuipc4, the open fails with ipcres::Version, and the log is written as fsuipc4.log.
TEST_F(StandinTest, PlaysAnOlderFsuipc) {
    ASSERT_TRUE(standin.start({"--fsuipc4"}));
    uint32_t r = 0;
    EXPECT_FALSE(client->open(0, r));
    EXPECT_EQ(r, ipcres::Version);
    EXPECT_TRUE(fs::exists(standin.logFile("fsuipc4.log")));
}

} // namespace
} // namespace mervo
