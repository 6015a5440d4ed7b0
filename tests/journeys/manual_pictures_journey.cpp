// The user's manual's pictures, taken from the real program in the demo against the stand-in:
// every page a user meets, at the window's fixed size, with numbered callouts on the controls
// the manual explains. Runs only when MERVO_MANUAL_PICTURES names the folder to write
// (`./run-demo.sh --screenshots docs/manual/pictures` does that); otherwise it is skipped.
#include "docs/manual_pictures.h"
#include "journeys/journey.h"

#include <cstdlib>
#include <fstream>

namespace mervo::journey {
namespace {

constexpr const char* kBoeing = "SimObjects/Airplanes/Boeing 737-800 Demo/aircraft.cfg";

class ManualPictures : public JourneyTest {
protected:
    fs::path folder;

    void SetUp() override {
        const char* to = std::getenv("MERVO_MANUAL_PICTURES");
        if (!to || !*to)
            GTEST_SKIP() << "MERVO_MANUAL_PICTURES names the folder for the manual's pictures";
        folder = fs::absolute(to);
        fs::create_directories(folder);
        JourneyTest::SetUp();
    }

    // A picture of `window` ("main", "active" or a window's name) with a callout numbered 1,
    // 2, ... on each of `callouts`, in the order given.
    void shoot(Mervo& m, const std::string& file, const std::string& window,
               const std::vector<std::string>& callouts = {}) {
        pause(700); // pending repaints and timers settle
        std::string command = "shot\t" + (folder / file).string() + "\t" + window;
        for (const auto& c : callouts)
            command += "\t" + c;
        EXPECT_EQ(m.probe(command), "ok") << file;
    }

    void open(Mervo& m, const std::string& button, const std::string& shows) {
        ASSERT_TRUE(m.click(button)) << button;
        Widget w;
        ASSERT_TRUE(m.waitFor(
            shows, [](const Widget& x) { return x.visible; }, 10000, &w))
            << shows << ": " << w.answer;
    }
};

TEST_F(ManualPictures, EveryPageFromTheRunningProgram) {
    Mervo& m = startMervo("pictures");
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.count > 1; }, 15000));
    // Backup and restore wait while a module is selected: this page comes first, with the
    // selector on its placeholder.
    ASSERT_TRUE(m.selectNoModule());
    open(m, "lblSetup5", "btnBackup");
    ASSERT_TRUE(m.waitFor("btnSelectBackupTarget", [](const Widget& w) { return w.enabled; }));
    shoot(m, "maintenance.png", "main",
          {"btnSelectBackupTarget", "btnBackup", "btnRestore", "btnCoreSource", "btnCoreAction",
           "btnModuleFolder", "btnModuleAction", "btnFaultDiagnosis"});
    open(m, "lblSetup0", "news");
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    ASSERT_TRUE(m.click("btn_fsx_sync")); // follow the simulator's aircraft again
    Widget selector;
    ASSERT_TRUE(m.waitFor(
        kSelector,
        [](const Widget& s) { return s.text.find("Boeing 737-800") != std::string::npos; }, 20000,
        &selector))
        << selector.answer;
    ASSERT_TRUE(m.waitFor(
        "btn_joysticks", [](const Widget& w) { return w.enabled; }, 15000));

    // The main window and its start page.
    shoot(m, "main-window.png", "main",
          {"btn_home", "btn_vri", "btn_cdu", "btn_joysticks", "btn_save", "btn_revert",
           "btn_fsx_sync", "AircraftSelector", "btnEditModule", "btnNewModule", "lbListFunctions",
           "lblVersion", "lblReload", "lblManual"});
    shoot(m, "start-page.png", "main",
          {"lblSetup0", "lblSetup1", "lblSetup2", "lblSetup3", "lblSetup4", "lblSetup5", "news"});
    open(m, "lblSetup4", "levelList");
    shoot(
        m, "setup-mervo.png", "main",
        {"cbSaitek", "cbDeveloper", "hotKey", "levelList", "lblConsole", "lblEditor", "lblTracer"});
    open(m, "lblSetup1", "tsSetupHid2");
    shoot(m, "hid-setup.png", "main",
          {"_hid_edt_name_4", "_hid_cbb_type_4", "_hid_chk_enabled_4", "btnHidSave",
           "btnListHidAssignments"});
    open(m, "lblSetup2", "gbVriSettings");
    shoot(m, "vri-setup.png", "main",
          {"cbMcpEnabled", "cbbVriType", "cbbMcpPort", "cbbVriDelay", "cbCduEnabled", "cbbCduPort",
           "btnVriSave", "gbFsuipcConfig", "btnMakeChanges"});

    // The assignment pages.
    open(m, "btn_joysticks", "vtButtons");
    // The demo's X52, whose buttons carry the fallback module's actions.
    ASSERT_TRUE(m.click("_hid_devimage_4"));
    pause(500);
    shoot(m, "joystick-page.png", "main",
          {"_hid_devimage_4", "rbUnshifted", "rbShifted1", "rbShifted2", "cbGLOBAL", "vtButtons"});
    open(m, "btn_vri", "lbEFIS1_FPV");
    shoot(m, "mcp-page.png", "main",
          {"shpEFIS_FPV", "lbEFIS1_FPV", "btnJump2_1_2", "btnJump2_1_3", "tsEFIS", "cbEFISMode3",
           "edtEFIS1_Ident", "gbPresetsEFIS1"});
    // The action menu of a hotspot.
    ASSERT_TRUE(m.click("shpEFIS_FPV"));
    ASSERT_TRUE(m.waitFor("pmMain", [](const Widget& w) { return w.visible; }));
    shoot(m, "action-menu.png", "pmMain");
    ASSERT_TRUE(m.key("Escape"));
    ASSERT_TRUE(m.waitFor("pmMain", [](const Widget& w) { return !w.visible; }));
    open(m, "btn_cdu", "pnCdu");
    shoot(m, "cdu-page.png", "main",
          {"shpCDU2_KEYA", "lbCDU2_KEYA", "edtCDU2_Ident", "gbPresetsCDU2"});

    // The module dialog, filled in for the demo's Cessna, which has no module yet.
    open(m, "btnNewModule", "frmNewModule");
    for (const auto& [field, keys] :
         {std::pair<const char*, std::vector<std::string>>{
              "edtModuleName", {"Shift+C", "E, S, S, N", "A, Space, 1, 7", "2"}},
          {"edtSearchString", {"C, E, S, S", "N, A"}}}) {
        ASSERT_TRUE(m.click(field)) << field;
        for (const auto& k : keys)
            ASSERT_TRUE(m.key(k)) << k;
    }
    ASSERT_TRUE(m.waitFor("btnCreate", [](const Widget& w) { return w.enabled; }));
    shoot(m, "module-dialog.png", "frmNewModule",
          {"edtModuleName", "edtSearchString", "lbxAircraftFolders", "rbTemplate", "cbbExisting",
           "btnCreate"});
    ASSERT_TRUE(m.click("btnCancel"));
    ASSERT_TRUE(m.waitFor("frmNewModule", [](const Widget& w) { return !w.visible; }));

    // The Console and the editor, opened from the settings page.
    open(m, "btn_home", "lblSetup4");
    open(m, "lblSetup4", "lblConsole");
    open(m, "lblConsole", "frmConsole");
    // Its control panel (F3) and watches (F4) shown.
    open(m, "lbPanelToggle", "pnBottom");
    open(m, "lbWatchesToggle", "pnWatches");
    shoot(m, "console.png", "frmConsole",
          {"synConsole", "lbPause", "lbPanelToggle", "lbWatchesToggle", "pnBottom", "mmFilter",
           "pnWatches"});
    ASSERT_TRUE(m.click("lblConsole"));
    const fs::path actions =
        fs::canonical(demo->modules / "mervo" / "aircrafts" / "Boeing 737-800" / "actions.lua");
    EXPECT_EQ(runSecondCopy(*demo, actions), std::optional<int>(0));
    Widget output;
    ASSERT_TRUE(m.waitFor(
        "edtOutput",
        [&](const Widget& w) { return w.text.find("Syntax Ok!") != std::string::npos; }, 15000,
        &output))
        << output.answer;
    shoot(m, "editor.png", "frmEditor",
          {"lbxFunctions", "lbTplDspShow", "lbSave", "tabsEditor", "edtOutput", "edtSearch",
           "edtReplace"});

    // The tracer, in developer mode.
    ASSERT_EQ(m.probe("click cbDeveloper"), "ok");
    ASSERT_TRUE(m.key("Ctrl+F1"));
    ASSERT_TRUE(m.waitFor("pgTracer", [](const Widget& w) { return w.visible; }));
    shoot(m, "tracer.png", "main",
          {"lbxTracerLvars", "btnReloadLvars", "btnLvarStart", "btnOffsetSet", "btnAddFavourite",
           "lbxControls", "btnSend"});
    // What the pictures were taken from, for the manual's test to compare with.
    if (!HasFailure()) {
        std::ofstream stamp(folder / manual::kPictureStamp, std::ios::binary);
        stamp << manual::pictureStamp(MERVO_SOURCE_DIR);
        EXPECT_TRUE(stamp.flush().good());
    }
    // The copy is ended with the journey; the pictures are all it had to leave.
}

} // namespace
} // namespace mervo::journey
