// mervo.exe as a user meets it on Windows: started beside the simulator, following its
// aircraft, a module chosen, a joystick button assigned and saved, a global hot key pressed
// while the simulator has the focus, a Lua file opened from Explorer handed to the running
// copy, and closed again.
#include "win-journeys/win_journey.h"

// After GoogleTest, whose names Xlib's macros would replace.
#include "journeys/x_keyboard.h"

#include <cstdlib>
#include <regex>

namespace mervo::journey {
namespace {

constexpr const char* kAirbus = "SimObjects/Airplanes/Airbus A320neo Demo/aircraft.cfg";
constexpr const char* kAirbusModule = "Airbus A320neo";
constexpr const char* kHandModule = "Bell 206 JetRanger";
constexpr const char* kX52 = "06A3075C0";
constexpr const char* kReloaded = "[S] Configuration reloaded";

std::string shownModule(const Widget& w) {
    const size_t from = w.text.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : w.text.substr(from);
}

bool following(Mervo& m, const std::string& module) {
    return m.waitFor(
        kSelector, [&](const Widget& s) { return shownModule(s) == module; }, 30000);
}

// Where the first of `texts` is found in FSUIPC's log, each after the one before; npos when
// one is missing.
size_t inOrder(const fs::path& log, const std::vector<std::string>& texts) {
    const std::string text = readFile(log);
    size_t at = 0;
    for (const std::string& t : texts) {
        at = text.find(t, at);
        if (at == std::string::npos)
            return at;
    }
    return at;
}

TEST_F(WinJourneyTest, StartsFollowsTheAircraftKeepsAChosenModuleAndTellsTheFrameworkItCloses) {
    ASSERT_TRUE(server->start(kAirbus)) << "the Windows test server did not start";
    Mervo& m = startMervo("main");
    ASSERT_TRUE(m.running());

    // Start-up: versions read, the framework restarted through the mailbox and FSUIPC's Lua
    // control, the loaded aircraft's module selected.
    EXPECT_NE(countIn(demo->mervoLog(), "FSUIPC Version = 6.0.9"), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return inOrder(demo->fsuipcLog(), {"[S] Command: RS:", "LUA.0: ended",
                                               "*** STARTING MERVO ***"}) != std::string::npos;
        },
        15000))
        << readFile(demo->fsuipcLog());
    EXPECT_TRUE(following(m, kAirbusModule)) << m.get(kSelector).answer;
    if (const char* shot = std::getenv("MERVO_WIN_SCREENSHOT"); shot && *shot) {
        EXPECT_EQ(m.probe("grab " + winPath(shot)), "ok");
    }

    m.mark("choose a module");
    if (!m.get(kSelector).enabled) {
        ASSERT_TRUE(m.click("btn_fsx_sync"));
    }
    ASSERT_TRUE(m.waitFor(kSelector, [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.select(kSelector, kHandModule));
    EXPECT_TRUE(following(m, kHandModule));
    // The main ticks until the close leave the user's choice alone: config-sys.lua keeps it.

    ASSERT_EQ(m.close(60000), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return inOrder(demo->fsuipcLog(), {"[S] Command: GL:_clear_", "[S] Command: OD:_all_",
                                               "[S] Command: ST:", "[S] Command: SC:"}) !=
                   std::string::npos;
        },
        5000))
        << readFile(demo->fsuipcLog());
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO Terminated"), 1);
    std::string error;
    const auto cfg = configSysValues(demo->configSys(), &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(cfg.count("DEFACFT") ? cfg.at("DEFACFT") : "", kHandModule);
    EXPECT_EQ(cfg.count("FSXSYNC") ? cfg.at("FSXSYNC") : "", "0");
}

TEST_F(WinJourneyTest, AJoystickButtonAssignedAndSavedIsReloadedByTheFramework) {
    ASSERT_TRUE(server->start(kAirbus)) << "the Windows test server did not start";
    Mervo& m = startMervo("main");
    ASSERT_TRUE(following(m, kAirbusModule));
    ASSERT_TRUE(m.waitFor(
        "btn_joysticks", [](const Widget& w) { return w.enabled; }, 15000));

    m.mark("enter the joystick page");
    ASSERT_TRUE(m.click("btn_joysticks"));
    ASSERT_TRUE(m.waitFor("vtButtons", [](const Widget& w) { return w.visible; }));
    int x52 = 0;
    for (int k = 1; k <= 10 && !x52; ++k) {
        const Widget w = m.get("_hid_devlabel_" + std::to_string(k));
        if (!w.found)
            break;
        if (w.text.find("Saitek Device") != std::string::npos)
            x52 = k;
    }
    ASSERT_GT(x52, 0) << "no switcher names the X52: " << m.get("_hid_devlabel_1").answer;
    ASSERT_TRUE(m.click("_hid_devimage_" + std::to_string(x52)));
    // The X52's rows: 34 buttons, 3 hats of 9 positions.
    ASSERT_TRUE(m.waitFor("vtButtons", [](const Widget& w) { return w.count == 34 + 3 * 9; }))
        << m.get("vtButtons").answer;
    // Button 3's "On Press", the module's first function.
    for (const char* k : {"Ctrl+Home", "Down", "Down", "Right", "Menu"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(chooseFirstModuleFunctionInMenu(m, 8));
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }));

    m.mark("save");
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kAirbusModule / "config-hid.lua";
    const std::regex line(std::string("JSTK\\[\"") + kX52 + "\"\\]\\[3\\]=\"([A-Za-z0-9_]+)\"");
    std::string text;
    std::smatch found;
    ASSERT_TRUE(waitUntil(
        [&] {
            text = readFile(file);
            return std::regex_search(text, found, line);
        },
        10000))
        << file << ":\n"
        << text;
    EXPECT_NE(readFile(demo->modules / "mervo" / "aircrafts" / kAirbusModule / "actions.lua")
                  .find("function " + found[1].str() + " "),
              std::string::npos)
        << found[1] << " is no function of the module";
    // Written for the framework: CR LF line ends, and it loads in Lua.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), kReloaded) > reloadsBefore; }, 10000))
        << "the framework did not reload";
    EXPECT_FALSE(m.get("btn_save").enabled);
}

TEST_F(WinJourneyTest, TheSavePanelsHotKeyWorksWhileTheSimulatorHasTheFocus) {
    XKeyboard keyboard;
    ASSERT_TRUE(keyboard.ready()) << "needs an X server with the XTEST extension";
    ASSERT_TRUE(server->start(kAirbus, {"Overhead"})) << "the Windows test server did not start";
    Mervo& m = startMervo("main");
    ASSERT_TRUE(following(m, kAirbusModule));

    m.mark("F1: save the 2D panels");
    // The simulator's panel has the keyboard (the server puts it at the bottom right).
    keyboard.pointAt(1100, 880);
    const std::string saved = "MERVO: 2D panels positions saved...";
    // Pressed until it is taken: the press goes to whichever window has the focus, and the
    // hot key is global only once the configuration load has registered it.
    ASSERT_TRUE(waitUntil(
        [&] {
            keyboard.pressWithShiftCtrlAlt(XK_F1);
            return waitUntil([&] { return countIn(demo->fsuipcLog(), saved) > 0; }, 2000);
        },
        20000))
        << readFile(demo->mervoLog());
    const auto ini = iniKeys(demo->guiIni());
    for (const char* key :
         {"Overhead #Left", "Overhead #Top", "Overhead #Right", "Overhead #Bottom"})
        EXPECT_TRUE(ini.count(std::string(kAirbusModule) + "/" + key)) << key;
    EXPECT_EQ(countIn(demo->mervoLog(), "Unable to assign Ctrl+Alt+Shift+F"), 0);
}

TEST_F(WinJourneyTest, ALuaFileOpenedAgainIsHandedToTheRunningCopy) {
    ASSERT_TRUE(server->start(kAirbus)) << "the Windows test server did not start";
    Mervo& first = startMervo("first");
    ASSERT_TRUE(following(first, kAirbusModule));

    const fs::path actions = demo->modules / "mervo" / "aircrafts" / kAirbusModule / "actions.lua";
    const std::string before = readFile(actions);
    first.mark("hand-over");
    EXPECT_EQ(runSecondCopy(actions), std::optional<int>(0));
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO already running - application terminating"), 1);
    Widget file;
    EXPECT_TRUE(first.waitFor(
        "lbEditorFile",
        [&](const Widget& w) { return w.text.find("actions.lua") != std::string::npos; }, 30000,
        &file))
        << file.answer;
    EXPECT_TRUE(first.get("frmEditor").visible);

    ASSERT_EQ(first.close(60000), 0);
    EXPECT_EQ(readFile(actions), before);
}

} // namespace
} // namespace mervo::journey
