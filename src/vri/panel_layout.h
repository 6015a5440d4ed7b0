// The MCP and CDU pages as data: for each panel type and block, the controls on the panel
// picture (where each sits, what kind it is and which slotIndexes it holds) and the slot lines
// beside it in their captioned groups. The pages, the picture drawer and the tests read these
// tables, so a control is placed in one spot only.
#pragma once

#include "vri/vri_tables.h"

#include <optional>
#include <string>
#include <vector>

namespace mervo::vri {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.x + r.w <= x + w && r.y + r.h <= y + h;
    }
    bool overlaps(const Rect& r) const {
        return r.x < x + w && x < r.x + r.w && r.y < y + h && y < r.y + r.h;
    }
};

// Only buttons take clicks; the other hotspots only light up their lines.
enum class ControlKind { Button, Knob, Switch, Toggle, Radio };

struct PanelControl {
    std::string name; // as the menu title names it: "FPV", "MINS", "KEYA"
    ControlKind kind = ControlKind::Button;
    int block = 0; // 1..4, 9 on the CDU
    Rect rect;
    // Slot indexes in blockSlots(family, block) (CDU: cduKeys()). A switch: upper, lower
    // position; an Airbus toggle: left, its off, right, its off.
    std::vector<size_t> slotIndexes;
    char letter = 0;          // knob mark: 'e', 'm' or 'r' for the selector knobs
    bool large = true;        // Airbus button size
    std::optional<Rect> pull; // the FCU knob's small pull button
    std::string caption;      // printed on the panel picture
    int onlyType = 0;         // a control of one panel type only (the lamp, the CRS knob)
};

// One picture page: a block of a panel type, or the CDU.
struct PanelPicture {
    int block = 0;
    std::string file; // in the MCP (Boeing, CDU) or FCU (Airbus) images folder
    int width = 0, height = 0;
    std::vector<PanelControl> controls;
    // Jump buttons to the other blocks: target block, picture base name, place.
    struct Jump {
        int block;
        std::string picture;
        Rect rect;
    };
    std::vector<Jump> jumps;
};

// type 1..3, block 1..3 (the RADIOS controls sit on the USER picture).
const PanelPicture& panelPicture(int type, int block);
const PanelPicture& cduPicture();

// One slot line of a page: its slot, the row caption and the component name the action menu
// reads ("lbEFIS1_FPV", "lbEFIS1_MINS_A_plus", "lbRADIOS_DME_A_minus", "lbCDU2_KEYA").
struct SlotLine {
    int block = 0;
    size_t slot = 0;
    std::string caption;
    std::string name;
};
struct LineGroup {
    std::string caption;
    std::vector<SlotLine> lines;
};
// The groups of lines of a block in a mode (blocks 1..3), of the RADIOS block (4, mode 1) or
// of the CDU (9). Every visible slot of the block is in exactly one line.
std::vector<LineGroup> lineGroups(int type, int block, int mode);

// The block word of line names and slot-line menu titles: "EFIS", "MCP", "USER", "RADIOS";
// "AEFIS", "AFCU", "AUSER", "ARADIOS" on the Airbus panel; "CDU2".
std::string blockWord(int type, int block);

} // namespace mervo::vri
