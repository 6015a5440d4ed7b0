// The rules of the MCP and CDU pages that need no widgets: menu titles, the test command of a
// slot, the mode-switcher lock, which picture a hotspot shows, and whether the module being
// edited is the one the simulator runs.
#pragma once

#include "state/current_module.h"
#include "vri/panel_layout.h"

#include <array>
#include <optional>
#include <string>

namespace mervo::vri {

// "EFIS FPV button": the menu title of a hotspot of the current block.
std::string hotspotTitle(int block, const std::string& control);
// "EFIS MINS A show button", "AFCU SPD pull button", "CDU2 KEYA key": a slot line's title.
std::string lineTitle(int type, const SlotLine& line);

// What a test click sends to the framework for a slot: the action in its stored form (the
// Lua name, macros unchanged); nothing for a slot without an action.
std::optional<std::string> testCommand(const std::string& slotValue);

// The mode-switcher lock from the three switcher slots of a USER mode. A configuration load
// compares with the toggles of the panel's family; a preset applied to mode 1 with the older
// names the presets carry.
enum class LockSource { ConfigLoad, Preset };
bool switchersLocked(Family family, const std::array<std::string, 3>& switchers,
                     LockSource source = LockSource::ConfigLoad, int mode = 1);
// The switcher slots of the USER block (Boeing buttons 6 to 8, Airbus BTN 1 to 3).
std::array<size_t, 3> switcherSlots(Family family);

// Hotspot pictures, by file name in the panel's images folder.
struct HotspotPictures {
    std::string normal, hover;
};
HotspotPictures hotspotPictures(int type, const PanelControl& control);
// The picture a hotspot shows while one of its slot lines is hovered: the knob's slot picture
// ("eknob_A_plus.png", "knob_pull.png"), a switch's or toggle's position picture, or the
// hover picture of a button.
std::string linePicture(int type, const PanelControl& control, size_t slot,
                        const std::string& lineName);

// Whether the selected module is the one the simulator has loaded (only then may a test
// click run an action, and a save ask the framework to reload).
bool isSimulatorModule(const ModuleSelection& selection);

} // namespace mervo::vri
