/*
 * Checks consoleLayout, which turns a client width and height plus three flags (bottom panel,
 * watches panel, tracer) into a minimum window size, panel rectangles, the control strip and the
 * toggle captions.
 */
#include "console/console_layout.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(ConsoleLayout, PanelsShownAndHidden) {
    // Outer 675 x 700 is a client area of 659 x 662.
    const int w = 675 - kConsoleFrameWidth, h = 700 - kConsoleFrameHeight;

    ConsoleLayout none = consoleLayout(w, h, false, false, false);
    EXPECT_EQ(none.minWindowWidth, 466);
    EXPECT_EQ(none.minWindowHeight, 530);
    EXPECT_EQ(none.view, (LayoutRect{0, 0, 659, 662})); // window height - 38
    EXPECT_FALSE(none.bottomVisible);
    EXPECT_EQ(none.bottomPanel.h, 0);
    EXPECT_EQ(none.watchesPanel.w, 0);
    EXPECT_EQ(none.strip, (LayoutRect{659 - 90, 662 - 22, 90, 22})); // top = height - 60
    EXPECT_EQ(none.bottomToggle, "\u2193\u2193\u2193");
    EXPECT_EQ(none.watchesToggle, "\u2192 \u2192");

    ConsoleLayout both = consoleLayout(w, h, true, true, false);
    EXPECT_EQ(both.minWindowWidth, 656);
    EXPECT_EQ(both.minWindowHeight, 670);
    // 469 = 659 - 190 leaves room for the watches panel, and 522 = 662 - 140 for the bottom panel.
    EXPECT_EQ(both.view, (LayoutRect{0, 0, 659 - 190, 662 - 140})); // width - 190 - 16
    EXPECT_EQ(both.bottomPanel, (LayoutRect{0, 522, 469, 140}));
    EXPECT_EQ(both.watchesPanel, (LayoutRect{469, 0, 190, 662}));
    // The strip sits at the lower right corner of the view and widens from 90 to 140 when the
    // watches panel shows.
    EXPECT_EQ(both.strip, (LayoutRect{469 - 140, 522 - 22, 140, 22})); // height - 140 - 60
    EXPECT_EQ(both.bottomToggle, "\u2191\u2191\u2191");
    EXPECT_EQ(both.watchesToggle, "\u2190 \u2190");

    // The tracer widens the strip even without the watches panel.
    EXPECT_EQ(consoleLayout(w, h, false, false, true).strip.w, 140);
}
