// Where the Console's parts go for a given window size and panel choice.
#pragma once

#include <string_view>

namespace mervo {

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const LayoutRect&) const = default;
};

// The stored sizes are outer window sizes; the client area is this much smaller.
inline constexpr int kConsoleFrameWidth = 16;
inline constexpr int kConsoleFrameHeight = 38;
inline constexpr int kConsoleBottomPanelHeight = 140;
inline constexpr int kConsoleWatchesPanelWidth = 190;
inline constexpr int kConsoleStripHeight = 22;

struct ConsoleLayout {
    int minWindowWidth = 0, minWindowHeight = 0; // outer sizes
    LayoutRect view;                             // the text view
    LayoutRect bottomPanel;                      // height 0 when hidden
    bool bottomVisible = false;
    LayoutRect watchesPanel; // width 0 when hidden
    bool watchesVisible = false;
    LayoutRect strip; // the quick-control strip, over the view's lower right corner
    std::string_view bottomToggle;
    std::string_view watchesToggle;
};

// `clientWidth`/`clientHeight`: the window's inside. The tracer widens the strip.
ConsoleLayout consoleLayout(int clientWidth, int clientHeight, bool bottomPanel, bool watchesPanel,
                            bool tracerActive);

} // namespace mervo
