// The joystick page, as a user meets it: the X52 chosen in the switcher strip (or brought up by
// a press of its button), a button row chosen, an action picked from the slot's menu, saved;
// the framework reloads the file and the next press runs the action.
#include "journeys/journey.h"

#include <regex>

namespace mervo::journey {
namespace {

constexpr const char* kModule = "Airbus A320neo";
constexpr const char* kX52 = "06A3075C0";
constexpr const char* kReloaded = "[S] Configuration reloaded";

std::string shownModule(const Widget& w) {
    const size_t from = w.text.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : w.text.substr(from);
}

// The switcher of the device whose label names `word` (or, with `other`, the first that does
// not); 0 when none.
int switcherOf(Mervo& m, const std::string& word, bool other = false) {
    for (int k = 1; k <= 10; ++k) {
        const Widget w = m.get("_hid_devlabel_" + std::to_string(k));
        if (!w.found)
            break;
        if ((w.text.find(word) != std::string::npos) != other)
            return k;
    }
    return 0;
}

// With the grid's current cell on a slot: its menu, Module functions, the first section, its
// first function (by keys: the probe has no menu command).
bool chooseFirstModuleFunction(Mervo& m) {
    return m.key("Menu") && chooseFirstModuleFunctionInMenu(m, 8);
}

// Waits until the module's joystick file assigns a function to the X52's `button` on press;
// the function's name, "" when it did not within 10 s (the file's text then in `text`).
std::string savedX52Function(const fs::path& file, int button, std::string* text) {
    const std::regex line(std::string("JSTK\\[\"") + kX52 + "\"\\]\\[" + std::to_string(button) +
                          "\\]=\"([A-Za-z0-9_]+)\"");
    std::smatch found;
    if (!waitUntil(
            [&] {
                *text = readFile(file);
                return std::regex_search(*text, found, line);
            },
            10000))
        return {};
    return found[1];
}

TEST_F(JourneyTest, JoystickPageSavesAnActionChosenForAnX52Button) {
    Mervo& m = startMervo("main");
    ASSERT_TRUE(m.running());
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return shownModule(s) == kModule; }, 20000));
    ASSERT_TRUE(m.waitFor(
        "btn_joysticks", [](const Widget& w) { return w.enabled; }, 15000));

    m.mark("enter the joystick page");
    ASSERT_TRUE(m.click("btn_joysticks"));
    ASSERT_TRUE(m.waitFor("vtButtons", [](const Widget& w) { return w.visible; }));
    ASSERT_TRUE(m.waitFor("_hid_devimage_1", [](const Widget& w) { return w.visible; }));
    // The X52's default short name (its product ID has no model name of its own).
    const int x52 = switcherOf(m, "Saitek Device");
    ASSERT_GT(x52, 0) << "no switcher names the X52: " << m.get("_hid_devlabel_1").answer;

    m.mark("switch to the X52");
    ASSERT_TRUE(m.click("_hid_devimage_" + std::to_string(x52)));
    pause(300);
    // Row of button 3, its "On Press" cell, the first module function.
    for (const char* k : {"Ctrl+Home", "Down", "Down", "Right"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(chooseFirstModuleFunction(m));
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
        << "the choice did not mark the page changed";

    m.mark("save");
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kModule / "config-hid.lua";
    std::string text;
    const std::string function = savedX52Function(file, 3, &text);
    ASSERT_FALSE(function.empty()) << file << ":\n" << text;
    EXPECT_NE(readFile(demo->simRoot.parent_path() / "Prepar3D v5" / "Modules" / "mervo" /
                       "aircrafts" / kModule / "actions.lua")
                  .find("function " + function + " "),
              std::string::npos)
        << function << " is no function of the module";
    EXPECT_NE(text.find("-- ## "), std::string::npos) << "no device line";
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), kReloaded) > reloadsBefore; }, 10000))
        << "the framework did not reload";
    EXPECT_FALSE(m.get("btn_save").enabled);

    // The fallback module's assignments show on the X52 but are not copied into the module.
    EXPECT_EQ(text.find("Gear_toggle"), std::string::npos);
}

TEST_F(JourneyTest, UnpluggingTheShownDeviceKeepsItsUnsavedAssignment) {
    Mervo& m = startMervo("main");
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return shownModule(s) == kModule; }, 20000));
    ASSERT_TRUE(m.waitFor(
        "btn_joysticks", [](const Widget& w) { return w.enabled; }, 15000));
    ASSERT_TRUE(m.click("btn_joysticks"));
    ASSERT_TRUE(m.waitFor("_hid_devimage_1", [](const Widget& w) { return w.visible; }));
    const int x52 = switcherOf(m, "Saitek Device");
    ASSERT_GT(x52, 0);
    ASSERT_TRUE(m.click("_hid_devimage_" + std::to_string(x52)));
    pause(300);
    // Button 4, "On Press": "Do nothing", the second entry from the menu's end.
    for (const char* k : {"Ctrl+Home", "Down", "Down", "Down", "Right", "Menu"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(m.menuOpen());
    for (const char* k : {"Up", "Up", "Return"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }));

    m.mark("unplug the shown device");
    const std::string last = "_hid_devlabel_" + std::to_string(5);
    ASSERT_TRUE(m.get(last).found);
    ASSERT_TRUE(standin->control({"hid", "unplug", kX52}));
    // A widget that is gone is not found at all.
    ASSERT_TRUE(waitUntil([&] { return !m.get(last).found; }, 15000))
        << "the strip still has five devices";
    ASSERT_TRUE(m.running());
    EXPECT_TRUE(m.get("btn_save").enabled) << "the edit was dropped";
    m.mark("plug it back");
    ASSERT_TRUE(standin->plug(demo->devices / "saitek_x52.json"));
    ASSERT_TRUE(m.waitFor(
        last, [](const Widget& w) { return w.found; }, 15000));

    m.mark("save");
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kModule / "config-hid.lua";
    const std::string expected = std::string("JSTK[\"") + kX52 + "\"][4]=\"Do_nothing\"";
    EXPECT_TRUE(
        waitUntil([&] { return readFile(file).find(expected) != std::string::npos; }, 10000))
        << readFile(file);
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
}

TEST_F(JourneyTest, APressedButtonIsAssignedOnThePageAndThenRunsItsAction) {
    Mervo& m = startMervo("press");
    ASSERT_TRUE(m.running());
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return shownModule(s) == kModule; }, 20000));
    ASSERT_TRUE(m.waitFor(
        "btn_joysticks", [](const Widget& w) { return w.enabled; }, 15000));
    // The selector follows the simulator, so presses are relayed.
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& w) { return !w.enabled; }, 15000));

    m.mark("page on another device");
    ASSERT_TRUE(m.click("btn_joysticks"));
    ASSERT_TRUE(m.waitFor("_hid_devimage_1", [](const Widget& w) { return w.visible; }));
    const int other = switcherOf(m, "Saitek Device", true);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(m.click("_hid_devimage_" + std::to_string(other)));
    pause(300);

    // Button 5 of the X52: the page shows the X52 with that row selected (rows start with the
    // buttons, first row 0).
    m.mark("press brings the row");
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "5"}));
    ASSERT_TRUE(standin->control({"hid", "release", kX52, "5"}));
    Widget grid;
    EXPECT_TRUE(m.waitFor(
        "vtButtons", [](const Widget& w) { return w.index == 4; }, 10000, &grid))
        << grid.answer;
    EXPECT_NE(grid.text.find('5'), std::string::npos) << grid.answer;

    // Its "On Press" cell, the first module function.
    m.mark("choose and save");
    ASSERT_TRUE(m.key("Right"));
    ASSERT_TRUE(chooseFirstModuleFunction(m));
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
        << "the choice did not mark the page changed";
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kModule / "config-hid.lua";
    std::string text;
    const std::string function = savedX52Function(file, 5, &text);
    ASSERT_FALSE(function.empty()) << file << ":\n" << text;
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
    ASSERT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), kReloaded) > reloadsBefore; }, 10000))
        << "the framework did not reload";

    // The next press runs the chosen function in the framework.
    m.mark("press runs the action");
    const std::string ran = std::string("[L] ") + kX52 + " #5 press: " + function;
    ASSERT_TRUE(standin->control({"hid", "press", kX52, "5"}));
    EXPECT_TRUE(waitUntil([&] { return countIn(demo->fsuipcLog(), ran) > 0; }, 10000))
        << ran << "\n"
        << readFile(demo->fsuipcLog());
    ASSERT_TRUE(standin->control({"hid", "release", kX52, "5"}));
    m.close();
}

} // namespace
} // namespace mervo::journey
