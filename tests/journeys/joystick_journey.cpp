// The joystick page, as a user meets it: the X52 chosen in the switcher strip, a button row
// chosen, an action picked from the slot's menu, saved; the framework reloads the file.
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

// The switcher of the device whose label names `word`; 0 when none.
int switcherOf(Mervo& m, const std::string& word) {
    for (int k = 1; k <= 10; ++k) {
        const Widget w = m.get("_hid_devlabel_" + std::to_string(k));
        if (!w.found)
            break;
        if (w.text.find(word) != std::string::npos)
            return k;
    }
    return 0;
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
    // Row of button 3, its "On Press" cell, the cell's menu: Module functions, the first
    // section, its first function.
    for (const char* k : {"Ctrl+Home", "Down", "Down", "Right", "Menu"})
        ASSERT_TRUE(m.key(k)) << k;
    pause(300);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m.key("Up"));
    for (const char* k : {"Right", "Down", "Right", "Return"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
        << "the choice did not mark the page changed";

    m.mark("save");
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kModule / "config-hid.lua";
    const std::regex line(std::string("JSTK\\[\"") + kX52 + "\"\\]\\[3\\]=\"([A-Za-z0-9_]+)\"");
    std::smatch found;
    std::string text;
    ASSERT_TRUE(waitUntil(
        [&] {
            text = readFile(file);
            return std::regex_search(text, found, line);
        },
        10000))
        << file << ":\n"
        << text;
    const std::string function = found[1];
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
    pause(300);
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

} // namespace
} // namespace mervo::journey
