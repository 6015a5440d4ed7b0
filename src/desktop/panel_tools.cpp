/*
 * Saves and restores the simulator's 2D panel windows, and switches panel titles and the main
 * window's frame, through SimWindows. Positions are stored in IniStore under the module's section,
 * keyed by the panel title plus " #Left", " #Top", " #Right" and " #Bottom". remembered_ holds
 * handles of panels already placed, so each one is moved once, and prune forgets closed ones.
 * titledStyles_ keeps each panel's style from before its title was removed, so it can be put back.
 * simFrameRemoved_ and panelTitlesRemoved_ flip on each switch, so successive calls alternate
 * between removing and restoring.
 */
#include "desktop/panel_tools.h"

#include "log/event_log.h"
#include "settings/ini_store.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace mervo {
namespace {

// Eight zero-padded upper-case hex digits, so 0xCF0000 becomes "00CF0000".
std::string hex8(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", value);
    return buf;
}

void consoleLine(const std::string& text) {
    eventLog().consoleLine(text);
}

} // namespace

PanelTools::PanelTools(SimWindows& windows, IniStore& settings,
                       std::function<void(std::string_view, int16_t)> simMessage)
    : windows_(windows), settings_(settings), simMessage_(std::move(simMessage)) {}

// Logs the no-windows text and returns true when SimWindows is not available, so callers can
// return early.
bool PanelTools::unavailable() {
    if (windows_.available())
        return false;
    _log(kNoSimWindowsText, 1, 1);
    return true;
}

void PanelTools::savePositions(const std::string& module) {
    if (unavailable())
        return;
    saveAll(module);
}

// Returns false for an empty module or when enumeration or storage throws. Returns true otherwise,
// even when no framed panel was found.
bool PanelTools::saveAll(const std::string& module) {
    if (module.empty())
        return false;
    // Declared outside the try block so that the range-error log can show the style of the last
    // panel window reached.
    uint32_t style = 0;
    try {
        for (const TopWindow& w : windows_.topLevelWindows()) {
            _log(w.className, 3, 0);
            if (w.className != simwin::kPanelClass)
                continue;
            style = w.style;
            _log(w.className + "=" + hex8(w.style), 3, 0);
            if (!isFramedPanel(w.style))
                continue;
            consoleLine("FSX 2D Panel found: " + w.title);
            const WindowRect r = windows_.normalRect(w.handle);
            settings_.writeInt(module, w.title + " #Left", r.left);
            settings_.writeInt(module, w.title + " #Top", r.top);
            settings_.writeInt(module, w.title + " #Right", r.right);
            settings_.writeInt(module, w.title + " #Bottom", r.bottom);
            consoleLine("      Left: " + std::to_string(r.left));
            consoleLine("       Top: " + std::to_string(r.top));
            consoleLine("     Right: " + std::to_string(r.right));
            consoleLine("    Bottom: " + std::to_string(r.bottom));
            // The on-screen message is sent once for each panel that was saved.
            if (simMessage_)
                simMessage_("MERVO: 2D panels positions saved...", 5);
        }
    } catch (const std::out_of_range&) {
        eventLog().errorLine("FSX2D_EnumAndSave RangeCheck" + hex8(style));
        return false;
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("FSX2D_EnumAndSave - CheckUserLibrary ") + e.what());
        return false;
    }
    return true;
}

void PanelTools::restorePositions(const std::string& module) {
    if (!windows_.available() || module.empty())
        return;
    // Copy of the window being handled, so that the range-error log can name its style and class.
    TopWindow current;
    try {
        for (const TopWindow& w : windows_.topLevelWindows()) {
            current = w;
            // A handle placed before is skipped, so the user can move a panel afterwards without
            // it being pulled back on the next call.
            if (std::find(remembered_.begin(), remembered_.end(), w.handle) != remembered_.end())
                continue;
            if (w.className != simwin::kPanelClass || !isFramedPanel(w.style))
                continue;
            consoleLine("Restoring position for: " + w.title);
            const long left = settings_.readInt(module, w.title + " #Left", 0);
            const long top = settings_.readInt(module, w.title + " #Top", 0);
            const long right = settings_.readInt(module, w.title + " #Right", 0);
            const long bottom = settings_.readInt(module, w.title + " #Bottom", 0);
            // A stored rectangle with zero width or height, such as the 0 defaults for a title
            // never saved, is not applied, but the handle is still remembered. For example, left
            // 100, top 50, right 600 and bottom 450 place the panel at (100, 50) with a size of
            // 500 by 400.
            if (top != bottom && left != right)
                windows_.moveAndShow(w.handle, left, top, right - left, bottom - top);
            remembered_.push_back(w.handle);
        }
    } catch (const std::out_of_range&) {
        eventLog().errorLine("FSX2D_EnumAndRestore RangeCheck " + hex8(current.style) +
                             " Win=" + current.className);
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("FSX2D_EnumAndRestore - CheckUserLibrary ") + e.what());
    }
}

void PanelTools::prune() {
    if (!windows_.available())
        return;
    // A handle is dropped when its style can no longer be read, or when it is neither the untitled
    // panel style nor a framed panel.
    std::erase_if(remembered_, [this](uintptr_t handle) {
        if (handle == 0)
            return false; // the list's first, empty entry
        const auto style = windows_.style(handle);
        return !style || (*style != simwin::kPanelNoTitle && !isFramedPanel(*style));
    });
    // An entry is dropped when its window no longer has the untitled style, including windows
    // whose style cannot be read.
    std::erase_if(titledStyles_, [this](const auto& entry) {
        return windows_.style(entry.first) != simwin::kPanelNoTitle;
    });
}

void PanelTools::switchSimFrame() {
    if (unavailable())
        return;
    try {
        for (const TopWindow& w : windows_.topLevelWindows()) {
            if (w.className != simwin::kMainClass)
                continue;
            // Only the first main-class window is changed. The flag is flipped only after the
            // style and the full-screen move succeed, so a throw leaves it unchanged.
            const uint32_t style = simFrameRemoved_ ? w.style | simwin::kCaptionAndSizing
                                                    : w.style & ~simwin::kCaptionAndSizing;
            windows_.setStyle(w.handle, style);
            const auto [width, height] = windows_.screenSize();
            windows_.moveAndShow(w.handle, 0, 0, width, height);
            simFrameRemoved_ = !simFrameRemoved_;
            return;
        }
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("FSX_SwitchTitle - CheckUserLibrary ") + e.what());
    }
}

void PanelTools::switchPanelTitles(const std::string& module) {
    if (unavailable())
        return;
    uint32_t style = 0;
    // When removing titles, positions are saved first. Each framed panel's current style is then
    // recorded, replacing any older entry for the same handle.
    if (!panelTitlesRemoved_) {
        saveAll(module);
        try {
            for (const TopWindow& w : windows_.topLevelWindows()) {
                if (w.className != simwin::kPanelClass || !isFramedPanel(w.style))
                    continue;
                style = w.style;
                std::erase_if(titledStyles_,
                              [&](const auto& entry) { return entry.first == w.handle; });
                titledStyles_.emplace_back(w.handle, w.style);
                // The maximise box goes too, so that every panel ends as the one untitled style.
                windows_.setStyle(w.handle,
                                  (w.style & ~(simwin::kCaptionAndSizing | simwin::kMaximiseBox)) |
                                      simwin::kBorder);
                // The normal rectangle loses one pixel at the right and bottom. The restoring
                // branch adds it back.
                WindowRect r = windows_.normalRect(w.handle);
                r.right -= 1;
                r.bottom -= 1;
                windows_.setNormalRect(w.handle, r);
            }
        } catch (const std::out_of_range&) {
            eventLog().errorLine("[MERVO] FSX2D_EnumAnd2dTitlesBack failed" + hex8(style));
        } catch (const std::exception& e) {
            eventLog().errorLine(std::string("FSX2D_EnumAnd2dTitles - CheckUserLibrary ") +
                                 e.what());
        }
        // The flag is set even when the loop threw, so the next call takes the restoring branch.
        panelTitlesRemoved_ = true;
        return;
    }
    // Only panels with exactly the untitled style are touched. A recorded style is reused and its
    // entry removed; otherwise the caption and sizing bits are added to the current style.
    try {
        for (const TopWindow& w : windows_.topLevelWindows()) {
            if (w.className != simwin::kPanelClass || w.style != simwin::kPanelNoTitle)
                continue;
            style = w.style;
            uint32_t titled = w.style | simwin::kCaptionAndSizing;
            const auto known = std::find_if(titledStyles_.begin(), titledStyles_.end(),
                                            [&](const auto& e) { return e.first == w.handle; });
            if (known != titledStyles_.end()) {
                titled = known->second;
                titledStyles_.erase(known);
            }
            windows_.setStyle(w.handle, titled);
            WindowRect r = windows_.normalRect(w.handle);
            r.right += 1;
            r.bottom += 1;
            windows_.setNormalRect(w.handle, r);
        }
    } catch (const std::out_of_range&) {
        eventLog().errorLine("[MERVO] FSX2D_EnumAnd2dTitlesBack RangeCheck" + hex8(style));
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("FSX2D_EnumAnd2dTitlesBack - CheckUserLibrary ") +
                             e.what());
    }
    // The flag is cleared even after an error, so the next call removes titles again.
    panelTitlesRemoved_ = false;
}

} // namespace mervo
