// The module dialog in the real program: a new module for a demo aircraft that has none, made
// with the dialog, and the selector picking it when the simulator loads that aircraft.
#include "journeys/journey.h"

namespace mervo::journey {
namespace {

constexpr const char* kCessna = "SimObjects/Airplanes/Cessna 172 Demo/aircraft.cfg";
constexpr const char* kBoeing = "SimObjects/Airplanes/Boeing 737-800 Demo/aircraft.cfg";

// Leading spaces are dropped, so "  Cessna 172" compares as "Cessna 172"; text of only spaces
// gives an empty string.
std::string shownModule(const Widget& w) {
    const size_t from = w.text.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : w.text.substr(from);
}

// The selector is disabled while synchronisation holds it, so this waits up to 15 s for both the
// module name and the lock. The last widget state is printed on failure.
void expectFollows(Mervo& m, const std::string& module) {
    Widget w;
    EXPECT_TRUE(m.waitFor(
        kSelector, [&](const Widget& s) { return shownModule(s) == module && !s.enabled; }, 15000,
        &w))
        << "selector: " << w.answer;
}

// The click gives the field focus first. Each entry in keys goes to one key call, which may carry
// a comma-separated sequence.
void typeInto(Mervo& m, const std::string& field, const std::vector<std::string>& keys) {
    ASSERT_TRUE(m.click(field)) << field;
    for (const auto& k : keys)
        ASSERT_TRUE(m.key(k)) << k;
}

TEST_F(JourneyTest, ModuleDialogCreatesAModuleTheSelectorThenPicks) {
    Mervo& m = startMervo("module");
    // More than one entry means the module list has loaded before any aircraft is loaded.
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.count > 1; }, 15000));
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    expectFollows(m, "Boeing 737-800");

    m.mark("open the module dialog");
    ASSERT_TRUE(m.click("btnNewModule"));
    Widget dialog;
    ASSERT_TRUE(m.waitFor(
        "frmNewModule", [](const Widget& w) { return w.visible; }, 10000, &dialog))
        << dialog.answer;
    EXPECT_EQ(dialog.text, "New aircraft module");
    EXPECT_FALSE(m.get("btnCreate").enabled);
    // The pool holds the demo's add-on aircraft beside its SimObjects ones.
    EXPECT_TRUE(waitUntil(
        [&] { return countIn(demo->mervoLog(), "[ADDON] Add-ons Search completed") == 1; }, 15000));
    // The count of 2 is the add-on folder beside the SimObjects one.
    EXPECT_EQ(countIn(demo->mervoLog(), "[ADDON] Aircraft Dir found (1) = "), 2);

    m.mark("fill the dialog");
    typeInto(m, "edtModuleName", {"Shift+C", "E, S, S, N", "A, Space, 1, 7", "2"});
    typeInto(m, "edtSearchString", {"C, E, S, S", "N, A"});
    Widget name;
    ASSERT_TRUE(m.waitFor(
        "edtModuleName", [](const Widget& w) { return w.text == "Cessna 172"; }, 5000, &name))
        << name.answer;
    Widget create;
    ASSERT_TRUE(m.waitFor(
        "btnCreate", [](const Widget& w) { return w.enabled; }, 5000, &create))
        << create.answer;
    ASSERT_TRUE(m.click("btnCreate"));
    ASSERT_TRUE(m.waitFor("frmNewModule", [](const Widget& w) { return !w.visible; }));

    // The new module stays in view, locked, while the Boeing is still loaded: the main cycle
    // that follows leaves it.
    m.mark("the new module stays selected");
    expectFollows(m, "Cessna 172");
    // The second check after the pause shows that a later main cycle keeps the module and does not
    // switch back to the Boeing.
    pause(2500);
    expectFollows(m, "Cessna 172");

    const fs::path module = demo->modules / "mervo" / "aircrafts" / "Cessna 172";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(module / "ident.lua"); }, 15000));
    EXPECT_EQ(readFile(module / "ident.lua"), "simfolder=\"cessna\"");
    EXPECT_EQ(readFile(module / "actions.lua"),
              readFile(demo->modules / "mervo/data/templates/aircraft/actions.lua"));
    EXPECT_TRUE(fs::exists(demo->config / "aircrafts" / "Cessna 172" / "config-user.lua"));
    // An empty result means ident.lua loaded without an error.
    EXPECT_EQ(std::string(loadLikeFramework(module / "ident.lua", demo->config / "system")), "");

    m.mark("load the aircraft");
    ASSERT_TRUE(standin->loadAircraft(kCessna));
    expectFollows(m, "Cessna 172");

    // The edit button: a new name for both folders and a narrower search string, saved after
    // its question.
    m.mark("edit the module");
    ASSERT_TRUE(m.waitFor("btnEditModule", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("btnEditModule"));
    ASSERT_TRUE(m.waitFor(
        "frmNewModule", [](const Widget& w) { return w.visible; }, 10000, &dialog))
        << dialog.answer;
    EXPECT_EQ(dialog.text, "Edit aircraft module");
    // End puts the caret after the text, so the name becomes "Cessna 172 X" and the search string
    // "cessna 172".
    typeInto(m, "edtModuleName", {"End", "Space, Shift+X"});
    typeInto(m, "edtSearchString", {"End", "Space, 1, 7, 2"});
    // In edit mode the create button carries this label.
    ASSERT_TRUE(m.waitFor(
        "btnCreate", [](const Widget& w) { return w.enabled && w.text == "Edit Actions"; }, 5000,
        &create))
        << create.answer;
    ASSERT_TRUE(m.click("btnCreate"));
    ASSERT_TRUE(m.waitForMessage("Aircraft Search String changed?", 15000));
    ASSERT_EQ(m.probe("button OK").substr(0, 2), "ok");
    ASSERT_TRUE(m.waitFor("frmNewModule", [](const Widget& w) { return !w.visible; }));
    expectFollows(m, "Cessna 172 X");
    const fs::path renamed = demo->modules / "mervo" / "aircrafts" / "Cessna 172 X";
    // The rename moves the folder, so nothing remains under the old name in either tree.
    EXPECT_FALSE(fs::exists(module));
    EXPECT_FALSE(fs::exists(demo->config / "aircrafts" / "Cessna 172"));
    EXPECT_TRUE(fs::exists(demo->config / "aircrafts" / "Cessna 172 X" / "config-user.lua"));
    EXPECT_EQ(readFile(renamed / "ident.lua"), "simfolder=\"cessna 172\"");
    ASSERT_EQ(m.close(), 0);
}

} // namespace
} // namespace mervo::journey
