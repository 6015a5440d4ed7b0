// The joystick page's whole road, as a user takes it: a stick button pressed in the simulator
// brings its row up on the page, an action is chosen for it and saved, the framework reloads,
// and the next press runs that action.
#include "journeys/journey.h"

#include <regex>

namespace mervo::journey {
namespace {

constexpr const char* kModule = "Airbus A320neo";
constexpr const char* kX52 = "06A3075C0";
constexpr const char* kReloaded = "[S] Configuration reloaded";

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

TEST_F(JourneyTest, APressedButtonIsAssignedOnThePageAndThenRunsItsAction) {
    Mervo& m = startMervo("press");
    ASSERT_TRUE(m.running());
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.text.find(kModule) != std::string::npos; },
        20000));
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

    // Its "On Press" cell, the cell's menu: Module functions, the first section, its first
    // function.
    m.mark("choose and save");
    for (const char* k : {"Right", "Menu"})
        ASSERT_TRUE(m.key(k)) << k;
    pause(300);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m.key("Up"));
    for (const char* k : {"Right", "Down", "Right", "Return"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
        << "the choice did not mark the page changed";
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kModule / "config-hid.lua";
    const std::regex line(std::string("JSTK\\[\"") + kX52 + "\"\\]\\[5\\]=\"([A-Za-z0-9_]+)\"");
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
