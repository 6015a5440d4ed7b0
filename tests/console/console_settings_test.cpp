/*
 * Tests the console window keys kept in the GUI ini file, the logging check boxes, and the shared
 * logging controls that keep the main window and console in step. SetUp swaps in a fresh ini store
 * in a temporary folder and collects the commands passed to sendCommand. TearDown restores the
 * previous store and log settings so other tests see them unchanged.
 */
#include "console/console_hooks.h"
#include "console/console_settings.h"
#include "console/logging_controls.h"
#include "log/event_log.h"
#include "settings/settings_stores.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace mervo;

namespace {

class ConsoleSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = eventLog().settings();
        // setGuiIni returns the store it replaces; that store is kept for TearDown.
        savedIni_ = setGuiIni(std::make_unique<IniStore>(dir / "mervo-gui.ini"));
        consoleHooks() = {};
        consoleHooks().sendCommand = [this](const std::string& c) { sent.push_back(c); };
    }
    void TearDown() override {
        consoleHooks() = {};
        setGuiIni(std::move(savedIni_));
        eventLog().settings() = saved_;
    }
    IniStore& ini() { return *guiIni(); }

    test::TempDir dir;
    std::vector<std::string> sent;

private:
    LogSettings saved_;
    std::unique_ptr<IniStore> savedIni_;
};

} // namespace

TEST_F(ConsoleSettingsTest, WindowKeysDefaultsAndRoundTrip) {
    ConsoleWindowKeys k = ConsoleWindowKeys::load(ini());
    EXPECT_EQ(k.width, 675);
    // The defaults with an empty file are 675 wide, 5000 high, and all three flags off.
    EXPECT_EQ(k.height, 5000);
    EXPECT_FALSE(k.open || k.watches || k.panel);
    // The fields run top, left, width, height, open, watches, panel, as the assertions below show.
    k = {10, 20, 700, 600, true, true, false};
    k.save(ini());
    EXPECT_EQ(ini().readString("Windows", "ConsoleOpen", ""), "1");
    ConsoleWindowKeys back = ConsoleWindowKeys::load(ini());
    EXPECT_EQ(back.top, 10);
    EXPECT_EQ(back.left, 20);
    EXPECT_EQ(back.width, 700);
    EXPECT_EQ(back.height, 600);
    EXPECT_TRUE(back.open && back.watches && !back.panel);
}

TEST_F(ConsoleSettingsTest, FsuipcLoggingBoxesSendAndStore) {
    applyFsuipcLogOption(&ini(), FsuipcLogOption::IpcWrites, true);
    applyFsuipcLogOption(&ini(), FsuipcLogOption::Controls, false);
    applyFsuipcLogOption(&ini(), FsuipcLogOption::Vri, true);
    applyFsuipcLogOption(&ini(), FsuipcLogOption::FullControl, true);
    // Four calls give three commands: the FullControl option is stored but sends nothing.
    EXPECT_EQ(sent, (std::vector<std::string>{"LG:S:2", "LG:C:10", "LG:S:6"}));
    EXPECT_TRUE(ini().readBool("Logging", "IPCwrites", false));
    EXPECT_FALSE(ini().readBool("Logging", "IPCcontrols", true));
    EXPECT_TRUE(ini().readBool("Logging", "FullControl", false));
}

TEST_F(ConsoleSettingsTest, LoggingControlsKeepBothCopiesInStep) {
    int mainWindowUpdates = 0, consoleUpdates = 0;
    int a = loggingControls().addListener([&] { ++mainWindowUpdates; });
    // A listener that writes back its controls does not start another round.
    int b = loggingControls().addListener([&] {
        ++consoleUpdates;
        // Writing back an unchanged value must not notify again, so each listener runs once per
        // change, three times in all.
        loggingControls().setGuiEvents(loggingControls().guiEvents());
    });
    loggingControls().setLuaEvents(false);
    loggingControls().setLevel(3);
    loggingControls().setLuaEvents(true);
    EXPECT_EQ(eventLog().settings().level, 3);
    EXPECT_EQ(ini().readInt("Logging", "MervoLogLevel", -1), 3);
    EXPECT_TRUE(ini().readBool("Logging", "LUA", false));
    // The framework's level is the GUI level only while Lua events are logged.
    EXPECT_EQ(sent, (std::vector<std::string>{"DD:0", "DD:0", "DD:3"}));
    EXPECT_EQ(mainWindowUpdates, 3);
    EXPECT_EQ(consoleUpdates, 3);

    sent.clear();
    consoleHooks().tracerActive = [] { return true; };
    loggingControls().setLuaEvents(false);
    // With the tracer active, turning Lua events off also sends the pause command after the level.
    EXPECT_EQ(sent, (std::vector<std::string>{"DD:0", "GL:_pause_"}));
    loggingControls().removeListener(a);
    loggingControls().removeListener(b);
}
