// The simulator's window tools behind Shift+Ctrl+Alt+F1, F2 and F3: saving and restoring the
// positions of its undocked 2D panels per aircraft module, and switching the title bars of its
// main window and of the panels. The windows are reached through SimWindows, which the
// platform implements (on Windows the real windows; elsewhere there are none).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mervo {

class IniStore;

namespace simwin {
inline constexpr const char* kMainClass = "FS98MAIN";
inline constexpr const char* kPanelClass = "FS98FLOAT";
inline constexpr uint32_t kPanelFramed = 0x94CC0000;       // with title bar and sizing frame
inline constexpr uint32_t kPanelFramedMaxBox = 0x94CD0000; // the same with a maximise box
inline constexpr uint32_t kPanelNoTitle = 0x94880000;      // title bar removed
inline constexpr uint32_t kCaptionAndSizing = 0x00C40000;  // WS_CAPTION | WS_THICKFRAME
inline constexpr uint32_t kBorder = 0x00800000;            // WS_BORDER
inline constexpr uint32_t kMaximiseBox = 0x00010000;       // WS_MAXIMIZEBOX
} // namespace simwin

struct WindowRect {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowRect&) const = default;
};

struct TopWindow {
    uintptr_t handle = 0;
    std::string className;
    std::string title;
    uint32_t style = 0;
};

// The platform's calls report a value out of range with std::out_of_range and any other
// failure with another exception; either ends the enumeration under way.
class SimWindows {
public:
    virtual ~SimWindows() = default;
    // False where the simulator's windows cannot exist (any platform but Windows).
    virtual bool available() const = 0;
    virtual std::vector<TopWindow> topLevelWindows() = 0;
    // nullopt when the window is gone.
    virtual std::optional<uint32_t> style(uintptr_t window) = 0;
    virtual void setStyle(uintptr_t window, uint32_t style) = 0;
    // The normal-position rectangle (the one a minimised or maximised window returns to).
    virtual WindowRect normalRect(uintptr_t window) = 0;
    virtual void setNormalRect(uintptr_t window, const WindowRect& rect) = 0;
    virtual void moveAndShow(uintptr_t window, long x, long y, long width, long height) = 0;
    virtual std::pair<long, long> screenSize() = 0;
};

// The simulator's windows do not exist on this platform: nothing is found.
class NoSimWindows final : public SimWindows {
public:
    bool available() const override { return false; }
    std::vector<TopWindow> topLevelWindows() override { return {}; }
    std::optional<uint32_t> style(uintptr_t) override { return std::nullopt; }
    void setStyle(uintptr_t, uint32_t) override {}
    WindowRect normalRect(uintptr_t) override { return {}; }
    void setNormalRect(uintptr_t, const WindowRect&) override {}
    void moveAndShow(uintptr_t, long, long, long, long) override {}
    std::pair<long, long> screenSize() override { return {0, 0}; }
};

// The logged line when a window tool is used where there are no simulator windows.
inline constexpr const char* kNoSimWindowsText =
    "The simulator's windows do not exist on this platform: the 2D panel tools do nothing";

class PanelTools {
public:
    // `settings` holds the saved positions (the GUI settings file); `simMessage` shows a text
    // on the simulator's screen (ShowSimMessage).
    PanelTools(SimWindows& windows, IniStore& settings,
               std::function<void(std::string_view, int16_t)> simMessage);

    // F1. `module` is the current aircraft module's name, empty when none is identified.
    void savePositions(const std::string& module);
    // Main tick while the Console is wanted open: each framed panel not yet seen is moved to
    // its saved place once.
    void restorePositions(const std::string& module);
    // Every main tick while connected: forgets panels that were closed or re-styled.
    void prune();
    // F2
    void switchSimFrame();
    // F3
    void switchPanelTitles(const std::string& module);

    bool simFrameRemoved() const { return simFrameRemoved_; }
    bool panelTitlesRemoved() const { return panelTitlesRemoved_; }
    const std::vector<uintptr_t>& remembered() const { return remembered_; }

    static bool isFramedPanel(uint32_t style) {
        return style == simwin::kPanelFramed || style == simwin::kPanelFramedMaxBox;
    }

private:
    bool saveAll(const std::string& module);
    bool unavailable();

    SimWindows& windows_;
    IniStore& settings_;
    std::function<void(std::string_view, int16_t)> simMessage_;
    std::vector<uintptr_t> remembered_{0}; // starts with one empty entry
    // The style each panel had before its title was removed, so that F3 again gives back the
    // very frame it had (a panel with a maximise box included).
    std::vector<std::pair<uintptr_t, uint32_t>> titledStyles_;
    bool simFrameRemoved_ = false;
    bool panelTitlesRemoved_ = false;
};

} // namespace mervo

namespace mervo {
// The simulator's windows of this platform (on Windows the real ones, else NoSimWindows).
std::unique_ptr<SimWindows> makePlatformSimWindows();
} // namespace mervo
