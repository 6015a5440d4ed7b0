// FSUIPC's VRInsight support in the stand-in: a panel control runs the action that the file we
// wrote for the loaded aircraft assigns to it.
#include "link/fpc_user.h"
#include "link/ipc_endpoint.h"
#include "link/ipc_transport.h"
#include "link/sim_link.h"
#include "support/scripted_dialogs.h"
#include "support/standin_process.h"
#include "vri/vri_settings.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace mervo::vri {
namespace {

namespace fs = std::filesystem;

TEST(VriStandin, AButtonAKnobTurnAndACduKeyRunTheirActions) {
    test::VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    // The demo module's files, read and written again by us.
    vriConfig().openMcpForAircraft("Boeing 737-800", 2);
    vriConfig().openCduForAircraft("Boeing 737-800");
    // front() is only streamed when the list is not empty, that is when the assertion fails.
    ASSERT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text;
    std::string sys = test::VriFolder::read(folder.modules / "mervo-cfg/system/config-sys.lua");
    sys.replace(sys.find("notset"), 6, "Boeing 737-800");
    test::VriFolder::write(folder.modules / "mervo-cfg/system/config-sys.lua", sys);

    test::StandinProcess standin(folder.modules, folder.dir / "endpoint");
    ASSERT_TRUE(standin.start());
    // Controls are only sent once the ready line is in the log.
    ASSERT_TRUE(standin.waitForLog("Ready to go, Captain!"));

    // Each control is sent as "vri" plus the control's name. Exit code 0 and the logged action
    // show what the file assigns to it.
    auto r = standin.control({"vri", "FPV."});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(standin.waitForLog("[L] VRI FPV.: EFIS_MAP_mode"));
    r = standin.control({"vri", "HDG1 A +"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(standin.waitForLog("[L] VRI HDG1 A +: MCP_HDG_inc"));
    r = standin.control({"vri", "KEYA"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(standin.waitForLog("[L] VRI KEYA: APU_start"));

    // The MCP mode switcher moves the MCP block to mode 2, where CMD A has its own action.
    standin.control({"vri", "BTN7."});
    EXPECT_TRUE(standin.waitForLog("[L] VRI MCP mode 2"));
    standin.control({"vri", "CMDA."});
    EXPECT_TRUE(standin.waitForLog("[L] VRI CMDA.: MCP_CMD_A_off"));

    // TOGA on a type-2 panel exits with 1 and a log message. The log must not show a Lua function
    // error.
    r = standin.control({"vri", "TOGA"}); // a type-1 key
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(standin.log().find("is not a control of panel type 2"), std::string::npos);
    EXPECT_EQ(standin.log().find("[e]ERROR: function"), std::string::npos) << standin.log();
}

TEST(VriStandin, CommandLineCheckSeesTheRunningSimulator) {
    test::VriFolder folder(2);
    const fs::path endpoint = folder.dir / "endpoint";
    test::StandinProcess standin(folder.modules, endpoint);
    ASSERT_TRUE(standin.start());
    // The endpoint variable is set only around runVriCheck, so later tests do not see it.
    setenv(IpcEndpointEnv, endpoint.c_str(), 1);
    linkState() = {};
    fpcUser().close();
    fpcUser().setTransport(makePlatformIpcTransport());
    std::ostringstream out;
    const int code = runVriCheck(folder.modules, out);
    unsetenv(IpcEndpointEnv);
    const std::string text = out.str();
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text.find("not running"), std::string::npos) << text;
    EXPECT_NE(text.find("and FSUIPC 6 running"), std::string::npos) << text;
    EXPECT_NE(text.find("Flt Sim / FSUIPC configs: Everything is ok!"), std::string::npos) << text;
    EXPECT_FALSE(linkState().connected) << "the check leaves the link closed";
}

} // namespace
} // namespace mervo::vri
