// The joystick page's rules without widgets: the rows of a device, what each of the nine slot
// columns shows (own action, inherited "* …" action, "DO NOT USE"), how a cell is painted, how
// a choice is stored, and the geometry and pictures of the device switcher strip.
#pragma once

#include "hid/hid_config.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::hid {

// Grid column captions; column 0 (the button) has none, column k shows table k - 1.
inline constexpr std::array<std::string_view, 10> kGridCaptions = {"",
                                                                   "On Press",
                                                                   "On Repeat",
                                                                   "On Release",
                                                                   "On Press *",
                                                                   "On Repeat *",
                                                                   "On Release *",
                                                                   "On Press **",
                                                                   "On Repeat **",
                                                                   "On Release **"};
inline constexpr int kGridColumns = 10;
inline constexpr int kMaxHats = 8;
// Rows a device can have: 256 buttons and nine rows for each of eight hats.
inline constexpr int kMaxGridRows = kMaxButtonNumber + kMaxHats * 9;

inline constexpr const char* kDoNotUse = "DO NOT USE";
inline constexpr const char* kEmptyAction = "empty";

// Repeat columns never show the fallback module's action.
constexpr bool inheritingColumn(int column) {
    return column == 1 || column == 3 || column == 4 || column == 6 || column == 7 || column == 9;
}

// How a cell is painted.
// Fallback: an action of its own while the fallback module is the one shown, in the green that
// marks the fallback's actions everywhere.
enum class CellLook { Normal, Empty, Changed, Inherited, ChangedInherited, Fallback };
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kOddRowBackground{0xF5, 0xF8, 0xFA};
inline constexpr Rgb kEmptyText{0xA6, 0xB0, 0xBB};
inline constexpr Rgb kChangedText{0xFF, 0x00, 0x00};
inline constexpr Rgb kInheritedText{0x82, 0xB8, 0x7E};
inline constexpr Rgb kChangedInheritedText{0xE4, 0x85, 0x85};
inline constexpr Rgb kStandardText{0x43, 0x4E, 0x54};
Rgb cellTextColour(CellLook look);

// Shift layers and the three captions above the grid.
enum class ShiftLayer { Unshifted = 0, ShiftedOne = 1, ShiftedTwo = 2 };
inline constexpr Rgb kShiftOneCaption{0x00, 0x00, 0xFF};
inline constexpr Rgb kShiftTwoCaption{0x00, 0x80, 0x00};
struct LayerCaptions {
    int firstColumn; // 1, 4 or 7
    std::array<std::string_view, 3> captions;
    Rgb colour;
};
LayerCaptions layerCaptions(ShiftLayer layer);

// One row of the grid (ThidNodeData without the texts, which the cells point to).
struct GridRow {
    uint8_t BType = 1;   // 1 button, 2 hat
    uint16_t number = 0; // the assignment number; 0 for a hat's position-0 row
    uint8_t hat = 0, position = 0;
    // Where each of the nine cells takes its text: 0 "empty", 1 the current set's text, 2 the
    // default set's (shown as "* …"), 3 "DO NOT USE".
    std::array<uint8_t, 9> source{};
    std::array<uint32_t, 9> text{}; // text position in that set
};

// The grid of the shown device over the assignment store. Filling looks the slots up once;
// texts are read from the store when painted, so a fill copies no strings.
class JoystickGrid {
public:
    explicit JoystickGrid(HidConfig& config) : config_(config) {}

    // hidTreeFill: rows for the device `deviceId` (whose change marks the cells show) of
    // `buttons` buttons and `hats` hats at registry index `registryIndex`. Counts beyond what
    // the numbering has (256 buttons, 8 hats) are cut there. The device's change marks are
    // cleared, except while the store holds unsaved edits: a refill then (a device came or
    // went) must not show an unsaved cell as saved.
    void fill(std::string_view deviceId, int registryIndex, int buttons, int hats,
              bool fallbackModule);
    void clear();

    int rowCount() const { return int(rows_.size()); }
    const GridRow& row(int r) const { return rows_[size_t(r)]; }
    const std::string& deviceId() const { return id_; }
    int registryIndex() const { return index_; }
    int buttons() const { return buttons_; }
    int hats() const { return hats_; }

    // "12", or "H1: 3" for a hat row.
    std::string buttonText(int r) const;
    // The cell's text as shown (column 1..9); inherited ones with "* ".
    std::string cellText(int r, int column) const;
    // Only the action, without the "* " of an inherited cell.
    const std::string& cellAction(int r, int column) const;
    bool inherited(int r, int column) const;
    bool changed(int r, int column) const;
    CellLook look(int r, int column) const;

    // Rows of a button (1-based) and of a hat position; -1 when the device has none.
    int rowOfButton(int n) const;
    int rowOfHat(int hat, int position) const;

    // The choice of an action for a slot: the store and the grid take it, the slot is marked
    // changed and not inherited, the unsaved-changes flag is set. Rows without a number
    // (position 0 of a hat) are never stored; false then.
    bool store(int r, int column, const std::string& action);
    // "Remove assignment" outside the fallback module: the module's entry goes, and the
    // fallback module's action for the slot, if any, shows again as inherited.
    void inheritFromFallback(int r, int column);

private:
    void resolve(GridRow& row, int column) const;
    HidConfig& config_;
    std::vector<GridRow> rows_;
    std::string id_;
    int index_ = 0, buttons_ = 0, hats_ = 0;
    bool fallback_ = false;
};

// The switcher strip: one picture and label per listed device.
namespace switchers {
inline constexpr int kPictureSize = 152;
inline constexpr int kSmallPictureHeight = 76;
inline constexpr int kColumnWidth = 155;
inline constexpr int kLabelHeight = 20;
inline constexpr int kScrollStep = 770; // one click of a scroll button
inline constexpr int kSlideStep = 100;  // one slider tick
inline constexpr int kMaxOneRow = 5;    // more devices: two rows and small pictures
inline constexpr int kMaxUnscrolled = 10;
inline constexpr Rgb kLabelColour{0x63, 0x8D, 0xA9};
inline constexpr Rgb kShownLabelColour{0xE1, 0xDF, 0xD9};
inline constexpr Rgb kHoverLabelColour{0xB4, 0xCF, 0xF7};
inline constexpr Rgb kLinkHoverColour{0x00, 0x66, 0xD7};

enum class Look { Shown, Inactive, Hover };
// The picture file of a device (in ImagesFolder\hid\): the kind word of its type, or "small"
// with more than five devices, + ".png", "_inact.png" or "_hover.png".
std::string pictureFile(int typeCode, int deviceCount, Look look);
// The label: the short name, cut to 13 characters + "..." when longer than 15.
std::string labelText(std::string_view shortName);

struct Place {
    int x = 0, y = 0, width = 0, pictureHeight = 0;
};
// Where the picture of list position k (1-based) stands in a strip `stripWidth` wide.
Place place(int k, int deviceCount, int stripWidth);
// Width of the whole strip's content.
int contentWidth(int deviceCount, int stripWidth);
bool scrolls(int deviceCount);
// The scroll position at which the strip's end is reached.
int scrollEnd(int deviceCount);
// The scroll target that shows the group of ten holding list position k.
int groupTarget(int k, int deviceCount);
// One slider tick from `at` towards `target`.
int slideStep(int at, int target);
} // namespace switchers

} // namespace mervo::hid
