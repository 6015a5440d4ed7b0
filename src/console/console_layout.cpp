/*
 * Places the Console's parts for a client size: a hidden panel takes no space, the watches panel
 * takes the right edge at full height, and the bottom panel sits under the view.
 */
#include "console/console_layout.h"

#include <algorithm>

namespace mervo {

ConsoleLayout consoleLayout(int clientWidth, int clientHeight, bool bottomPanel, bool watchesPanel,
                            bool tracerActive) {
    ConsoleLayout l;
    // Negative sizes count as zero, and every derived width, height and position below is clamped
    // the same way, so no rectangle gets a negative value.
    const int w = std::max(clientWidth, 0);
    const int h = std::max(clientHeight, 0);

    l.minWindowHeight = bottomPanel ? 670 : 530;
    l.bottomVisible = bottomPanel;
    l.bottomToggle = bottomPanel ? "\u2191\u2191\u2191" : "\u2193\u2193\u2193";
    const int panelH = bottomPanel ? kConsoleBottomPanelHeight : 0;

    l.minWindowWidth = watchesPanel ? 656 : 466;
    l.watchesVisible = watchesPanel;
    l.watchesToggle = watchesPanel ? "\u2190 \u2190" : "\u2192 \u2192";
    const int watchesW = watchesPanel ? kConsoleWatchesPanelWidth : 0;

    // Example with a client of 650 by 500 and both panels shown: partW is 460 and viewH is 360, so
    // the 140-wide strip lands at (320, 338).
    const int partW = std::max(w - watchesW, 0);
    const int viewH = std::max(h - panelH, 0);
    l.view = {0, 0, partW, viewH};
    l.bottomPanel = {0, viewH, partW, panelH};
    l.watchesPanel = {partW, 0, watchesW, h};
    const int stripW = (watchesPanel || tracerActive) ? 140 : 90;
    l.strip = {std::max(partW - stripW, 0), std::max(viewH - kConsoleStripHeight, 0), stripW,
               kConsoleStripHeight};
    return l;
}

} // namespace mervo
