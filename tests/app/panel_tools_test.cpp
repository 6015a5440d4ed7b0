// The panel tools' rules against scripted windows; the real windows are in
// tests/win/panel_tools_win_test.cpp.
#include "desktop/panel_tools.h"
#include "settings/ini_store.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace mervo {
namespace {

// One scripted window: the entry that enumeration lists, its normal rectangle, and whether
// moveAndShow has placed it.
struct FakeWindow {
    TopWindow top;
    WindowRect rect;
    bool moved = false;
};

// The windows live in a std::map keyed by handle, so topLevelWindows lists them in rising handle
// order; a set failWith makes enumeration throw a copy of that error.
class FakeSimWindows final : public SimWindows {
public:
    bool available() const override { return true; }
    std::vector<TopWindow> topLevelWindows() override {
        if (failWith)
            throw *failWith;
        std::vector<TopWindow> list;
        for (auto& [h, w] : windows)
            list.push_back(w.top);
        return list;
    }
    std::optional<uint32_t> style(uintptr_t h) override {
        auto it = windows.find(h);
        return it == windows.end() ? std::nullopt : std::optional(it->second.top.style);
    }
    // at() throws std::out_of_range for a handle that was never added or has been erased.
    void setStyle(uintptr_t h, uint32_t s) override { windows.at(h).top.style = s; }
    WindowRect normalRect(uintptr_t h) override { return windows.at(h).rect; }
    void setNormalRect(uintptr_t h, const WindowRect& r) override { windows.at(h).rect = r; }
    // The position and size become left, top, right and bottom: x=10, y=20, w=300, hh=200 gives
    // {10, 20, 310, 220}.
    void moveAndShow(uintptr_t h, long x, long y, long w, long hh) override {
        windows.at(h).rect = {x, y, x + w, y + hh};
        windows.at(h).moved = true;
    }
    std::pair<long, long> screenSize() override { return {1920, 1080}; }

    void add(uintptr_t h, const char* cls, const char* title, uint32_t style, WindowRect r) {
        windows[h] = {{h, cls, title, style}, r};
    }
    std::map<uintptr_t, FakeWindow> windows;
    std::optional<std::runtime_error> failWith;
};

// Members are built in declaration order: the settings file path needs dir, and tools takes the
// windows and settings, so these must stay above tools. Every message text is collected, and the
// int16_t argument is ignored.
struct Fixture {
    test::TempDir dir;
    IniStore settings{dir / "mervo-gui.ini"};
    FakeSimWindows windows;
    std::vector<std::string> messages;
    PanelTools tools{windows, settings,
                     [this](std::string_view text, int16_t) { messages.emplace_back(text); }};
};

TEST(PanelTools, F1WithoutAnAircraftModuleSavesNothingAndShowsNoMessage) {
    Fixture f;
    f.windows.add(1, "FS98FLOAT", "Overhead", simwin::kPanelFramed, {1, 2, 3, 4});
    // An empty module name writes no section even though a panel window exists.
    f.tools.savePositions("");
    EXPECT_TRUE(f.settings.sections().empty());
    EXPECT_TRUE(f.messages.empty());
}

TEST(PanelTools, F1LogsEachPanelOnTheConsoleWithItsRectangle) {
    Fixture f;
    test::LogCapture log(true);
    eventLog().settings().guiEvents = true;
    // Saving under "B737" stores the rectangle's bottom value, 220, under the key "Overhead
    // #Bottom", and logs one found line and four coordinate lines.
    f.windows.add(1, "FS98FLOAT", "Overhead", simwin::kPanelFramedMaxBox, {10, 20, 310, 220});
    f.tools.savePositions("B737");
    EXPECT_EQ(f.settings.readInt("B737", "Overhead #Bottom", 0), 220);
    EXPECT_EQ(log.console,
              (std::vector<std::string>{"[MERVO] FSX 2D Panel found: Overhead",
                                        "[MERVO]       Left: 10", "[MERVO]        Top: 20",
                                        "[MERVO]      Right: 310", "[MERVO]     Bottom: 220"}));
}

TEST(PanelTools, RestoreUsesOnlyTheActiveModulesSectionAndRemembersUnmovedPanels) {
    Fixture f;
    f.settings.writeInt("A320", "Radio #Left", 10);
    f.settings.writeInt("A320", "Radio #Top", 20);
    f.settings.writeInt("A320", "Radio #Right", 310);
    f.settings.writeInt("A320", "Radio #Bottom", 220);
    f.settings.writeInt("B737", "Flat #Left", 10);
    f.settings.writeInt("B737", "Flat #Top", 50);
    f.settings.writeInt("B737", "Flat #Right", 310);
    f.settings.writeInt("B737", "Flat #Bottom", 50);
    f.windows.add(1, "FS98FLOAT", "Radio", simwin::kPanelFramed, {400, 400, 500, 500});
    f.windows.add(2, "FS98FLOAT", "Flat", simwin::kPanelFramed, {400, 400, 500, 500});

    f.tools.restorePositions("B737");
    // Radio has positions only under A320, so restoring for B737 leaves it alone.
    EXPECT_FALSE(f.windows.windows[1].moved) << "saved for another module";
    // Flat's saved top and bottom are both 50, and such an entry does not move the window.
    EXPECT_FALSE(f.windows.windows[2].moved) << "equal top and bottom";
    EXPECT_EQ(f.tools.remembered(), (std::vector<uintptr_t>{0, 1, 2}));

    // Remembered: a later tick for the right module no longer moves them.
    f.tools.restorePositions("A320");
    EXPECT_FALSE(f.windows.windows[1].moved);
}

TEST(PanelTools, PruneForgetsClosedAndRestyledPanelsSoANewOneIsRestoredAgain) {
    Fixture f;
    f.windows.add(1, "FS98FLOAT", "Radio", simwin::kPanelFramed, {});
    f.windows.add(2, "FS98FLOAT", "Map", simwin::kPanelFramed, {});
    f.tools.restorePositions("B737");
    f.windows.windows.erase(1);
    // kPanelNoTitle still counts as a panel style, so prune keeps handle 2 and drops only the
    // erased handle 1.
    f.windows.windows[2].top.style = simwin::kPanelNoTitle; // untitled by F3: still a panel
    f.tools.prune();
    EXPECT_EQ(f.tools.remembered(), (std::vector<uintptr_t>{0, 2}));
    // After this style change, prune forgets handle 2 as well, leaving only 0 in the remembered
    // list.
    f.windows.windows[2].top.style = 0x10000000;
    f.tools.prune();
    EXPECT_EQ(f.tools.remembered(), std::vector<uintptr_t>{0});
}

TEST(PanelTools, AFailingEnumerationIsLoggedAndEndsTheStep) {
    Fixture f;
    test::LogCapture log;
    // Enumeration now throws; each tool must log its own prefixed line with the error text and
    // return instead of passing the exception on.
    f.windows.failWith.emplace("EnumWindows failed (5)");
    f.tools.savePositions("B737");
    f.tools.restorePositions("B737");
    EXPECT_TRUE(log.fileHas("FSX2D_EnumAndSave - CheckUserLibrary EnumWindows failed (5)"));
    EXPECT_TRUE(log.fileHas("FSX2D_EnumAndRestore - CheckUserLibrary EnumWindows failed (5)"));
}

TEST(PanelTools, WithoutSimulatorWindowsEachToolLogsOneLine) {
    test::TempDir dir;
    IniStore settings(dir / "mervo-gui.ini");
    NoSimWindows none;
    // An empty message callback: with no simulator windows, nothing here is expected to show a
    // message.
    PanelTools tools(none, settings, {});
    test::LogCapture log;
    tools.savePositions("B737");
    tools.switchSimFrame();
    tools.switchPanelTitles("B737");
    tools.restorePositions("B737"); // every tick: silent
    tools.prune();
    // Three of the five calls log the no-windows text; restorePositions, which runs on every tick,
    // must stay silent.
    EXPECT_EQ(std::count_if(log.file.begin(), log.file.end(),
                            [](const std::string& l) {
                                return l.find(kNoSimWindowsText) != std::string::npos;
                            }),
              3);
    EXPECT_FALSE(tools.panelTitlesRemoved());
}

} // namespace
} // namespace mervo
