/*
 * Checks how the aircraft action menu is built and how its clicks are applied. MenuTree writes
 * libraries and a module into a work folder, and aircraftMenuLoader builds an ActionMenu from it
 * for a MenuContext. The tests then compare the captions level by level. The cache test rebuilds a
 * menu that popups have changed after each change to its inputs, and expects it to equal a fresh
 * build. Other tests cover alternative names, made from a module's actions.lua.
 * ActionMenuController is driven through small fakes of the joystick grid, the panel labels and
 * the pickers, and the tests check what each click wrote.
 */
#include "modules/action_menu.h"
#include "modules/action_storage.h"
#include "modules/alternative.h"
#include "state/current_module.h"

#include "modules_test_util.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace mervo;
using namespace mervo::test;
using Role = MenuEntry::Role;
using Kind = MenuEntry::Kind;

namespace {

// Flattens one level of a menu, writing each separator as "-" so layouts compare as plain string
// lists.
std::vector<std::string> captions(const std::vector<MenuEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v)
        out.push_back(e.kind == Kind::Separator ? "-" : e.caption);
    return out;
}

// The libraries differ in their first line: lib-user and lib-Aero start with a comment, which
// becomes the caption, and lib-cockpit shows as "Cockpit". lib-fsx and other.lua never appear in a
// menu. In the module, "-- ## Lights" opens a submenu and "-- $$ x" becomes a separator in it.
struct MenuTree : WorkFolder {
    MenuTree() {
        writeFile(folders.libsFolder / "lib-user.lua",
                  "-- User functions\r\nfunction My_fn ()\r\n");
        writeFile(folders.libsFolder / "lib-cockpit.lua",
                  "local x\r\nfunction Cabin_lights ()\r\n");
        writeFile(folders.libsFolder / "lib-fsx.lua", "function Never ()\r\n");
        writeFile(folders.libsFolder / "lib-Aero.lua", "-- Aero things\r\n");
        writeFile(folders.libsFolder / "other.lua", "function Not_a_lib ()\r\n");
        module("B737", "737",
               "function Gear_up ()\r\n-- ## Lights\r\nfunction Landing_lights_on ()\r\n"
               "-- $$ x\r\nfunction Landing_lights_off ()\r\n");
        writeFile(folders.modulesFolder / "B737" / "user.lua", "function Mine ()\r\n");
    }
};

} // namespace

TEST(ActionMenu, JoystickLayout) {
    MenuTree t;
    ActionMenu menu;
    MenuContext ctx{MenuPage::Joystick, "B737", false, true};
    ASSERT_TRUE(aircraftMenuLoader(t.folders, ctx, menu));
    // Indexes used below: 5 Cockpit, 6 User functions, 8 module functions, 12 SHIFTED MODES.
    EXPECT_EQ(captions(menu.entries),
              (std::vector<std::string>{"Copy Unshifted \"On Press\" action",
                                        "Copy Shifted \"On Press\" action",
                                        "Create alternative of \"On Press\" action",
                                        "-",
                                        "LIB: Aero things",
                                        "LIB: Cockpit",
                                        "LIB: User functions",
                                        "-",
                                        "B737 Module functions",
                                        "-",
                                        "B737 User functions",
                                        "-",
                                        "SHIFTED MODES",
                                        "-",
                                        "Record keypress",
                                        "Set FSX Control",
                                        "Set FSUIPC Macro",
                                        "-",
                                        "Do nothing",
                                        "-",
                                        "Remove assignment"}));
    // Only the user library has its edit entry outside developer mode.
    EXPECT_EQ(captions(menu.entries[5].children), (std::vector<std::string>{"-", "Cabin lights"}));
    // The user library's edit entry carries the library's path as its payload.
    EXPECT_EQ(captions(menu.entries[6].children),
              (std::vector<std::string>{"Edit library", "-", "My fn"}));
    EXPECT_EQ(menu.entries[6].children[0].icon, 10);
    EXPECT_EQ(menu.entries[6].children[0].payload,
              (t.folders.libsFolder / "lib-user.lua").string());
    const MenuEntry& mod = menu.entries[8];
    EXPECT_EQ(mod.icon, 1);
    // Function names show with spaces for underscores: Gear_up becomes "Gear up".
    EXPECT_EQ(captions(mod.children),
              (std::vector<std::string>{"Edit Aircraft Module", "-", "Gear up", "Lights"}));
    EXPECT_EQ(captions(mod.children[3].children),
              (std::vector<std::string>{"Landing lights on", "-", "Landing lights off"}));
    EXPECT_EQ(mod.children[3].icon, -1);
    EXPECT_EQ(captions(menu.entries[12].children),
              (std::vector<std::string>{"LOCAL SHIFT", "GLOBAL SHIFT", "-", "UNSHIFTED",
                                        "SHIFTED ONE", "SHIFTED TWO", "SHIFT CYCLE"}));
    EXPECT_EQ(menu.entries.back().icon, 0);
    // The six functions are My fn, Cabin lights, Gear up, the two landing lights and the user
    // file's Mine. Never and Not_a_lib are not counted.
    EXPECT_EQ(menu.functionCount(), 6);

    // Each call takes a column. Column 5 leaves both copy entries enabled, 7 disables the shifted
    // copy, and 1 disables the unshifted copy and "Create alternative".
    setCopyEntriesEnabled(menu, 5);
    EXPECT_TRUE(menu.entries[0].enabled);
    EXPECT_TRUE(menu.entries[1].enabled);
    setCopyEntriesEnabled(menu, 7);
    EXPECT_FALSE(menu.entries[1].enabled);
    setCopyEntriesEnabled(menu, 1);
    EXPECT_FALSE(menu.entries[0].enabled);
    EXPECT_FALSE(menu.entries[2].enabled);
}

TEST(ActionMenu, PanelPageDeveloperAndFailures) {
    MenuTree t;
    LogCapture log;
    std::filesystem::remove(t.folders.modulesFolder / "B737" / "actions.lua");
    ActionMenu menu;
    // A developer panel menu has no copy entries and no shifted modes, and each library starts
    // with its edit entry.
    MenuContext ctx{MenuPage::Mcp, "B737", true, true};
    ASSERT_TRUE(aircraftMenuLoader(t.folders, ctx, menu));
    EXPECT_EQ(menu.entries.front().caption, "LIB: Aero things");
    EXPECT_EQ(menu.entries.front().children.front().caption, "Edit library");
    EXPECT_EQ(menu.find("SHIFTED MODES"), nullptr);
    // The unreadable actions.lua leaves only the edit entry and one log line.
    const MenuEntry* mod = menu.find("B737 Module functions");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(captions(mod->children), (std::vector<std::string>{"Edit Aircraft Module"}));
    EXPECT_TRUE(log.fileHas("aircraftMenuLoader - build ac menu"));

    // The second title replaces the first instead of stacking, so entry 2 is still the first
    // library.
    setPanelTitle(menu, "lbMCP1_HDG");
    setPanelTitle(menu, "lbMCP1_ALT");
    EXPECT_EQ(menu.entries[0].caption, "lbMCP1_ALT");
    EXPECT_FALSE(menu.entries[0].enabled);
    EXPECT_EQ(menu.entries[1].kind, Kind::Separator);
    EXPECT_EQ(menu.entries[2].caption, "LIB: Aero things");

    // Nothing is rebuilt on the placeholder or before start-up has finished.
    ctx.moduleName.clear();
    EXPECT_FALSE(aircraftMenuLoader(t.folders, ctx, menu));
    EXPECT_EQ(menu.entries[0].caption, "lbMCP1_ALT");
}

// A kept menu is what a rebuild gives: after a popup changed it, and after any file it was
// built from changed (at the same size too), a library came or went, or the page kind, the
// developer switch or the module changed. A failed build is not kept: it is logged each time.
TEST(ActionMenu, AKeptMenuIsWhatARebuildGives) {
    namespace fs = std::filesystem;
    MenuTree t;
    // A320 is needed only by the last two steps.
    t.module("A320", "320", "function Flaps_one ()\r\n");
    const fs::path actions = t.folders.modulesFolder / "B737" / "actions.lua";
    // Moving the write time 5 s forward makes a same-size rewrite detectable even on coarse
    // timestamps.
    const auto touchLater = [](const fs::path& p) {
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(5));
    };
    MenuContext ctx{MenuPage::Mcp, "B737", false, true};
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"again", [] {}},
        {"after a popup title", [] {}},
        {"module functions added",
         [&] { writeFile(actions, "function Gear_up ()\r\nfunction Gear_down ()\r\n"); }},
        {"same size, other time",
         [&] {
             writeFile(actions, "function Gear_up ()\r\nfunction Gear_dnwn ()\r\n");
             touchLater(actions);
         }},
        {"user functions changed",
         [&] {
             writeFile(t.folders.modulesFolder / "B737" / "user.lua", "function Theirs ()\r\n");
             touchLater(t.folders.modulesFolder / "B737" / "user.lua");
         }},
        {"library added",
         [&] { writeFile(t.folders.libsFolder / "lib-radio.lua", "function Com_swap ()\r\n"); }},
        {"library changed",
         [&] {
             writeFile(t.folders.libsFolder / "lib-cockpit.lua",
                       "local x\r\nfunction Cabin_lamps ()\r\n");
             touchLater(t.folders.libsFolder / "lib-cockpit.lua");
         }},
        {"library removed", [&] { fs::remove(t.folders.libsFolder / "lib-Aero.lua"); }},
        {"developer", [&] { ctx.developer = true; }},
        {"joystick page", [&] { ctx.page = MenuPage::Joystick; }},
        {"other module", [&] { ctx.moduleName = "A320"; }},
        {"functions file gone",
         [&] { fs::remove(t.folders.modulesFolder / "A320" / "actions.lua"); }},
    };
    // The cache lives across all steps. Before each rebuild the kept menu is changed by a title
    // and a copy setting, so the cached load must undo popup changes as well as track its files.
    ActionMenuCache cache;
    ActionMenu kept;
    ASSERT_TRUE(aircraftMenuLoader(t.folders, ctx, kept, nullptr, &cache));
    for (const auto& [name, change] : steps) {
        SCOPED_TRACE(name);
        change();
        setPanelTitle(kept, "lbMCP1_HDG");
        setCopyEntriesEnabled(kept, 1);
        LogCapture log;
        ASSERT_TRUE(aircraftMenuLoader(t.folders, ctx, kept, nullptr, &cache));
        // Only the cached load runs before this check, so a build that fails is logged again each
        // time instead of being kept.
        const bool failureLogged = log.fileHas("aircraftMenuLoader - build ac menu");
        ActionMenu fresh;
        ASSERT_TRUE(aircraftMenuLoader(t.folders, ctx, fresh));
        EXPECT_TRUE(kept == fresh);
        // Only the last step removes the actions file the current module needs.
        EXPECT_EQ(failureLogged, name == "functions file gone");
    }
    EXPECT_NE(kept.find("A320 Module functions"), nullptr);

    // Spot checks that the steps showed up at all.
    ctx = MenuContext{MenuPage::Mcp, "B737", false, true};
    ASSERT_TRUE(aircraftMenuLoader(t.folders, ctx, kept, nullptr, &cache));
    EXPECT_NE(kept.find("Gear dnwn"), nullptr);
    EXPECT_NE(kept.find("Theirs"), nullptr);
    EXPECT_NE(kept.find("Com swap"), nullptr);
    EXPECT_NE(kept.find("Cabin lamps"), nullptr);
    EXPECT_EQ(kept.find("LIB: Aero things"), nullptr);
}

// A case keeps its input unless the derived name is a function in the file, compared with spaces
// for underscores. For example, "HDG dec" would need HDG_decfast, which is absent, and "Engine one
// start" yields "Engine offe start", also absent.
TEST(Alternative, MakeAlternative) {
    TempDir dir;
    writeFile(dir / "actions.lua", "function HDG_incfast ()\r\nfunction Landing_lights_off ()\r\n"
                                   "function Flaps_UPFAST ()\r\nfunction Knob_minusfast ()\r\n");
    const auto f = dir / "actions.lua";
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"HDG inc", "HDG incfast"},
        {"HDG dec", "HDG dec"},
        {"Landing lights on", "Landing lights off"},
        {"Engine one start", "Engine one start"},
        {"Flaps UP", "Flaps UPFAST"},
        {"Knob minus", "Knob minusfast"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeAlternative(f, c.in), c.out) << c.in;
    // The candidate comes from the name alone: "on" inside "one" becomes "off", and "Dn" gets
    // "fast" appended.
    EXPECT_EQ(alternativeCandidate("Engine one start"), "Engine offe start");
    EXPECT_EQ(alternativeCandidate("Speed Dn"), "Speed Dnfast");
    EXPECT_FALSE(CheckAircraftAlternative(dir / "missing.lua", "HDG incfast"));
}

namespace {

// A missing column reads "empty". stores counts writes, and the fallback writes "* " plus its
// action only when one is set.
struct FakeGrid : JoystickSlotTarget {
    std::map<int, std::string> row;
    int column = 1;
    int stores = 0;
    std::string fallbackAction;
    int targetColumn() override { return column; }
    std::string slotText(int c) override { return row.count(c) ? row[c] : "empty"; }
    void storeSlot(int c, const std::string& a) override {
        row[c] = a;
        ++stores;
    }
    void inheritFromFallback(int c) override {
        if (!fallbackAction.empty())
            row[c] = "* " + fallbackAction;
    }
    void repaintRow() override {}
};

// Labels are kept by name. currentBlock is fixed at {2, 3}, and every markChanged argument is
// recorded so the tests can tell which block a change was charged to.
struct FakePanel : PanelLabelTarget {
    std::map<std::string, std::string> labels;
    std::string current;
    std::vector<std::optional<PanelBlock>> changes;
    std::string labelName() override { return current; }
    std::string labelText() override { return labels[current]; }
    void setLabelText(const std::string& t) override { labels[current] = t; }
    std::optional<std::string> labelTextOf(const std::string& n) override {
        if (!labels.count(n))
            return std::nullopt;
        return labels[n];
    }
    void setLabelTextOf(const std::string& n, const std::string& t) override { labels[n] = t; }
    PanelBlock currentBlock() override { return {2, 3}; }
    void markChanged(std::optional<PanelBlock> b) override { changes.push_back(b); }
};

// Each picker returns its preset value; nullopt stands for a cancelled pick.
struct FakePickers : ActionPickers {
    std::optional<std::string> key;
    std::optional<ControlPick> control;
    std::optional<std::string> macro;
    std::optional<std::string> recordKey() override { return key; }
    std::optional<ControlPick> pickControl() override { return control; }
    std::optional<std::string> pickMacro() override { return macro; }
};

} // namespace

TEST(ActionMenuClick, JoystickSlot) {
    TempDir dir;
    writeFile(dir / "actions.lua", "function Gear_toggle_fast ()\r\nfunction AP_incfast ()\r\n");
    FakeGrid grid;
    bool fallback = false;
    ActionMenuController c;
    c.setPage(MenuPage::Joystick);
    c.setJoystickTarget(&grid);
    c.setAlternativeSource([&] { return dir / "actions.lua"; });
    c.setFallbackQuery([&] { return fallback; });

    // The menu's accelerator ampersand is dropped before the text is stored.
    c.menuEntryClick("Gear &toggle");
    EXPECT_EQ(grid.row[1], "Gear toggle");
    c.menuEntryClick("Gear toggle"); // same text: no change
    EXPECT_EQ(grid.stores, 1);

    // The rows run in order, so slots written by earlier rows are already filled when later rows
    // read the grid.
    grid.row = {{1, "AP inc"}, {4, "Shift4"}, {7, "Shift7"}};
    struct Case {
        int column;
        const char* entry;
        const char* result;
    } cases[] = {
        {8, kCopyShifted, "Shift7"},           {5, kCopyShifted, "Shift4"},
        {2, kCopyShifted, "AP inc"},           {9, kCopyUnshifted, "AP inc"},
        {3, kCreateAlternative, "AP incfast"}, {6, kCreateAlternative, "Shift4"},
    };
    for (const auto& k : cases) {
        grid.column = k.column;
        c.menuEntryClick(k.entry, Role::None);
        EXPECT_EQ(grid.row[k.column], k.result) << k.entry << " " << k.column;
    }

    // Remove on an ordinary module shows the fallback's action; on the fallback "empty".
    grid.column = 2;
    grid.fallbackAction = "Gear toggle";
    c.menuEntryClick(kRemoveAssignment, Role::Remove);
    EXPECT_EQ(grid.row[2], "* Gear toggle");
    fallback = true;
    grid.column = 3;
    c.menuEntryClick(kRemoveAssignment, Role::Remove);
    EXPECT_EQ(grid.row[3], "empty");

    // A protected slot ignores entries but takes a special assignment.
    grid.row[4] = "DO NOT USE";
    grid.column = 4;
    c.menuEntryClick("Do nothing", Role::DoNothing);
    EXPECT_EQ(grid.row[4], "DO NOT USE");
    FakePickers pickers;
    c.setPickers(&pickers);
    pickers.key = "Ctrl+Num5";
    c.specialEntryClick(kRecordKeypress);
    EXPECT_EQ(grid.row[4], "Keys: Ctrl+Num5");
}

// A name of up to 21 letters gives "FSX: name:param", where an empty or "-" parameter becomes 0. A
// 22-letter name gives "Control: number:param" instead.
TEST(ActionMenuClick, SpecialEntries) {
    FakeGrid grid;
    FakePickers pickers;
    ActionMenuController c;
    c.setPage(MenuPage::Joystick);
    c.setJoystickTarget(&grid);
    c.setPickers(&pickers);
    const std::string name21(21, 'N'), name22(22, 'N');
    struct Case {
        std::string name, number, param, result;
    } cases[] = {
        {"AP_MASTER", "65580", "", "FSX: AP_MASTER:0"},
        {"AP_MASTER", "65580", "1.5", "FSX: AP_MASTER:1.5"},
        {"AP_MASTER", "65580", "-", "FSX: AP_MASTER:0"},
        {name21, "1", "2", "FSX: " + name21 + ":2"},
        {name22, "66001", "-3", "Control: 66001:-3"},
    };
    for (const auto& k : cases) {
        pickers.control = ControlPick{k.name, k.number, k.param};
        c.specialEntryClick(kSetFsxControl);
        EXPECT_EQ(grid.row[1], k.result);
    }
    // The macro's underscores become spaces under an "M: " prefix, and actionToStorage keeps that
    // text as it is.
    pickers.macro = "A2A_COMANCHE: L:Ap_Alt";
    c.specialEntryClick(kSetFsuipcMacro);
    EXPECT_EQ(grid.row[1], "M: A2A COMANCHE: L:Ap Alt");
    EXPECT_EQ(actionToStorage(grid.row[1]), "M: A2A COMANCHE: L:Ap Alt");
    pickers.key = "";
    c.specialEntryClick(kRecordKeypress); // an empty key assigns nothing
    EXPECT_EQ(grid.row[1], "M: A2A COMANCHE: L:Ap Alt");
}

TEST(ActionMenuClick, PanelLabels) {
    TempDir dir;
    writeFile(dir / "actions.lua", "function HDG_plusfast ()\r\n");
    FakePanel panel;
    ActionMenuController c;
    c.setPage(MenuPage::Mcp);
    c.setPanelTarget(&panel);
    c.setAlternativeSource([&] { return dir / "actions.lua"; });
    // The file has HDG_plusfast, so one click fills both labels and marks a single change in
    // currentBlock's block 2.
    panel.labels = {{"lbMCP1_HDG_plus", "empty"}, {"lbMCP1_HDG_plusfast", "empty"}};
    panel.current = "lbMCP1_HDG_plus";
    c.menuEntryClick("HDG plus");
    EXPECT_EQ(panel.labels["lbMCP1_HDG_plus"], "HDG plus");
    EXPECT_EQ(panel.labels["lbMCP1_HDG_plusfast"], "HDG plusfast");
    ASSERT_EQ(panel.changes.size(), 1u);
    EXPECT_EQ(panel.changes[0]->block, 2);
    c.menuEntryClick("HDG plus"); // unchanged text: no new change mark
    EXPECT_EQ(panel.changes.size(), 1u);

    panel.current = "lbRADIOS1_COM";
    // This mark is not currentBlock's {2, 3}: its block 4 and mode 1 follow the label name.
    c.AssignmentSpecial("Keys: F1");
    EXPECT_EQ(panel.labels["lbRADIOS1_COM"], "Keys: F1");
    EXPECT_EQ(panel.changes.back()->block, 4);
    EXPECT_EQ(panel.changes.back()->mode, 1);

    // On the Cdu page the change mark carries no block.
    c.setPage(MenuPage::Cdu);
    panel.current = "lbCDU2_KEYA";
    c.menuEntryClick("Do nothing");
    EXPECT_EQ(panel.labels["lbCDU2_KEYA"], "Do nothing");
    EXPECT_FALSE(panel.changes.back().has_value());
}
