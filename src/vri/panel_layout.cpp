/*
 * Describes every panel block on screen for the three panel types and the CDU: a picture holding
 * the pixel rectangle of each control and the slot indexes it stands for, and the line groups that
 * list a block's slots with captions and component names. Builder turns placeholders and knob
 * names into slot indexes through blockSlots, so each layout depends on those placeholders being
 * spelled exactly as the slot tables hold them. groupSpecs gives each block's groups as
 * placeholders or "knob:NAME" entries, and lineGroups resolves them into SlotLines. Pictures are
 * built once, on the first call to panelPicture or cduPicture, and are read-only afterwards.
 */
#include "vri/panel_layout.h"

#include <array>
#include <stdexcept>

namespace mervo::vri {
namespace {

// All pictures of the three panel types share this 620 by 230 canvas; only the CDU picture has a
// size of its own (300 by 400).
constexpr int kWidth = 620, kHeight = 230;
constexpr int kBtnW = 40, kBtnH = 24; // Boeing button, radio selector
constexpr int kKnob = 52;             // every knob
constexpr int kSwitchW = 22, kSwitchH = 44;
constexpr int kLargeW = 44, kLargeH = 26; // Airbus buttons
constexpr int kSmallW = 30, kSmallH = 18;
constexpr int kToggleW = 44, kToggleH = 22;
// Top of the row of jump rectangles that switch to another block's picture: 192 plus their height
// of 30 ends at 222, inside the 230 canvas.
constexpr int kJumpY = 192;

// Matches the placeholder exactly, padding spaces included (Airbus placeholders such as "{LOC
// .}"). Throws logic_error when no slot matches, so a misspelt placeholder fails while the static
// pictures are first built rather than at a click.
size_t slotOf(Family f, int block, std::string_view placeholder) {
    const auto& defs = blockSlots(f, block);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].placeholder == placeholder)
            return i;
    throw std::logic_error("no slot " + std::string(placeholder));
}

// Unlike slotOf this never throws: a knob the block does not have yields an empty list, and the
// control then stands for no slot. Indexes keep blockSlots order.
std::vector<size_t> knobSlotsOf(Family f, int block, std::string_view knob) {
    std::vector<size_t> r;
    const auto& defs = blockSlots(f, block);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].knob == knob)
            r.push_back(i);
    return r;
}

// Appends controls to the referenced picture, looking slots up in family `f`. Each helper fills in
// the kind, block, rectangle, slot indexes and caption, then returns the stored control so that
// the caller can still set onlyType, large or pull.
struct Builder {
    PanelPicture& p;
    Family f;

    // The reference points into p.controls and lasts only until the next push_back, which may
    // reallocate; callers use it at once.
    PanelControl& add(PanelControl c) {
        p.controls.push_back(std::move(c));
        return p.controls.back();
    }
    // An empty caption falls back to the name; `kind` lets one builder serve other one-slot
    // controls.
    PanelControl& button(int block, std::string name, std::string_view ph, int x, int y,
                         std::string caption = {}, ControlKind kind = ControlKind::Button) {
        PanelControl c;
        c.name = std::move(name);
        c.kind = kind;
        c.block = block;
        c.rect = {x, y, kBtnW, kBtnH};
        c.slotIndexes = {slotOf(f, block, ph)};
        c.caption = caption.empty() ? c.name : std::move(caption);
        return add(std::move(c));
    }
    // Builds a plain button first, then replaces its 40 by 24 size with the Airbus large (44 by
    // 26) or small (30 by 18) size.
    PanelControl& airbusButton(int block, std::string name, std::string_view ph, int x, int y,
                               bool large, std::string caption = {}) {
        PanelControl& c = button(block, std::move(name), ph, x, y, std::move(caption));
        c.large = large;
        c.rect.w = large ? kLargeW : kSmallW;
        c.rect.h = large ? kLargeH : kSmallH;
        return c;
    }
    // A knob has one slot for each of its placeholders, found by knob name; `letter` is stored as
    // passed, 0 when not given.
    PanelControl& knob(int block, const std::string& name, int x, int y, char letter = 0,
                       std::string caption = {}) {
        PanelControl c;
        c.name = name;
        c.kind = ControlKind::Knob;
        c.block = block;
        c.rect = {x, y, kKnob, kKnob};
        c.slotIndexes = knobSlotsOf(f, block, name);
        c.letter = letter;
        c.caption = caption.empty() ? name : std::move(caption);
        return add(std::move(c));
    }
    // Keeps the up slot first and the down slot second, so the position in slotIndexes tells which
    // way the switch stands.
    PanelControl& switch2(int block, std::string name, std::string_view up, std::string_view down,
                          int x, int y, std::string caption) {
        PanelControl c;
        c.name = std::move(name);
        c.kind = ControlKind::Switch;
        c.block = block;
        c.rect = {x, y, kSwitchW, kSwitchH};
        c.slotIndexes = {slotOf(f, block, up), slotOf(f, block, down)};
        c.caption = std::move(caption);
        return add(std::move(c));
    }
    // Four slots in the order ADFn ".", ADFn ":", VORn ".", VORn ":"; for n = 1 these are {ADF1.},
    // {ADF1:}, {VOR1.}, {VOR1:}.
    PanelControl& toggle(int n, int x, int y) {
        const std::string d = std::to_string(n);
        PanelControl c;
        c.name = "ADF" + d + "/VOR" + d;
        c.kind = ControlKind::Toggle;
        c.block = kEfis;
        c.rect = {x, y, kToggleW, kToggleH};
        for (const char* k : {"ADF", "VOR"})
            for (const char* pos : {".", ":"})
                c.slotIndexes.push_back(slotOf(f, kEfis, "{" + std::string(k) + d + pos + "}"));
        c.caption = c.name;
        return add(std::move(c));
    }
    // A radio group's selector: every slot of the group lights up with it.
    PanelControl& radio(std::string name, std::vector<std::string_view> phs, int x, int y) {
        PanelControl c;
        c.name = std::move(name);
        c.kind = ControlKind::Radio;
        c.block = kRadios;
        c.rect = {x, y, kBtnW, kBtnH};
        for (auto ph : phs)
            c.slotIndexes.push_back(slotOf(f, kRadios, ph));
        c.caption = c.name;
        return add(std::move(c));
    }
    // Selectors stand 54 px apart from x 20. The knobs sit 14 px higher so that their centres line
    // up with the selectors': y - 14 + 52/2 = y + 12 = y + 24/2.
    void radios(int y, int type) {
        radio("COM", {"{COMsel1}", "{COMsel2}", "{COMswp1}", "{COMswp2}", "{COMmode}"}, 20, y);
        radio("NAV", {"{NAVsel1}", "{NAVsel2}", "{NAVswp1}", "{NAVswp2}", "{NAVmode}"}, 74, y);
        radio("ADF", {"{ADFsel1}", "{ADFsel2}", "{ADFmode}"}, 128, y);
        radio("DME", {"{DMEsel1}", "{DMEsel2}", "{DMEmode}"}, 182, y);
        radio("XPND", {"{XPNDsel1}", "{XPNDsel2}", "{XPNDmode}"}, 236, y);
        // The original MCP has its CRS knob on the MCP block instead.
        if (type != 1)
            knob(kRadios, "DME", 330, y - 14, 0, "DME/CRS");
        knob(kRadios, "FRE", 410, y - 14);
    }
    // A 70 by 30 area on the jump row, holding the block it leads to and the picture name shown
    // there.
    void jump(int block, std::string picture, int x) {
        p.jumps.push_back({block, std::move(picture), {x, kJumpY, 70, 30}});
    }
};

// Types 1 and 2 share this EFIS layout: panelPicture builds it once for each of them.
PanelPicture boeingEfis() {
    PanelPicture p{kEfis, "panel_efis.png", kWidth, kHeight, {}, {}};
    Builder b{p, Family::Boeing};
    b.knob(kEfis, "MINS", 30, 40);
    b.knob(kEfis, "BARO", 110, 40);
    b.knob(kEfis, "CTR", 430, 40, 'e');
    b.knob(kEfis, "TFC", 510, 40, 'e');
    b.switch2(kEfis, "VOR1 ADF1", "{VOR1}", "{ADF1}", 225, 44, "VOR/ADF 1");
    b.switch2(kEfis, "VOR2 ADF2", "{VOR2}", "{ADF2}", 355, 44, "VOR/ADF 2");
    // Nine buttons 62 px apart: the last one (TERR) starts at 30 + 8 * 62 = 526 and ends at 566.
    int x = 30;
    for (const char* k : {"FPV", "MTR", "WX", "STA", "WPT", "ARPT", "DATA", "POS", "TERR"}) {
        b.button(kEfis, k, "{" + std::string(k) + "}", x, 130);
        x += 62;
    }
    b.jump(kMcp, "efis_mcp", 460);
    b.jump(kUser, "user", 540);
    return p;
}

PanelPicture boeingMcp(int type) {
    // Only the picture file depends on the type; apart from the CRS knob and one caption, the
    // controls are the same.
    PanelPicture p{kMcp, type == 1 ? "panel_mcp1.png" : "panel_mcp2.png", kWidth, kHeight, {}, {}};
    Builder b{p, Family::Boeing};
    if (type == 1)
        b.knob(kMcp, "CRS", 20, 30).onlyType = 1;
    b.knob(kMcp, "SPD", 100, 30);
    b.knob(kMcp, "HDG", 250, 30);
    b.knob(kMcp, "ALT", 400, 30);
    b.knob(kMcp, "VVS", 480, 30, 0, "V/S");
    // Each row holds control name, placeholder and caption; on type 2 the HDGSEL caption is
    // shortened to "SEL".
    const std::array<std::array<const char*, 3>, 18> buttons = {{
        {"N1", "{N1}", "N1"},
        {"SPD", "{SPD}", "SPD"},
        {"FLCH", "{FLCH}", "FLCH"},
        {"HDGSEL", "{HDGSEL}", type == 2 ? "SEL" : "HDG SEL"},
        {"HDGHLD", "{HDGHLD}", "HOLD"},
        {"ALTHLD", "{ALTHLD}", "ALT H"},
        {"VSFPA", "{VSFPA}", "V/S"},
        {"VNAV", "{VNAV}", "VNAV"},
        {"LNAV", "{LNAV}", "LNAV"},
        {"CMDA", "{CMDA}", "CMD A"},
        {"CMDB", "{CMDB}", "CMD B"},
        {"CMDC", "{CMDC}", "CMD C"},
        {"CWSA", "{CWSA}", "CWS A"},
        {"CWSB", "{CWSB}", "CWS B"},
        {"LOC", "{LOC}", "LOC"},
        {"APP", "{APP}", "APP"},
        {"TOGA", "{TOGA}", "TOGA 1"},
        {"TOGN", "{TOGN}", "TOGA 2"},
    }};
    // Two rows of nine: i 0 to 8 at y 110, i 9 to 17 at y 150, with column i % 9 at 20 + column *
    // 52; for example CMDB (i = 10) lands at x 72, y 150.
    for (size_t i = 0; i < buttons.size(); ++i)
        b.button(kMcp, buttons[i][0], buttons[i][1], 20 + int(i % 9) * 52, i < 9 ? 110 : 150,
                 buttons[i][2]);
    b.switch2(kMcp, "A/T", "{ATON}", "{ATOFF}", 500, 100, "A/T");
    b.switch2(kMcp, "F/D", "{FDON}", "{FDOFF}", 540, 100, "F/D");
    b.switch2(kMcp, "MASTER", "{MSTON}", "{MSTOFF}", 580, 100, "MST");
    b.jump(kEfis, "efis", 460);
    b.jump(kUser, "user", 540);
    return p;
}

// The original MCP (type 1) has neither the lamp button nor the DME/CRS knob: its USER block
// has a picture of its own.
PanelPicture boeingUser(int type) {
    // Type 1 takes its own picture, because the lamp button and the DME/CRS knob below are left
    // out on it.
    PanelPicture p{kUser, type == 1 ? "panel_user1.png" : "panel_user.png", kWidth, kHeight, {},
                   {}};
    Builder b{p, Family::Boeing};
    // Buttons 52 px apart, with an extra gap of 20 from button 6 on, which sets the mode switchers
    // 6 to 8 apart; button 6 lands at 20 + 5 * 52 + 20 = 300.
    for (int i = 1; i <= 8; ++i)
        b.button(kUser, std::to_string(i), "{" + std::to_string(i) + "}",
                 20 + (i - 1) * 52 + (i > 5 ? 20 : 0), 30);
    if (type != 1)
        b.button(kUser, "LAMP", "{LAMP.}", 500, 30);
    // Passing the type lets radios() leave out the DME/CRS knob on type 1.
    b.radios(120, type);
    b.jump(kEfis, "efis", 460);
    b.jump(kMcp, "user_mcp", 540);
    return p;
}

PanelPicture airbusEfis() {
    PanelPicture p{kEfis, "panel_efis.png", kWidth, kHeight, {}, {}};
    Builder b{p, Family::Airbus};
    b.knob(kEfis, "BARO", 30, 40);
    b.airbusButton(kEfis, "InHg", "{InHg.}", 20, 110, false);
    b.airbusButton(kEfis, "hPa", "{hPa .}", 62, 110, false);
    b.airbusButton(kEfis, "FD", "{FD  .}", 120, 40, true);
    b.airbusButton(kEfis, "ILS", "{ILS .}", 176, 40, true, "LS");
    int x = 120;
    for (const char* k : {"CSTR", "WPT", "VORD", "NDB", "ARPT"}) {
        std::string ph = k;
        // Pads the key to four characters to form the Airbus placeholder: "WPT" becomes "{WPT .}",
        // while "CSTR" stays "{CSTR.}".
        ph.resize(4, ' ');
        b.airbusButton(kEfis, k, "{" + ph + ".}", x, 130, true,
                       k == std::string("VORD") ? "VOR.D" : k);
        x += 56;
    }
    // Both ND knobs carry a letter, the same way the Boeing CTR and TFC knobs carry 'e'.
    b.knob(kEfis, "NDM", 420, 40, 'm', "ND MODE");
    b.knob(kEfis, "NDR", 510, 40, 'r', "ND RANGE");
    b.toggle(1, 420, 130);
    b.toggle(2, 510, 130);
    b.jump(kMcp, "afcu", 460);
    b.jump(kUser, "auser", 540);
    return p;
}

PanelPicture airbusFcu() {
    PanelPicture p{kMcp, "panel_fcu.png", kWidth, kHeight, {}, {}};
    Builder b{p, Family::Airbus};
    const std::array<std::pair<const char*, int>, 4> knobs = {
        {{"SPD", 30}, {"HDG", 150}, {"ALT", 330}, {"VVS", 450}}};
    for (auto [k, x] : knobs) {
        // Places a small pull button centred under each knob: for SPD at x 30 it gets x 30 + (52 -
        // 30) / 2 = 41, y 30 + 52 + 6 = 88, with size 30 by 18.
        PanelControl& c = b.knob(kMcp, k, x, 30, 0, k == std::string("VVS") ? "V/S" : k);
        c.pull = Rect{x + (kKnob - kSmallW) / 2, 30 + kKnob + 6, kSmallW, kSmallH};
    }
    const std::array<std::array<const char*, 3>, 9> buttons = {{
        {"MACH", "{MACH.}", "SPD/MACH"},
        {"LOC", "{LOC .}", "LOC"},
        {"TRK", "{TRK .}", "HDG/TRK"},
        {"AP1", "{AP1 .}", "AP1"},
        {"AP2", "{AP2 .}", "AP2"},
        {"ATHR", "{ATHR.}", "A/THR"},
        {"EXPD", "{EXPD.}", "EXPED"},
        {"MTR", "{MTR .}", "METRIC"},
        {"APPR", "{APPR.}", "APPR"},
    }};
    // One row of nine large buttons 48 px apart; at 44 px wide they leave 4 px gaps, and the last
    // one starts at x 404.
    for (size_t i = 0; i < buttons.size(); ++i)
        b.airbusButton(kMcp, buttons[i][0], buttons[i][1], 20 + int(i) * 48, 145, true,
                       buttons[i][2]);
    b.jump(kEfis, "aefis", 460);
    b.jump(kUser, "auser", 540);
    return p;
}

PanelPicture airbusUser() {
    PanelPicture p{kUser, "panel_user.png", kWidth, kHeight, {}, {}};
    Builder b{p, Family::Airbus};
    // Two rows: large BTN buttons at y 20, with an extra 16 px from BTN4 on that sets the mode
    // switchers BTN1 to BTN3 apart, and small USR buttons at y 66, 40 px apart.
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        b.airbusButton(kUser, "BTN" + n, "{BTN" + n + ".}", 20 + (i - 1) * 52 + (i > 3 ? 16 : 0),
                       20, true, "BTN " + n);
        b.airbusButton(kUser, "USR" + n, "{USR" + n + ".}", 20 + (i - 1) * 40, 66, false, n);
    }
    b.airbusButton(kUser, "LAMP", "{LAMP.}", 530, 20, true);
    // Type 3 keeps the DME/CRS knob in the radio row.
    b.radios(130, 3);
    b.jump(kEfis, "aefis", 460);
    b.jump(kMcp, "afcu", 540);
    return p;
}

PanelPicture cdu() {
    PanelPicture p{kCdu, "cdu.png", 300, 400, {}, {}};
    // Each key's single slot comes from looking its name up in cduKeyIndex; the control's kind is
    // left at its default.
    auto key = [&](const std::string& name, std::string caption, int x, int y, int w, int h) {
        PanelControl c;
        c.name = name;
        c.block = kCdu;
        c.rect = {x, y, w, h};
        c.slotIndexes = {*cduKeyIndex(name)};
        c.caption = std::move(caption);
        p.controls.push_back(std::move(c));
    };
    // Line select keys: six each side, 22 px apart from y 30, the left column at x 8 and the right
    // one at x 266.
    for (int i = 1; i <= 6; ++i) {
        key("LSKL" + std::to_string(i), "", 8, 30 + (i - 1) * 22, 26, 16);
        key("LSKR" + std::to_string(i), "", 266, 30 + (i - 1) * 22, 26, 16);
    }
    // Rows 1 and 2 hold six function keys, rows 3 and 4 two. The name is "FUN" plus row and
    // column, so row 3 column 2 gives "FUN32" at x 58, y 235.
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= (row <= 2 ? 6 : 2); ++col) {
            const std::string n = std::to_string(row) + std::to_string(col);
            key("FUN" + n, n, 12 + (col - 1) * 46, 185 + (row - 1) * 25, 40, 20);
        }
    const std::array<std::pair<const char*, const char*>, 12> numbers = {{{"KEY1", "1"},
                                                                          {"KEY2", "2"},
                                                                          {"KEY3", "3"},
                                                                          {"KEY4", "4"},
                                                                          {"KEY5", "5"},
                                                                          {"KEY6", "6"},
                                                                          {"KEY7", "7"},
                                                                          {"KEY8", "8"},
                                                                          {"KEY9", "9"},
                                                                          {"KEY.", "."},
                                                                          {"KEY0", "0"},
                                                                          {"KEY+", "+/-"}}};
    // A three-column pad with column i % 3 and row i / 3; KEY0 (i = 10) lands at x 46, y 368.
    for (size_t i = 0; i < numbers.size(); ++i)
        key(numbers[i].first, numbers[i].second, 12 + int(i % 3) * 34, 290 + int(i / 3) * 26, 30,
            22);
    // The letters A to Z are followed by SP, DEL, / and CLR: thirty keys in five columns from x
    // 120, y 235, so KEYZ (i = 25) lands at x 120, y 365.
    std::vector<std::pair<std::string, std::string>> letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters.push_back({std::string("KEY") + c, std::string(1, c)});
    for (auto [k, c] : std::array<std::pair<const char*, const char*>, 4>{
             {{"KEYSP", "SP"}, {"KEYDEL", "DEL"}, {"KEYSL", "/"}, {"KEYCLR", "CLR"}}})
        letters.push_back({k, c});
    for (size_t i = 0; i < letters.size(); ++i)
        key(letters[i].first, letters[i].second, 120 + int(i % 5) * 34, 235 + int(i / 5) * 26, 30,
            22);
    return p;
}

// The component name's control part: letters and digits of the label, ":" read as "off".
std::string lineId(const SlotDef& d) {
    // A knob slot whose placeholder is "{<knob> <tail>}" is named after the tail's position in
    // kKnobPlaceholderTails, e.g. the first tail on BARO gives "BARO_A_show". A knob slot matching
    // no tail falls through to the label rule.
    if (d.isKnob()) {
        static const std::array<const char*, 7> parts = {
            "A_show", "A_plus", "A_plusfast", "A_minus", "A_minusfast", "press", "pull"};
        for (size_t i = 0; i < kKnobPlaceholderTails.size(); ++i)
            if (d.placeholder == "{" + d.knob + " " + std::string(kKnobPlaceholderTails[i]) + "}")
                return d.knob + "_" + parts[i];
    }
    // Drops every other character, so a label "V/S" gives "VS" and "ADF1:" gives "ADF1off".
    std::string id;
    for (char c : d.label) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            id += c;
        else if (c == ':')
            id += "off";
    }
    return id;
}

// Same tail matching as lineId, but yields the row caption; the result is empty when no tail
// matches.
const char* knobRowCaption(const SlotDef& d) {
    static const std::array<const char*, 7> rows = {
        "Show:", "+ :", "++ :", "- :", "-- :", "Press:", "Pull:"};
    for (size_t i = 0; i < kKnobPlaceholderTails.size(); ++i)
        if (d.placeholder == "{" + d.knob + " " + std::string(kKnobPlaceholderTails[i]) + "}")
            return rows[i];
    return "";
}

// Each line is either a placeholder, resolved by slotOf, or "knob:NAME", which lineGroups expands
// into every slot of that knob with its own row captions.
struct GroupSpec {
    std::string caption;
    std::vector<std::pair<std::string, std::string>> lines; // placeholder or "knob:NAME", caption
};

// All types share the radio groups. Types 1 and 2 share the Boeing groups, which differ only in
// the HDGSEL caption; type 3 has its own Airbus lists.
std::vector<GroupSpec> groupSpecs(int type, int block) {
    auto knobGroup = [](std::string caption, std::string knob) {
        return GroupSpec{std::move(caption), {{"knob:" + knob, ""}}};
    };
    auto buttons = [](std::string caption,
                      std::initializer_list<std::pair<const char*, const char*>> l) {
        GroupSpec g{std::move(caption), {}};
        for (auto [ph, cap] : l)
            g.lines.push_back({ph, cap});
        return g;
    };
    const bool airbus = type == 3;
    if (block == kRadios) {
        std::vector<GroupSpec> r;
        for (const char* g : {"COM", "NAV"}) {
            const std::string n = g;
            r.push_back({" " + n + "s ",
                         {{"{" + n + "sel1}", "Select 1:"},
                          {"{" + n + "sel2}", "Select 2:"},
                          {"{" + n + "swp1}", "Swap 1:"},
                          {"{" + n + "swp2}", "Swap 2:"},
                          {"{" + n + "mode}", "Mode:"}}});
        }
        for (const char* g : {"ADF", "DME"}) {
            const std::string n = g;
            r.push_back({" " + n + "s ",
                         {{"{" + n + "sel1}", "Select 1:"},
                          {"{" + n + "sel2}", "Select 2:"},
                          {"{" + n + "mode}", "Mode:"}}});
        }
        // The transponder's second select slot is captioned as its swap.
        r.push_back(
            buttons(" Transponder ",
                    {{"{XPNDsel1}", "Select:"}, {"{XPNDsel2}", "Swap:"}, {"{XPNDmode}", "Mode:"}}));
        // The DME/CRS knob group is listed for every type, including type 1, whose picture leaves
        // the knob out.
        r.push_back(knobGroup("DME/CRS knob ", "DME"));
        r.push_back(knobGroup(" FRE knob ", "FRE"));
        return r;
    }
    if (!airbus) {
        switch (block) {
        case kEfis:
            return {knobGroup(" MINS knob ", "MINS"), knobGroup(" BARO knob ", "BARO"),
                    knobGroup(" CTR knob ", "CTR"), knobGroup(" TFC knob ", "TFC"),
                    buttons(" Buttons and Switches ", {{"{FPV}", "FPV:"},
                                                       {"{MTR}", "MTR:"},
                                                       {"{WX}", "WX:"},
                                                       {"{STA}", "STA:"},
                                                       {"{WPT}", "WPT:"},
                                                       {"{ARPT}", "APRT:"},
                                                       {"{DATA}", "DATA:"},
                                                       {"{POS}", "POS:"},
                                                       {"{TERR}", "TERR:"},
                                                       {"{VOR1}", "VOR1:"},
                                                       {"{ADF1}", "ADF1:"},
                                                       {"{VOR2}", "VOR2:"},
                                                       {"{ADF2}", "ADF2:"}})};
        case kMcp:
            return {buttons(" Buttons ", {{"{TOGA}", "TOGA 1:"},
                                          {"{TOGN}", "TOGA 2:"},
                                          {"{N1}", "N1:"},
                                          {"{SPD}", "SPD:"},
                                          {"{FLCH}", "FLCH:"},
                                          {"{HDGSEL}", type == 2 ? "SEL:" : "HDGSEL:"},
                                          {"{HDGHLD}", "HDGHLD:"},
                                          {"{ALTHLD}", "ALTHLD:"},
                                          {"{VSFPA}", "V/S FPA:"},
                                          {"{VNAV}", "VNAV:"},
                                          {"{LNAV}", "LNAV:"},
                                          {"{CMDA}", "CMDA:"},
                                          {"{CMDB}", "CMDB:"},
                                          {"{CMDC}", "CMDC:"},
                                          {"{LOC}", "LOC:"},
                                          {"{CWSA}", "CWSA:"},
                                          {"{CWSB}", "CWSB:"},
                                          {"{APP}", "APP:"}}),
                    buttons(" Switches ", {{"{ATON}", "A/T ON:"},
                                           {"{ATOFF}", "A/T OFF:"},
                                           {"{FDON}", "F/D ON:"},
                                           {"{FDOFF}", "F/D OFF:"},
                                           {"{MSTON}", "MST ON:"},
                                           {"{MSTOFF}", "MST OFF:"}}),
                    knobGroup(" CRS knob ", "CRS"),
                    knobGroup(" SPD knob ", "SPD"),
                    knobGroup(" HDG knob ", "HDG"),
                    knobGroup(" ALT knob ", "ALT"),
                    knobGroup(" V/S knob ", "VVS")};
        // Any Boeing block other than EFIS and MCP gets the USER groups; buttons 6 to 8 form the
        // mode switcher group, matching the gap in boeingUser.
        default:
            return {
                buttons(
                    " User buttons ",
                    {{"{1}", "1:"}, {"{2}", "2:"}, {"{3}", "3:"}, {"{4}", "4:"}, {"{5}", "5:"}}),
                buttons(" Mode switchers ", {{"{6}", "6:"}, {"{7}", "7:"}, {"{8}", "8:"}}),
                buttons(" Lamp ", {{"{LAMP.}", "Lamp:"}})};
        }
    }
    switch (block) {
    case kEfis:
        return {buttons(" Buttons ", {{"{InHg.}", "InHg:"},
                                      {"{hPa .}", "hPa:"},
                                      {"{FD  .}", "FD:"},
                                      {"{ILS .}", "ILS:"},
                                      {"{CSTR.}", "CSTR:"},
                                      {"{WPT .}", "WPT:"},
                                      {"{VORD.}", "VORD:"},
                                      {"{NDB .}", "NDB:"},
                                      {"{ARPT.}", "ARPT:"}}),
                buttons("VOR/ADF Switches", {{"{ADF1.}", "ADF1:"},
                                             {"{ADF1:}", "ADF1 off:"},
                                             {"{VOR1.}", "VOR1:"},
                                             {"{VOR1:}", "VOR1 off:"},
                                             {"{ADF2.}", "ADF2:"},
                                             {"{ADF2:}", "ADF2 off:"},
                                             {"{VOR2.}", "VOR2:"},
                                             {"{VOR2:}", "VOR2 off:"}}),
                knobGroup(" BARO knob ", "BARO"), knobGroup(" ND Mode knob ", "NDM"),
                knobGroup("ND Range knob ", "NDR")};
    case kMcp:
        return {buttons(" Buttons ", {{"{MACH.}", "SPD/MACH:"},
                                      {"{TRK .}", "HDG/FPA:"},
                                      {"{LOC .}", "LOC:"},
                                      {"{AP1 .}", "AP1:"},
                                      {"{AP2 .}", "AP2:"},
                                      {"{ATHR.}", "ATHR:"},
                                      {"{EXPD.}", "EXPED:"},
                                      {"{MTR .}", "METRIC:"},
                                      {"{APPR.}", "APPR:"}}),
                knobGroup(" SPD knob ", "SPD"), knobGroup(" HDG knob ", "HDG"),
                knobGroup(" ALT knob ", "ALT"), knobGroup(" V/S knob ", "VVS")};
    // The Airbus USER block splits into BTN1 to BTN3 as mode switchers, BTN4 to BTN8 as centre
    // buttons, USR1 to USR8 and the lamp.
    default: {
        GroupSpec centre{" Centre User buttons ", {}}, right{" Top Right User buttons ", {}};
        for (int i = 4; i <= 8; ++i)
            centre.lines.push_back(
                {"{BTN" + std::to_string(i) + ".}", "BTN " + std::to_string(i) + ":"});
        for (int i = 1; i <= 8; ++i)
            right.lines.push_back(
                {"{USR" + std::to_string(i) + ".}", "USR " + std::to_string(i) + ":"});
        return {buttons(" Mode switchers ",
                        {{"{BTN1.}", "BTN 1:"}, {"{BTN2.}", "BTN 2:"}, {"{BTN3.}", "BTN 3:"}}),
                centre, right, buttons(" Lamp ", {{"{LAMP.}", "LAMP:"}})};
    }
    }
}

// Sorts the CDU keys into five groups by name, starting from index 1 so that keys[0] is never
// listed. Component names are "lbCDU2_" plus the key, with no mode part.
std::vector<LineGroup> cduGroups() {
    const auto& keys = cduKeys();
    auto line = [&](const std::string& key, std::string caption) {
        return SlotLine{kCdu, *cduKeyIndex(key), std::move(caption), "lbCDU2_" + key};
    };
    std::vector<LineGroup> r(5);
    r[0].caption = "LSK Left";
    r[1].caption = "LSK Right";
    r[2].caption = "Functions (row/column)";
    r[3].caption = "Letters";
    r[4].caption = "Numbers/Specials";
    for (size_t i = 1; i < keys.size(); ++i) {
        const std::string& k = keys[i];
        if (k.starts_with("LSKL"))
            r[0].lines.push_back(line(k, "L" + k.substr(4) + ":"));
        else if (k.starts_with("LSKR"))
            r[1].lines.push_back(line(k, "R" + k.substr(4) + ":"));
        else if (k.starts_with("FUN"))
            r[2].lines.push_back(line(k, k.substr(3) + ":"));
        else if (k.size() == 4 && k[3] >= 'A' && k[3] <= 'Z')
            r[3].lines.push_back(line(k, k.substr(3) + ":"));
        else {
            static const std::array<std::pair<const char*, const char*>, 6> specials = {
                {{"KEY.", "PT:"},
                 {"KEY+", "+/-:"},
                 {"KEYSP", "SP:"},
                 {"KEYDEL", "DEL:"},
                 {"KEYSL", "SL:"},
                 {"KEYCLR", "CLR:"}}};
            // The default caption strips "KEY", so "KEY7" gives "7:"; the six special keys replace
            // it with their own caption.
            std::string caption = k.substr(3) + ":";
            for (auto [key, cap] : specials)
                if (k == key)
                    caption = cap;
            r[4].lines.push_back(line(k, caption));
        }
    }
    return r;
}

} // namespace

// Type 3 prefixes "A" and renames MCP to FCU: type 3 block 1 gives "AEFIS", type 3 radios
// "ARADIOS". CDU gives "CDU2" on any type; any other block outside 1 to 4 gives an empty string.
std::string blockWord(int type, int block) {
    static const std::array<const char*, 4> words = {"EFIS", "MCP", "USER", "RADIOS"};
    if (block == kCdu)
        return "CDU2";
    if (block < 1 || block > 4)
        return {};
    return (type == 3 ? "A" : "") +
           std::string(type == 3 && block == kMcp ? "FCU" : words[size_t(block - 1)]);
}

const PanelPicture& panelPicture(int type, int block) {
    // Rows are types 1 to 3 and columns blocks 1 to 3. The radios have no picture of their own,
    // since their controls sit on the USER pictures.
    static const std::array<std::array<PanelPicture, 3>, 3> pictures = {{
        {boeingEfis(), boeingMcp(1), boeingUser(1)},
        {boeingEfis(), boeingMcp(2), boeingUser(2)},
        {airbusEfis(), airbusFcu(), airbusUser()},
    }};
    // Anything outside types 1 to 3 or blocks 1 to 3 throws out_of_range, including the radio
    // block and the CDU, whose picture comes from cduPicture.
    if (!isPanelType(type) || block < 1 || block > 3)
        throw std::out_of_range("no panel picture");
    return pictures[size_t(type - 1)][size_t(block - 1)];
}

const PanelPicture& cduPicture() {
    static const PanelPicture p = cdu();
    return p;
}

std::vector<LineGroup> lineGroups(int type, int block, int mode) {
    if (block == kCdu)
        return cduGroups();
    const Family f = familyOf(type);
    const auto& defs = blockSlots(f, block);
    // The mode is part of the prefix for every block but the radios: type 2 MCP mode 3 gives
    // "lbMCP3_", while type 3 radios give "lbARADIOS_". The mode is not range-checked here.
    const std::string prefix =
        "lb" + blockWord(type, block) + (block == kRadios ? "" : std::to_string(mode)) + "_";
    std::vector<LineGroup> groups;
    for (const GroupSpec& spec : groupSpecs(type, block)) {
        LineGroup g{spec.caption, {}};
        for (const auto& [what, caption] : spec.lines) {
            // Knob lines follow blockSlots order and take their captions from knobRowCaption, so
            // the spec's caption for such a line goes unused.
            if (what.starts_with("knob:")) {
                const std::string knob = what.substr(5);
                for (size_t i = 0; i < defs.size(); ++i)
                    if (defs[i].knob == knob)
                        g.lines.push_back(
                            {block, i, knobRowCaption(defs[i]), prefix + lineId(defs[i])});
            } else {
                // Throws logic_error through slotOf when a listed placeholder is missing from the
                // family's slots.
                const size_t i = slotOf(f, block, what);
                g.lines.push_back({block, i, caption, prefix + lineId(defs[i])});
            }
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

} // namespace mervo::vri
