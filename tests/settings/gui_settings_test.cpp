/*
 * Checks GuiSettings over an IniStore file in a temporary folder. With no file, every getter
 * returns its built-in default; each setter writes its key to disk at once; each getter reads the
 * file again rather than a cached copy. Each test builds its own TempDir, IniStore and
 * GuiSettings, so no state passes from one test to the next.
 */
#include "settings/gui_settings.h"
#include "util/text.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;

TEST(GuiSettings, DefaultsWhenKeysAreMissing) {
    test::TempDir dir;
    IniStore ini(dir / "mervo-gui.ini");
    GuiSettings s(ini);
    EXPECT_TRUE(s.displaySplash());
    EXPECT_TRUE(s.dynamicHid());
    EXPECT_TRUE(s.associateLua());
    EXPECT_FALSE(s.startMinimised() || s.minimiseToTray() || s.saitekEnabled() || s.baro() ||
                 s.displayVas() || s.developer() || s.ipcWrites() || s.fullControl());
    EXPECT_FALSE(s.hotKey().has_value());
    EXPECT_EQ(s.logLevel(), -1);
    // With the key absent, logLua and logGui return the argument they are given, so true and false
    // come back unchanged here.
    EXPECT_TRUE(s.logLua(true));
    EXPECT_FALSE(s.logGui(false));
    EXPECT_EQ(s.mainTop(), 200);
    EXPECT_EQ(s.mainLeft(), 200);
    EXPECT_EQ(s.consoleWidth(), 675);
    EXPECT_EQ(s.consoleHeight(), 5000);
    EXPECT_EQ(s.editorTop(), 100);
    EXPECT_EQ(s.editorWidth(), 0);
    EXPECT_EQ(s.tracerWatchList("B737"), "");
    EXPECT_EQ(s.panelPosition("B737", "GPS").right, 0);
}

TEST(GuiSettings, WritesKeyByKeyAndReadsWhatIsOnDiskNow) {
    test::TempDir dir;
    IniStore ini(dir / "mervo-gui.ini");
    GuiSettings s(ini);
    EXPECT_TRUE(s.setDisplaySplash(false));
    EXPECT_TRUE(s.setMinimiseToTray(true));
    EXPECT_TRUE(s.setHotKey(0x4000 | 0x8000 | 'L'));
    EXPECT_TRUE(s.setPanelPosition("FSX Default", "Radio Stack #2", {10, 20, 310, 220}));
    // The aircraft name is passed with spaces around it and read back below as "B737", so it is
    // trimmed before it becomes a key.
    EXPECT_TRUE(s.setTracerWatchList(" B737 ", "0110"));
    const std::string file = text::readFileBytes(dir / "mervo-gui.ini").value();
    // The written line ends in CR LF, and the boolean is stored as 0 or 1.
    EXPECT_NE(file.find("DisplaySplash=0\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("MinToTray=1\r\n"), std::string::npos);
    EXPECT_NE(file.find("[FSX Default]"), std::string::npos);

    EXPECT_FALSE(s.displaySplash());
    EXPECT_EQ(s.hotKey(), 0x4000 | 0x8000 | 'L');
    // Section lookup ignores case: "fsx default" finds the section written as "FSX Default".
    auto r = s.panelPosition("fsx default", "Radio Stack #2");
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_EQ(s.tracerWatchList("B737"), "0110");

    // Another writer's change is seen at once; usual INI spellings of booleans are read.
    std::ofstream(dir / "mervo-gui.ini", std::ios::binary)
        << "[General]\r\nDisplaySplash=true\r\nDeveloper=yes\r\nBaro=banana\r\n";
    EXPECT_TRUE(s.displaySplash());
    EXPECT_TRUE(s.developer());
    // An unrecognised spelling such as "banana" reads as false.
    EXPECT_FALSE(s.baro());
}
