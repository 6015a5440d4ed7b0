// The page tables: every slot has one line and at most one hotspot, hotspots sit on their
// picture without overlapping, and the names the action menu and the pictures rely on hold.
#include "vri/panel_layout.h"
#include "vri/panel_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mervo;
using namespace mervo::vri;

namespace {

// The groups are flattened in their own order into one list of lines.
std::vector<SlotLine> allLines(int type, int block, int mode) {
    std::vector<SlotLine> r;
    for (const LineGroup& g : lineGroups(type, block, mode))
        for (const SlotLine& l : g.lines)
            r.push_back(l);
    return r;
}

} // namespace

// Mode 2 is used for the line checks. Each slot must appear on exactly one line, and a hidden slot
// on none. Because the map defaults to 0, a slot with no line also fails the check.
TEST(PanelLayout, EveryVisibleSlotHasExactlyOneLineWithAUniqueName) {
    for (int type = 1; type <= 3; ++type)
        for (int block = 1; block <= 4; ++block) {
            SCOPED_TRACE("type " + std::to_string(type) + " block " + std::to_string(block));
            const auto& defs = blockSlots(familyOf(type), block);
            std::map<size_t, int> seen;
            std::set<std::string> names;
            for (const SlotLine& l : allLines(type, block, 2)) {
                ++seen[l.slot];
                EXPECT_TRUE(names.insert(l.name).second) << l.name;
                EXPECT_FALSE(l.caption.empty()) << l.name;
                EXPECT_EQ(l.block, block);
            }
            for (size_t i = 0; i < defs.size(); ++i)
                EXPECT_EQ(seen[i], defs[i].hidden() ? 0 : 1) << defs[i].placeholder;
        }
    // The CDU lines, checked with type 0 in mode 1, must use distinct slots covering every entry
    // but slot 0.
    std::set<size_t> cdu;
    for (const SlotLine& l : allLines(0, kCdu, 1))
        EXPECT_TRUE(cdu.insert(l.slot).second) << l.name;
    EXPECT_EQ(cdu.size(), kCduEntries - 1); // the ident has its own box
    EXPECT_FALSE(cdu.count(0));
}

TEST(PanelLayout, LineNamesCarryBlockModeAndKnobSlot) {
    auto named = [](int type, int block, int mode, const std::string& name) {
        for (const SlotLine& l : allLines(type, block, mode))
            if (l.name == name)
                return true;
        return false;
    };
    // A line name is "lb", then the block prefix with the mode number, then "_" and the slot key.
    // Knob slots add a suffix such as "_A_plus".
    EXPECT_TRUE(named(2, kEfis, 1, "lbEFIS1_FPV"));
    EXPECT_TRUE(named(2, kEfis, 3, "lbEFIS3_MINS_A_plusfast"));
    EXPECT_TRUE(named(1, kMcp, 2, "lbMCP2_ATon"));
    EXPECT_TRUE(named(3, kMcp, 1, "lbAFCU1_SPD_pull"));
    EXPECT_TRUE(named(3, kEfis, 1, "lbAEFIS1_ADF1off"));
    EXPECT_TRUE(named(2, kRadios, 1, "lbRADIOS_DME_A_minus"));
    EXPECT_TRUE(named(0, kCdu, 1, "lbCDU2_KEYA"));
    // The menu fills a knob's fast step from its slow one by the name + "fast".
    for (int type = 1; type <= 3; ++type)
        for (int block = 1; block <= 4; ++block) {
            std::set<std::string> names;
            for (const SlotLine& l : allLines(type, block, 1))
                names.insert(l.name);
            for (const std::string& n : names) {
                // Any slow knob step, a name ending in "_A_plus" or "_A_minus", needs a line of
                // the same name plus "fast" in the same block and mode.
                if (n.ends_with("_A_plus") || n.ends_with("_A_minus")) {
                    EXPECT_TRUE(names.count(n + "fast")) << n;
                }
            }
        }
}

TEST(PanelLayout, CaptionsFollowThePanelType) {
    auto caption = [](int type, const std::string& name) {
        for (const SlotLine& l : allLines(type, kMcp, 1))
            if (l.name == name)
                return l.caption;
        return std::string();
    };
    // The same line name carries a different caption on panel types 1 and 2.
    EXPECT_EQ(caption(1, "lbMCP1_HDGSEL"), "HDGSEL:");
    EXPECT_EQ(caption(2, "lbMCP1_HDGSEL"), "SEL:");
    EXPECT_EQ(caption(2, "lbMCP1_SPD_A_show"), "Show:");
    EXPECT_EQ(caption(3, "lbAFCU1_SPD_pull"), "Pull:");
}

TEST(PanelLayout, HotspotsSitOnTheirPictureOnTheirOwnSlots) {
    // The CDU picture is paired with type 0, then the pictures of blocks 1 to 3 for each type
    // follow. types[p] stays aligned with pictures[p].
    std::vector<const PanelPicture*> pictures = {&cduPicture()};
    std::vector<int> types = {0};
    for (int type = 1; type <= 3; ++type)
        for (int block = 1; block <= 3; ++block) {
            pictures.push_back(&panelPicture(type, block));
            types.push_back(type);
        }
    for (size_t p = 0; p < pictures.size(); ++p) {
        const PanelPicture& pic = *pictures[p];
        SCOPED_TRACE(pic.file + " type " + std::to_string(types[p]));
        const Rect whole{0, 0, pic.width, pic.height};
        std::vector<std::pair<std::string, Rect>> rects;
        std::set<std::pair<int, size_t>> slotsTaken;
        // Each control's rectangle, its pull area if it has one, and each jump rectangle all join
        // one list for the bounds and overlap checks.
        for (const PanelControl& c : pic.controls) {
            rects.push_back({c.name, c.rect});
            if (c.pull)
                rects.push_back({c.name + " pull", *c.pull});
            EXPECT_FALSE(c.slotIndexes.empty()) << c.name;
            for (size_t s : c.slotIndexes) {
                // A (block, slot) pair may belong to one control only, across the whole picture.
                EXPECT_TRUE(slotsTaken.insert({c.block, s}).second) << c.name;
                if (c.block != kCdu) {
                    EXPECT_LT(s, blockSlots(familyOf(types[p]), c.block).size()) << c.name;
                }
            }
            // A switch holds two slots and a toggle holds four.
            if (c.kind == ControlKind::Switch) {
                EXPECT_EQ(c.slotIndexes.size(), 2u) << c.name;
            }
            if (c.kind == ControlKind::Toggle) {
                EXPECT_EQ(c.slotIndexes.size(), 4u) << c.name;
            }
        }
        for (const auto& j : pic.jumps)
            rects.push_back({"jump " + j.picture, j.rect});
        // Each rectangle must lie inside the picture. Every pair is compared once, with k starting
        // after i.
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(whole.contains(rects[i].second)) << rects[i].first;
            for (size_t k = i + 1; k < rects.size(); ++k)
                EXPECT_FALSE(rects[i].second.overlaps(rects[k].second))
                    << rects[i].first << " and " << rects[k].first;
        }
    }
}

// A picture shows its panel type as it is: no control the type lacks, and so no hotspot that
// would light "n/a" lines.
TEST(PanelLayout, EachTypesPictureHoldsOnlyItsOwnControls) {
    for (int type = 1; type <= 3; ++type)
        for (int block = 1; block <= 3; ++block) {
            const PanelPicture& pic = panelPicture(type, block);
            for (const PanelControl& c : pic.controls) {
                // An onlyType of 0 means the control shows on every type. Otherwise it must match
                // the picture's type, and every slot of the control must exist on that type.
                EXPECT_TRUE(!c.onlyType || c.onlyType == type) << pic.file << " " << c.name;
                for (size_t s : c.slotIndexes)
                    EXPECT_TRUE(blockSlots(familyOf(type), c.block)[s].onType(type))
                        << "type " << type << " " << pic.file << " " << c.name;
            }
        }
    // Types 1 and 2 draw different user pictures.
    EXPECT_NE(panelPicture(1, kUser).file, panelPicture(2, kUser).file);
}

TEST(PanelLayout, EveryButtonAndKnobSlotOfABlockHasAHotspot) {
    for (int type = 1; type <= 3; ++type)
        for (int block = 1; block <= 4; ++block) {
            // The radios block has no picture of its own; its hotspots sit on the user picture.
            const PanelPicture& pic = panelPicture(type, block == kRadios ? kUser : block);
            std::set<size_t> covered;
            // Only the controls of this block that show on this type count as coverage.
            for (const PanelControl& c : pic.controls)
                if (c.block == block && (!c.onlyType || c.onlyType == type))
                    covered.insert(c.slotIndexes.begin(), c.slotIndexes.end());
            const auto& defs = blockSlots(familyOf(type), block);
            for (size_t i = 0; i < defs.size(); ++i) {
                if (!defs[i].hidden() && defs[i].onType(type)) {
                    EXPECT_TRUE(covered.count(i))
                        << "type " << type << " " << defs[i].placeholder << " has no hotspot";
                }
            }
        }
}

TEST(PanelRules, MenuTitles) {
    EXPECT_EQ(hotspotTitle(kEfis, "FPV"), "EFIS FPV button");
    EXPECT_EQ(hotspotTitle(kUser, "6"), "USER 6 button");
    // Line titles drop "lb" and the block-and-mode prefix, turning "_" into spaces. The CDU keeps
    // "CDU2" and ends in "key" instead of "button".
    EXPECT_EQ(lineTitle(2, {kEfis, 0, "", "lbEFIS2_MINS_A_show"}), "EFIS MINS A show button");
    EXPECT_EQ(lineTitle(3, {kMcp, 0, "", "lbAFCU1_SPD_pull"}), "AFCU SPD pull button");
    EXPECT_EQ(lineTitle(3, {kRadios, 0, "", "lbARADIOS_COM1Select"}), "ARADIOS COM1Select button");
    EXPECT_EQ(lineTitle(2, {kCdu, 0, "", "lbCDU2_KEYA"}), "CDU2 KEYA key");
}

TEST(PanelRules, TestCommandIsTheStoredActionAndNothingForAnEmptySlot) {
    // A value is sent with its spaces turned to "_", but the "M:" macro stays as given.
    // Placeholder values, including "empty" with spaces around it and the blank string, send
    // nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"AP HDG inc", "AP_HDG_inc"},
        {"Do nothing", "Do_nothing"},
        {"M: MYMACRO: Gear Up", "M: MYMACRO: Gear Up"},
        {"FSX: AP_MASTER:0", "FSX:_AP_MASTER:0"},
        {"empty", std::nullopt},
        {" empty ", std::nullopt},
        {"n/a", std::nullopt},
        {"n/u", std::nullopt},
        {"unassgned", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, sent] : cases)
        EXPECT_EQ(testCommand(value), sent) << value;
}

TEST(PanelRules, SwitcherLock) {
    using A = std::array<std::string, 3>;
    struct Case {
        Family family;
        A values;
        LockSource source;
        int mode;
        bool locked;
    };
    // A lock needs a switcher action in its own position. On Airbus the second position takes "FCU
    // MODE toggle", so "MCP MODE toggle" does not lock there. A preset's "VRI MODE toggle" locks
    // in mode 1 but not in mode 2.
    const std::vector<Case> cases = {
        {Family::Boeing, {"EFIS MODE toggle", "x", "y"}, LockSource::ConfigLoad, 1, true},
        {Family::Boeing, {"a", "VRI MCP MODE toggle", "y"}, LockSource::ConfigLoad, 1, true},
        {Family::Boeing, {"a", "b", "USER MODE toggle"}, LockSource::ConfigLoad, 1, true},
        {Family::Boeing, {"a", "b", "c"}, LockSource::ConfigLoad, 1, false},
        {Family::Boeing, {"empty", "empty", "empty"}, LockSource::ConfigLoad, 1, false},
        // The Airbus panel's second switcher toggles the FCU.
        {Family::Airbus, {"a", "FCU MODE toggle", "c"}, LockSource::ConfigLoad, 1, true},
        {Family::Airbus, {"a", "MCP MODE toggle", "c"}, LockSource::ConfigLoad, 1, false},
        {Family::Airbus, {"a", "b", "USER MODE toggle"}, LockSource::ConfigLoad, 1, true},
        // Presets applied to mode 1 carry the older names.
        {Family::Boeing, {"a", "VRI MODE toggle", "c"}, LockSource::Preset, 1, true},
        {Family::Boeing, {"a", "VRI MODE toggle", "c"}, LockSource::Preset, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(switchersLocked(c.family, c.values, c.source, c.mode), c.locked)
            << c.values[0] << "|" << c.values[1] << "|" << c.values[2];
}

TEST(PanelRules, PicturesOfHotspotsAndTheirLines) {
    const PanelPicture& efis = panelPicture(2, kEfis);
    auto control = [](const PanelPicture& p, const std::string& name) -> const PanelControl& {
        for (const PanelControl& c : p.controls)
            if (c.name == name)
                return c;
        throw std::runtime_error("no " + name);
    };
    // slotIndexes[2] of the CTR knob is its fast plus step, whose picture is
    // "eknob_A_plusfast.png".
    const PanelControl& ctr = control(efis, "CTR");
    EXPECT_EQ(hotspotPictures(2, ctr).hover, "eknob_hover.png");
    EXPECT_EQ(linePicture(2, ctr, ctr.slotIndexes[2], "lbEFIS1_CTR_A_plusfast"),
              "eknob_A_plusfast.png");
    const PanelControl& sw = control(efis, "VOR1 ADF1");
    EXPECT_EQ(hotspotPictures(2, sw).normal, "switch_inactive.png");
    // The two slots of a switch show its up and down pictures. The first three slots of a toggle
    // show left, off and right.
    EXPECT_EQ(linePicture(2, sw, sw.slotIndexes[0], "lbEFIS1_VOR1"), "switch_up.png");
    EXPECT_EQ(linePicture(2, sw, sw.slotIndexes[1], "lbEFIS1_ADF1"), "switch_down.png");
    const PanelPicture& aefis = panelPicture(3, kEfis);
    const PanelControl& toggle = control(aefis, "ADF1/VOR1");
    EXPECT_EQ(linePicture(3, toggle, toggle.slotIndexes[0], ""), "toggle_left.png");
    EXPECT_EQ(linePicture(3, toggle, toggle.slotIndexes[1], ""), "toggle_off.png");
    EXPECT_EQ(linePicture(3, toggle, toggle.slotIndexes[2], ""), "toggle_right.png");
    // Button hover and normal pictures depend on the button's size class, S, L or plain.
    EXPECT_EQ(hotspotPictures(3, control(aefis, "InHg")).normal, "btnS_inactive.png");
    EXPECT_EQ(hotspotPictures(3, control(aefis, "FD")).hover, "btnL_hover.png");
    EXPECT_EQ(hotspotPictures(2, control(efis, "FPV")).hover, "btn_hover.png");
}

TEST(PanelRules, OnlyTheModuleTheSimulatorRunsIsItsOwn) {
    ModuleSelection s;
    // A default selection is not the simulator's module.
    EXPECT_FALSE(isSimulatorModule(s));
    s.moduleName = "Boeing 737-800";
    s.selectedText = "  Boeing 737-800";
    // The selected text alone is not enough. The selection counts only while matchedText equals
    // selectedText, and stops counting once matchedText names another module.
    EXPECT_FALSE(isSimulatorModule(s)); // not matched yet
    s.matchedText = "  Boeing 737-800";
    EXPECT_TRUE(isSimulatorModule(s));
    s.matchedText = "  Airbus A320neo";
    EXPECT_FALSE(isSimulatorModule(s));
}
