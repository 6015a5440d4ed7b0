/*
 * Holds the joystick page's grid logic and the switcher strip's geometry. fill builds one row per
 * button and nine per hat. resolve then decides for each of the nine slot columns whether the cell
 * shows the current module's text, an inherited default, "empty" or "DO NOT USE", keeping only the
 * source and a text position. Texts and change marks are read from the configuration when painted;
 * store and inheritFromFallback edit the current set and re-resolve just that cell.
 */
#include "hid/joystick_grid.h"

#include "hid/device_identity.h"
#include "util/text.h"

#include <algorithm>

namespace mervo::hid {
namespace {

// Values match GridRow::source; what resolve stored decides which set cellAction reads.
enum Source : uint8_t { kEmpty = 0, kCurrent = 1, kDefault = 2, kProtected = 3 };

const std::string& emptyText() {
    static const std::string s = kEmptyAction;
    return s;
}
const std::string& doNotUseText() {
    static const std::string s = kDoNotUse;
    return s;
}

} // namespace

Rgb cellTextColour(CellLook look) {
    switch (look) {
    case CellLook::Empty:
        return kEmptyText;
    case CellLook::Changed:
        return kChangedText;
    case CellLook::Inherited:
    case CellLook::Fallback:
        return kInheritedText;
    case CellLook::ChangedInherited:
        return kChangedInheritedText;
    case CellLook::Normal:
        break;
    }
    return kStandardText;
}

LayerCaptions layerCaptions(ShiftLayer layer) {
    switch (layer) {
    case ShiftLayer::ShiftedOne:
        return {4, {kGridCaptions[4], kGridCaptions[5], kGridCaptions[6]}, kShiftOneCaption};
    case ShiftLayer::ShiftedTwo:
        return {7, {kGridCaptions[7], kGridCaptions[8], kGridCaptions[9]}, kShiftTwoCaption};
    case ShiftLayer::Unshifted:
        break;
    }
    return {1, {kGridCaptions[1], kGridCaptions[2], kGridCaptions[3]}, kStandardText};
}

void JoystickGrid::clear() {
    rows_.clear();
    id_.clear();
    index_ = buttons_ = hats_ = 0;
}

void JoystickGrid::resolve(GridRow& row, int column) const {
    const size_t c = size_t(column - 1);
    // A hat's position-0 row has no assignment number, so every column shows "DO NOT USE" for it.
    if (row.BType == 2 && row.position == 0) {
        row.source[c] = kProtected;
        return;
    }
    const int64_t own = config_.current.findText(column - 1, index_, row.number);
    if (own >= 0) {
        row.source[c] = kCurrent;
        row.text[c] = uint32_t(own);
        return;
    }
    row.source[c] = kEmpty;
    // Only a slot without an entry inherits: an explicit "empty" (or "nil") stays empty.
    if (fallback_ || !inheritingColumn(column))
        return;
    const int64_t dft = config_.defaults.findText(column - 1, index_, row.number);
    if (dft < 0)
        return;
    const std::string* t = config_.defaults.textAt(uint32_t(dft));
    // A default whose text is "empty" is not inherited either, so the cell stays plain empty.
    if (!t || *t == kEmptyAction)
        return;
    row.source[c] = kDefault;
    row.text[c] = uint32_t(dft);
}

void JoystickGrid::fill(std::string_view deviceId, int registryIndex, int buttons, int hats,
                        bool fallbackModule) {
    id_.assign(deviceId);
    index_ = registryIndex;
    buttons_ = std::clamp(buttons, 0, kMaxButtonNumber);
    hats_ = std::clamp(hats, 0, kMaxHats);
    fallback_ = fallbackModule;
    rows_.clear();
    // For example 12 buttons and 1 hat give 12 + 9 = 21 rows: buttons first, then positions 0..8
    // of each hat.
    rows_.reserve(size_t(buttons_ + 9 * hats_));
    for (int n = 1; n <= buttons_; ++n) {
        GridRow row;
        row.BType = 1;
        row.number = uint16_t(n);
        rows_.push_back(row);
    }
    for (int h = 1; h <= hats_; ++h)
        for (int d = 0; d <= 8; ++d) {
            GridRow row;
            row.BType = 2;
            row.hat = uint8_t(h);
            row.position = uint8_t(d);
            row.number = d == 0 ? 0 : uint16_t(hatNumber(h, d));
            rows_.push_back(row);
        }
    ChangeMarks::Device& marks = config_.marks.of(id_);
    const bool keepChanged = config_.unsavedChanges;
    for (size_t r = 0; r < rows_.size(); ++r)
        for (int c = 1; c <= 9; ++c) {
            resolve(rows_[r], c);
            const size_t at = ChangeMarks::at(c, int(r));
            // Changed marks survive only while the store holds unsaved edits; inherited marks are
            // always recomputed from the fresh sources.
            if (!keepChanged)
                marks.changed.reset(at);
            marks.inherited.set(at, rows_[r].source[size_t(c - 1)] == kDefault);
        }
}

std::string JoystickGrid::buttonText(int r) const {
    const GridRow& row = rows_[size_t(r)];
    if (row.BType == 2)
        return "H" + std::to_string(row.hat) + ": " + std::to_string(row.position);
    return std::to_string(row.number);
}

const std::string& JoystickGrid::cellAction(int r, int column) const {
    const GridRow& row = rows_[size_t(r)];
    const size_t c = size_t(column - 1);
    const std::string* t = nullptr;
    switch (row.source[c]) {
    case kCurrent:
        t = config_.current.textAt(row.text[c]);
        break;
    case kDefault:
        t = config_.defaults.textAt(row.text[c]);
        break;
    case kProtected:
        return doNotUseText();
    default:
        break;
    }
    return t ? *t : emptyText();
}

std::string JoystickGrid::cellText(int r, int column) const {
    const std::string& action = cellAction(r, column);
    return inherited(r, column) ? "* " + action : action;
}

bool JoystickGrid::inherited(int r, int column) const {
    return rows_[size_t(r)].source[size_t(column - 1)] == kDefault;
}

bool JoystickGrid::changed(int r, int column) const {
    return r < int(ChangeMarks::kRows) && config_.marks.changed(id_, column, r);
}

CellLook JoystickGrid::look(int r, int column) const {
    const bool ch = changed(r, column);
    const bool inh = inherited(r, column) && !fallback_;
    // Precedence: changed and inherited, changed, inherited, empty, then plain or fallback;
    // inherited is ignored while the fallback module is shown.
    if (ch && inh)
        return CellLook::ChangedInherited;
    if (ch)
        return CellLook::Changed;
    if (inh)
        return CellLook::Inherited;
    // Compared by text, so an explicitly stored "empty" is greyed as well.
    if (cellAction(r, column) == kEmptyAction)
        return CellLook::Empty;
    return fallback_ ? CellLook::Fallback : CellLook::Normal;
}

int JoystickGrid::rowOfButton(int n) const {
    return n >= 1 && n <= buttons_ ? n - 1 : -1;
}

int JoystickGrid::rowOfHat(int hat, int position) const {
    if (hat < 1 || hat > hats_ || position < 0 || position > 8)
        return -1;
    // With 12 buttons, hat 2 position 3 is row 12 + 9 + 3 = 24.
    return buttons_ + 9 * (hat - 1) + position;
}

bool JoystickGrid::store(int r, int column, const std::string& action) {
    if (r < 0 || r >= rowCount() || column < 1 || column > 9)
        return false;
    GridRow& row = rows_[size_t(r)];
    // Nothing is stored for a row without a number or a device not in the registry (index 0 or
    // less).
    if (row.number == 0 || index_ <= 0)
        return false;
    config_.current.set(column - 1, index_, row.number, action);
    // Re-resolving points the row at the new text, so the cell shows it at once.
    resolve(row, column);
    ChangeMarks::Device& marks = config_.marks.of(id_);
    const size_t at = ChangeMarks::at(column, r);
    marks.changed.set(at);
    marks.inherited.reset(at);
    config_.unsavedChanges = true;
    return true;
}

void JoystickGrid::inheritFromFallback(int r, int column) {
    if (r < 0 || r >= rowCount() || column < 1 || column > 9)
        return;
    GridRow& row = rows_[size_t(r)];
    if (row.number == 0 || index_ <= 0)
        return;
    config_.current.erase(column - 1, index_, row.number);
    resolve(row, column);
    // Unlike store, this sets no changed mark and leaves the unsaved-changes flag as it is; the
    // inherited mark follows what resolve found.
    config_.marks.of(id_).inherited.set(ChangeMarks::at(column, r), inherited(r, column));
}

namespace switchers {

std::string pictureFile(int typeCode, int deviceCount, Look look) {
    // With more than five devices every picture uses the "small" stem, e.g. "small_hover.png".
    std::string stem = deviceCount > kMaxOneRow ? "small" : std::string(kindWord(typeCode));
    switch (look) {
    case Look::Shown:
        return stem + ".png";
    case Look::Hover:
        return stem + "_hover.png";
    case Look::Inactive:
        break;
    }
    return stem + "_inact.png";
}

std::string labelText(std::string_view shortName) {
    // Characters, not bytes: a cut inside "ü" would leave half of it.
    if (text::utf8Length(shortName) > 15)
        return std::string(text::utf8Prefix(shortName, 13)) + "...";
    return std::string(shortName);
}

bool scrolls(int deviceCount) {
    return deviceCount > kMaxUnscrolled;
}

int scrollEnd(int count) {
    // Five columns of 155 pixels per group of ten, then the columns of the last group.
    const int rest = count % 10;
    // For 25 devices: rest 5, 775 × 2 + 155 × 3 / 2 − 623 = 1550 + 232 − 623 = 1159; for 11
    // devices 775 + 77 − 623 = 229.
    return 775 * (count / 10) + 155 * ((rest + 1) / 2) / 2 - 623;
}

Place place(int k, int count, int stripWidth) {
    Place p;
    p.width = kPictureSize;
    if (count <= kMaxOneRow) {
        p.pictureHeight = kPictureSize;
        const int used = count * kColumnWidth;
        // One centred row: 3 devices in a strip 800 wide use 465 pixels, so the left edge is 167
        // and position 2 stands at x 322.
        p.x = std::max(0, (stripWidth - used) / 2) + (k - 1) * kColumnWidth;
        p.y = 0;
        return p;
    }
    p.pictureHeight = kSmallPictureHeight;
    const int column = (k - 1) / 2;
    const int columns = (std::min(count, kMaxUnscrolled) + 1) / 2;
    const int left = scrolls(count) ? 0 : std::max(0, (stripWidth - columns * kColumnWidth) / 2);
    p.x = left + column * kColumnWidth;
    // Two rows: odd positions on top, even ones below the small picture and its label at y 96;
    // position 4 of 8 in an 800 strip stands in column 1 at x 90 + 155 = 245.
    p.y = (k % 2 == 1) ? 0 : kSmallPictureHeight + kLabelHeight;
    return p;
}

int contentWidth(int count, int stripWidth) {
    if (!scrolls(count))
        return stripWidth;
    // Wide enough for every column and for the strip's scroll end.
    return std::max(((count + 1) / 2) * kColumnWidth, stripWidth + std::max(0, scrollEnd(count)));
}

int groupTarget(int k, int count) {
    if (!scrolls(count) || k < 1)
        return 0;
    // One scroll step per group of ten, capped at the scroll end: position 15 of 25 gives 770,
    // position 25 gives 1540 cut to 1159.
    return std::clamp(kScrollStep * ((k - 1) / 10), 0, std::max(0, scrollEnd(count)));
}

int slideStep(int at, int target) {
    if (at < target)
        return std::min(at + kSlideStep, target);
    if (at > target)
        return std::max(at - kSlideStep, target);
    return at;
}

} // namespace switchers
} // namespace mervo::hid
