// Unsaved edits as a user meets them: HOME on the joystick page asks before it drops them, a
// new device that needs its setup waits beside them, closing with a modified editor tab can be
// cancelled without anything shut down, and a panel save that fails keeps them.
#include "journeys/vri_fixture.h"

#include <algorithm>
#include <fstream>

namespace mervo::journey {
namespace {

// Module name the selector must show; it is also the folder of the joystick file under the demo's
// config.
constexpr const char* kAirbus = "Airbus A320neo";
// Key of the X52 in the joystick file's JSTK table, as used by x52Button4.
constexpr const char* kX52 = "06A3075C0";
// Log line counted before and after a save to tell whether the framework reloaded.
constexpr const char* kReloaded = "[S] Configuration reloaded";

// trimmed strips leading spaces only, so any trailing space still makes the comparison fail.
bool showsModule(const Widget& w, const std::string& module) {
    return trimmed(w.text) == module;
}

class UnsavedEditsJourney : public VriJourney {
protected:
    // The file the joystick page writes for the Airbus; it is read before and after to catch any
    // write.
    fs::path airbusJoysticks() const {
        return demo->config / "aircrafts" / kAirbus / "config-hid.lua";
    }

    // The joystick page of the Airbus, on the X52, with "Do nothing" chosen for the "On Press"
    // of button 4 and not saved.
    void editOnTheJoystickPage(Mervo& m) {
        ASSERT_TRUE(m.waitFor(
            kSelector, [](const Widget& s) { return showsModule(s, kAirbus); }, 20000));
        ASSERT_TRUE(m.waitFor(
            "btn_joysticks", [](const Widget& w) { return w.enabled; }, 15000));
        ASSERT_TRUE(m.click("btn_joysticks"));
        ASSERT_TRUE(m.waitFor("_hid_devimage_1", [](const Widget& w) { return w.visible; }));
        // Searches device labels 1 to 10 for the first one that mentions "Saitek Device". x52
        // stays 0 when none does, and the assert below then fails.
        int x52 = 0;
        for (int k = 1; k <= 10 && !x52; ++k)
            if (m.get("_hid_devlabel_" + std::to_string(k)).text.find("Saitek Device") !=
                std::string::npos)
                x52 = k;
        ASSERT_GT(x52, 0);
        ASSERT_TRUE(m.click("_hid_devimage_" + std::to_string(x52)));
        // A fixed pause, not a wait on a widget, comes before the keys go to the device's page.
        pause(300);
        // Ctrl+Home goes to the first row, three Downs reach the fourth, Right moves one column,
        // and Menu opens that cell's menu.
        for (const char* k : {"Ctrl+Home", "Down", "Down", "Down", "Right", "Menu"})
            ASSERT_TRUE(m.key(k)) << k;
        ASSERT_TRUE(m.menuOpen());
        for (const char* k : {"Up", "Up", "Return"}) // "Do nothing", second from the end
            ASSERT_TRUE(m.key(k)) << k;
        // An enabled save button is the sign that the page counts itself changed.
        ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
            << "the choice did not mark the page changed";
    }

    std::string x52Button4() const {
        // For example JSTK["06A3075C0"][4]="Do_nothing", the line a save of this edit must put in
        // the file.
        return std::string("JSTK[\"") + kX52 + "\"][4]=\"Do_nothing\"";
    }
};

TEST_F(UnsavedEditsJourney, HomeOnTheJoystickPageAsksBeforeDroppingTheEdits) {
    Mervo& m = startMervo("home");
    // Read before the edit, so the end of the test can prove the dropped edit never reached the
    // file.
    const std::string before = readFile(airbusJoysticks());
    editOnTheJoystickPage(m);

    m.mark("home, cancelled");
    ASSERT_TRUE(m.click("btn_home"));
    std::string answer;
    ASSERT_TRUE(m.waitForMessage("Ignore changes?", 10000, &answer)) << answer;
    EXPECT_EQ(m.probe("button Cancel"), "ok");
    // A fixed pause lets a wrong page change take place before the checks below.
    pause(300);
    EXPECT_TRUE(m.get("vtButtons").visible) << "the page was left";
    EXPECT_TRUE(m.get("btn_save").enabled) << "the edits were dropped";

    m.mark("home, confirmed");
    ASSERT_TRUE(m.click("btn_home"));
    ASSERT_TRUE(m.waitForMessage("Ignore changes?", 10000, &answer)) << answer;
    EXPECT_EQ(m.probe("button OK"), "ok");
    EXPECT_TRUE(m.waitFor("vtButtons", [](const Widget& w) { return !w.visible; }));
    EXPECT_FALSE(m.get("btn_save").enabled);
    ASSERT_EQ(m.close(), 0);
    // Compared only after the program has closed, so a write made during shutdown would also fail
    // this check.
    EXPECT_EQ(readFile(airbusJoysticks()), before) << "dropped edits reached the file";
}

TEST_F(UnsavedEditsJourney, ANewDeviceWaitsBesideTheEditsUntilTheyAreSaved) {
    Mervo& m = startMervo("new-device");
    editOnTheJoystickPage(m);
    // Counted after the edit, so only a reload caused by the save can raise it.
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);

    // A stick the registry does not know yet: an X52 of another product ID.
    m.mark("plug a new device");
    std::string x52 = readFile(demo->devices / "saitek_x52.json");
    const size_t pid = x52.find("\"075C\"");
    ASSERT_NE(pid, std::string::npos);
    // Replaces the first quoted "075C", six characters with its quotes, by "075D", giving a device
    // the registry has not seen.
    x52.replace(pid, 6, "\"075D\"");
    const fs::path newStick = demo->root / "new_stick.json";
    { std::ofstream(newStick, std::ios::binary) << x52; }
    ASSERT_TRUE(standin->plug(newStick));
    ASSERT_TRUE(m.waitFor(
        "lbSetupRequest", [](const Widget& w) { return w.visible; }, 20000))
        << "no setup request beside the edits";
    EXPECT_TRUE(m.get("vtButtons").visible) << "the page was left";
    EXPECT_TRUE(m.get("btn_save").enabled) << "the edits were dropped";
    // Synchronisation is off until the setup is done, as before.
    EXPECT_TRUE(waitUntil(
        [&] {
            std::string error;
            // The parse error is not checked; a file that does not yet read "0" just keeps the
            // wait going.
            return configSysValues(demo->configSys(), &error)["FSXSYNC"] == "0";
        },
        10000));

    m.mark("save the edits");
    ASSERT_TRUE(m.click("btn_save"));
    EXPECT_TRUE(waitUntil(
        [&] { return readFile(airbusJoysticks()).find(x52Button4()) != std::string::npos; }, 10000))
        << readFile(airbusJoysticks());
    // Loading the saved file the way the framework does must give an empty string.
    EXPECT_EQ(loadLikeFramework(airbusJoysticks(), demo->config / "system"), "");
    // Then the start page, with the setup request of the new device.
    EXPECT_TRUE(m.waitFor(
        "vtButtons", [](const Widget& w) { return !w.visible; }, 10000));
    EXPECT_TRUE(m.waitFor(
        "lbHidSetupRequired", [](const Widget& w) { return w.visible; }, 10000));
    // After the save, the request beside the edits gives way to the start page's own setup notice.
    EXPECT_FALSE(m.get("lbSetupRequest").visible);
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), kReloaded) > reloadsBefore; }, 10000))
        << "the framework did not reload the saved file";
    ASSERT_EQ(m.close(), 0);
}

TEST_F(UnsavedEditsJourney, ClosingWithAModifiedEditorTabCanBeCancelled) {
    Mervo& m = startMervo("close");
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return showsModule(s, kAirbus); }, 20000));
    // The path is canonical because the editor's label must equal its text exactly.
    const fs::path actions =
        fs::canonical(demo->modules / "mervo" / "aircrafts" / "Boeing 737-800" / "actions.lua");
    const std::string before = readFile(actions);
    // A second copy started with the file must exit with 0, and the running copy must then open
    // the file.
    ASSERT_EQ(runSecondCopy(*demo, actions), std::optional<int>(0));
    ASSERT_TRUE(m.waitFor(
        "lbEditorFile", [&](const Widget& w) { return w.text == actions.string(); }, 15000));

    m.mark("edit in the editor");
    ASSERT_TRUE(m.click("edtLua"));
    ASSERT_TRUE(m.type("-- mine"));
    ASSERT_TRUE(m.waitFor("lbSave", [](const Widget& w) { return w.enabled; }))
        << "the tab is not modified";

    m.mark("close, cancelled");
    ASSERT_EQ(m.probe("close"), "ok");
    std::string answer;
    ASSERT_TRUE(m.waitForMessage("Save before close?", 10000, &answer)) << answer;
    EXPECT_EQ(m.probe("button Cancel"), "ok");
    // A fixed second gives any second question or shutdown step time to show before the checks.
    pause(1000);
    // Nothing was shut down: no second question, the window, the editor and the link live on.
    EXPECT_EQ(m.probe("windows").find("Save before close?"), std::string::npos);
    EXPECT_TRUE(m.running());
    EXPECT_TRUE(m.get("frmEditor").visible);
    EXPECT_TRUE(m.get("lbSave").enabled);
    // After the cancel, neither the shutdown line nor the shutdown commands may appear in the
    // logs.
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO Shutting Down"), 0);
    // The shutdown's own commands; "GL:_clear_" also comes from the Console's watches.
    EXPECT_EQ(countIn(demo->fsuipcLog(), "[S] Command: ST:"), 0) << "the framework was told";
    EXPECT_EQ(countIn(demo->fsuipcLog(), "[S] Command: SC:"), 0) << "the framework was told";
    // The main timer still follows the simulator's aircraft.
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    EXPECT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return showsModule(s, kBoeingModule); }, 20000))
        << "the main timer stopped";

    m.mark("close, the edit let go");
    ASSERT_EQ(m.probe("close"), "ok");
    ASSERT_TRUE(m.waitForMessage("Save before close?", 10000, &answer)) << answer;
    // "No" closes without saving, so the file must still match its text from before the edit.
    EXPECT_EQ(m.probe("button No"), "ok");
    EXPECT_EQ(m.waitExit(30000), std::optional<int>(0)) << "asked again, or did not end";
    EXPECT_EQ(readFile(actions), before);
    EXPECT_EQ(countIn(demo->mervoLog(), "MERVO Shutting Down"), 1);
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), "[S] Command: SC:") == 1; }, 15000));
    // Exactly one shutdown is allowed: one SC command and no second call in the log.
    EXPECT_EQ(countIn(demo->mervoLog(), "Shutdown called again"), 0);
}

TEST_F(UnsavedEditsJourney, AFailedPanelSaveKeepsTheEditsAndReloadsNothing) {
    Mervo& m = startMervo("failed-save");
    ASSERT_TRUE(followBoeing(m));
    Widget line;
    ASSERT_TRUE(enterMcpPage(m, &line)) << line.answer;
    const fs::path file = boeingConfig() / "config-mcp2.lua";
    const std::string before = readFile(file);

    m.mark("choose an action");
    ASSERT_TRUE(chooseFirstModuleFunction(m, "shpEFIS_FPV"));
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }));
    const std::string chosen = m.get("lbEFIS1_FPV").text;
    // The chosen function must differ from the demo file's, or the check after the failed save
    // could not tell a kept edit from a dropped one.
    ASSERT_NE(chosen, "EFIS MAP mode");

    // The module's file cannot be replaced: a folder with content stands in its place.
    m.mark("save fails");
    const fs::path aside = demo->root / "config-mcp2.lua.aside";
    fs::rename(file, aside);
    // A folder with content now sits at the file's path, so the save cannot replace the file.
    fs::create_directories(file / "kept");
    // Counted now, so any reload caused by the failed save would show.
    const int reloadsBefore = countIn(demo->fsuipcLog(), kReloaded);
    ASSERT_TRUE(m.click("btn_save"));
    std::string answer;
    EXPECT_TRUE(m.waitForMessage("was not saved", 10000, &answer)) << answer;
    EXPECT_EQ(m.probe("button OK"), "ok");
    // A fixed pause lets any late change to the page take place before it is checked.
    pause(1500);
    EXPECT_EQ(m.get("lbEFIS1_FPV").text, chosen) << "the edit was dropped";
    EXPECT_TRUE(m.get("btn_save").enabled);
    EXPECT_FALSE(m.get("imgSaved").visible) << "a tick for a failed save";
    EXPECT_EQ(countIn(demo->fsuipcLog(), kReloaded), reloadsBefore)
        << "the framework was asked to reload";

    // The way free again, the same edit saves.
    m.mark("save again");
    // remove_all deletes the folder and its content, and the original file goes back unchanged.
    fs::remove_all(file);
    fs::rename(aside, file);
    EXPECT_EQ(readFile(file), before);
    ASSERT_TRUE(m.click("btn_save"));
    std::string function = chosen;
    // Labels use spaces and the file uses underscores: "EFIS MAP mode" is saved as EFIS_MAP_mode.
    std::replace(function.begin(), function.end(), ' ', '_');
    EXPECT_TRUE(waitUntil(
        [&] {
            return readFile(file).find("[\"FPV.\"] = \"" + function + "\"") != std::string::npos;
        },
        10000))
        << readFile(file);
    // A disabled save button shows the page no longer counts itself changed.
    EXPECT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return !w.enabled; }));
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), kReloaded) > reloadsBefore; }, 10000));
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
    ASSERT_EQ(m.close(), 0);
}

} // namespace
} // namespace mervo::journey
