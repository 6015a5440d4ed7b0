// The 2D panel tools against real windows under Wine: the test creates windows of the
// simulator's classes and styles and presses F1, F2 and F3 through PanelTools.
#include "desktop/panel_tools.h"
#include "settings/ini_store.h"

#include "support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace mervo {
namespace {

void registerClass(const char* name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    RegisterClassA(&wc); // a second test finds it registered already
}

struct Window {
    Window(const char* className, const char* title, uint32_t style, RECT r) {
        registerClass(className);
        handle =
            CreateWindowExA(0, className, title, style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~Window() { DestroyWindow(handle); }
    uint32_t style() const { return static_cast<uint32_t>(GetWindowLongA(handle, GWL_STYLE)); }
    RECT normal() const {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        GetWindowPlacement(handle, &p);
        return p.rcNormalPosition;
    }
    uintptr_t id() const { return reinterpret_cast<uintptr_t>(handle); }
    HWND handle = nullptr;
};

long width(RECT r) {
    return r.right - r.left;
}
long height(RECT r) {
    return r.bottom - r.top;
}

struct Tools {
    test::TempDir dir;
    IniStore settings{dir / "mervo-gui.ini"};
    std::unique_ptr<SimWindows> windows = makePlatformSimWindows();
    std::vector<std::string> messages;
    PanelTools tools{*windows, settings,
                     [this](std::string_view text, int16_t) { messages.emplace_back(text); }};
};

// What F1 and F3 do, by window class and style.
struct StyleCase {
    const char* className;
    uint32_t style;
    bool saved;         // F1 stores its four position keys
    uint32_t afterF3;   // style after the first F3
    long shrink;        // pixels lost in width and height by the first F3
    uint32_t afterF3F3; // style after the second F3
};

class PanelStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(PanelStyles, F1SavesAndF3SwitchesTitlesAndBack) {
    const StyleCase& c = GetParam();
    Tools t;
    Window w(c.className, "Overhead", c.style, {100, 120, 500, 420});
    ASSERT_TRUE(w.handle);
    ASSERT_EQ(w.style(), c.style) << "the system kept the style the test asked for";
    const RECT before = w.normal();

    t.tools.savePositions("B737");
    EXPECT_EQ(t.settings.read("B737", "Overhead #Left").has_value(), c.saved);
    if (c.saved) {
        EXPECT_EQ(t.settings.readInt("B737", "Overhead #Left", 0), before.left);
        EXPECT_EQ(t.settings.readInt("B737", "Overhead #Top", 0), before.top);
        EXPECT_EQ(t.settings.readInt("B737", "Overhead #Right", 0), before.right);
        EXPECT_EQ(t.settings.readInt("B737", "Overhead #Bottom", 0), before.bottom);
        EXPECT_EQ(t.messages, std::vector<std::string>{"MERVO: 2D panels positions saved..."});
    }

    t.tools.switchPanelTitles("B737");
    EXPECT_EQ(w.style(), c.afterF3);
    EXPECT_EQ(w.normal().left, before.left);
    EXPECT_EQ(w.normal().top, before.top);
    EXPECT_EQ(width(w.normal()), width(before) - c.shrink);
    EXPECT_EQ(height(w.normal()), height(before) - c.shrink);

    t.tools.switchPanelTitles("B737");
    EXPECT_EQ(w.style(), c.afterF3F3);
    if (c.afterF3F3 == c.style) {
        EXPECT_EQ(width(w.normal()), width(before));
        EXPECT_EQ(height(w.normal()), height(before));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PanelStyles,
                         ::testing::Values(
                             // Panels with a frame lose title and frame, and get both back.
                             StyleCase{"FS98FLOAT", 0x94CC0000, true, 0x94880000, 1, 0x94CC0000},
                             StyleCase{"FS98FLOAT", 0x94CD0000, true, 0x94880000, 1, 0x94CD0000},
                             // A panel already without title is left alone by the first F3; the
                             // second one gives every untitled panel its title.
                             StyleCase{"FS98FLOAT", 0x94880000, false, 0x94880000, 0, 0x94CC0000},
                             // Other styles and other classes are never touched.
                             StyleCase{"FS98FLOAT", 0x96000000, false, 0x96000000, 0, 0x96000000},
                             StyleCase{"OtherFloat", 0x94CC0000, false, 0x94CC0000, 0,
                                       0x94CC0000}));

TEST(PanelToolsWin, F2SwitchesTheSimulatorFrameAndFillsTheScreen) {
    Tools t;
    Window sim("FS98MAIN", "Prepar3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 60, 650, 560});
    ASSERT_TRUE(sim.handle);
    const uint32_t framed = sim.style();
    ASSERT_EQ(framed & 0x00C40000u, 0x00C40000u);

    t.tools.switchSimFrame();
    EXPECT_EQ(sim.style(), framed & ~0x00C40000u);
    RECT r{};
    GetWindowRect(sim.handle, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(width(r), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height(r), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(t.tools.simFrameRemoved());

    t.tools.switchSimFrame();
    EXPECT_EQ(sim.style(), framed);
    EXPECT_FALSE(t.tools.simFrameRemoved());
}

TEST(PanelToolsWin, RestoreMovesEachPanelOnceAndPruneForgetsClosedOnes) {
    Tools t;
    t.settings.writeInt("B737", "Radio #Left", 10);
    t.settings.writeInt("B737", "Radio #Top", 20);
    t.settings.writeInt("B737", "Radio #Right", 310);
    t.settings.writeInt("B737", "Radio #Bottom", 220);
    auto panel =
        std::make_unique<Window>("FS98FLOAT", "Radio", 0x94CC0000, RECT{400, 400, 500, 450});

    t.tools.restorePositions("B737");
    RECT r{};
    GetWindowRect(panel->handle, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(width(r), 300);
    EXPECT_EQ(height(r), 200);
    ASSERT_EQ(t.tools.remembered().size(), 2u);

    // Moved by the user afterwards: a restored panel stays where the user put it.
    MoveWindow(panel->handle, 600, 600, 100, 100, TRUE);
    t.tools.restorePositions("B737");
    GetWindowRect(panel->handle, &r);
    EXPECT_EQ(r.left, 600);

    panel.reset(); // the simulator closed it
    t.tools.prune();
    EXPECT_EQ(t.tools.remembered(), std::vector<uintptr_t>{0});
}

} // namespace
} // namespace mervo
