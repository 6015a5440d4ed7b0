/*
 * Turns the layout tables and slot values into the strings the MCP and CDU pages show or send:
 * menu titles built from blockWord and a line's component name, the stored action a test click
 * sends, and the picture file names a hotspot swaps between. The switcher lock compares the three
 * USER switcher slot values with mode-toggle action names, and which names it accepts depends on
 * where the values came from. The functions keep no state; each reads only its arguments and the
 * shared tables.
 */
#include "vri/panel_rules.h"

#include "modules/action_storage.h"
#include "util/text.h"
#include "vri/vri_config.h"

#include <algorithm>

namespace mervo::vri {

std::string hotspotTitle(int block, const std::string& control) {
    static const std::array<const char*, 3> words = {"EFIS ", "MCP ", "USER "};
    // Blocks outside 1..3, the CDU among them, get no block word, so the title starts with the
    // control name.
    const std::string word = block >= 1 && block <= 3 ? words[size_t(block - 1)] : "";
    return word + control + " button";
}

std::string lineTitle(int type, const SlotLine& line) {
    const std::string word = blockWord(type, line.block);
    // The name after "lb" + word + mode + "_".
    std::string rest = line.name;
    // "lbEFIS1_MINS_A_plus" drops everything up to its first "_", leaving "MINS_A_plus", which
    // becomes "EFIS MINS A plus button"; a name without "_" is kept whole.
    if (const size_t cut = rest.find('_'); cut != std::string::npos)
        rest = rest.substr(cut + 1);
    std::replace(rest.begin(), rest.end(), '_', ' ');
    return word + " " + rest + (line.block == kCdu ? " key" : " button");
}

std::optional<std::string> testCommand(const std::string& slotValue) {
    const std::string v = text::trim(slotValue);
    // "empty" and the unassigned text both mean no action, so nothing is sent for them.
    if (v == "empty" || isUnassignedText(v))
        return std::nullopt;
    return actionToStorage(v);
}

std::array<size_t, 3> switcherSlots(Family family) {
    const auto& s = modeSwitchers(family);
    return {s[0].slot, s[1].slot, s[2].slot};
}

bool switchersLocked(Family family, const std::array<std::string, 3>& s, LockSource source,
                     int mode) {
    // Each switcher slot is accepted under either of two spellings, with or without the "VRI "
    // prefix.
    auto is = [](const std::string& v, const char* a, const char* b) { return v == a || v == b; };
    std::array<std::pair<const char*, const char*>, 3> names = {
        {{"EFIS MODE toggle", "VRI EFIS MODE toggle"},
         {"MCP MODE toggle", "VRI MCP MODE toggle"},
         {"USER MODE toggle", "VRI USER MODE toggle"}}};
    // Only a configuration load of an Airbus panel expects the FCU toggle in the second slot; a
    // preset keeps the MCP name there.
    if (source == LockSource::ConfigLoad && family == Family::Airbus)
        names[1] = {"FCU MODE toggle", "VRI FCU MODE toggle"};
    // Mode 1 presets also accept the shared "VRI MODE toggle" name in the second and third slots.
    if (source == LockSource::Preset && mode == 1) {
        names[1] = {"MCP MODE toggle", "VRI MODE toggle"};
        names[2] = {"USER MODE toggle", "VRI MODE toggle"};
    }
    // One matching switcher slot is enough to lock.
    for (size_t i = 0; i < 3; ++i)
        if (is(text::trim(s[i]), names[i].first, names[i].second))
            return true;
    return false;
}

HotspotPictures hotspotPictures(int type, const PanelControl& c) {
    // A knob's pictures carry its selector letter in front, so 'e' gives "eknob_inactive.png"; a
    // knob without a letter uses "knob_inactive.png".
    const std::string letter = c.letter ? std::string(1, c.letter) : std::string();
    switch (c.kind) {
    case ControlKind::Knob:
        return {letter + "knob_inactive.png", letter + "knob_hover.png"};
    case ControlKind::Switch:
        return {"switch_inactive.png", "switch_center.png"};
    case ControlKind::Toggle:
        return {"toggle_inactive.png", "toggle_off.png"};
    default:
        break;
    }
    // Buttons and the other kinds reach this point; CDU keys are checked before the Airbus size
    // rule.
    if (c.block == kCdu)
        return {"cdukey_inactive.png", "cdukey_hover.png"};
    if (type == 3 && c.kind == ControlKind::Button)
        return c.large ? HotspotPictures{"btnL_inactive.png", "btnL_hover.png"}
                       : HotspotPictures{"btnS_inactive.png", "btnS_hover.png"};
    return {"btn_inactive.png", "btn_hover.png"};
}

std::string linePicture(int type, const PanelControl& c, size_t slot, const std::string& lineName) {
    const auto at = std::find(c.slotIndexes.begin(), c.slotIndexes.end(), slot);
    // A slot the control does not hold counts as position 0.
    const size_t position = at == c.slotIndexes.end() ? 0 : size_t(at - c.slotIndexes.begin());
    switch (c.kind) {
    case ControlKind::Knob: {
        // The part of the line's name after its second "_".
        size_t cut = lineName.find('_');
        // "lbEFIS1_MINS_A_plus" is cut after its second "_", giving "A_plus", so a knob with
        // letter 'e' shows "eknob_A_plus.png"; a name with fewer than two "_" is used whole.
        cut = cut == std::string::npos ? cut : lineName.find('_', cut + 1);
        const std::string part = cut == std::string::npos ? lineName : lineName.substr(cut + 1);
        return (c.letter ? std::string(1, c.letter) : std::string()) + "knob_" + part + ".png";
    }
    case ControlKind::Switch:
        return position == 0 ? "switch_up.png" : "switch_down.png";
    case ControlKind::Toggle:
        // Toggle slots run left, off, right, off, so positions 1 and 3 both show the off picture.
        return position == 0   ? "toggle_left.png"
               : position == 2 ? "toggle_right.png"
                               : "toggle_off.png";
    default:
        return hotspotPictures(type, c).hover;
    }
}

bool isSimulatorModule(const ModuleSelection& s) {
    // The matched text must be non-empty and equal the selected text after trimming, so
    // differences only in surrounding spaces still count as a match.
    return s.hasModule() && !s.matchedText.empty() &&
           text::trim(s.matchedText) == text::trim(s.selectedText);
}

} // namespace mervo::vri
