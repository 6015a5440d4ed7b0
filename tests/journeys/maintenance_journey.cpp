// The Maintenance page in the real program: the user opens it, types a backup target, backs
// the FSUIPC folder up and finds the dated, versioned folder there with everything in it.
#include "journeys/journey.h"

#include <fstream>

namespace mervo::journey {
namespace {

class MaintenanceJourney : public JourneyTest {};

TEST_F(MaintenanceJourney, BacksUpTheModulesFolderIntoTheChosenTarget) {
    const fs::path target = demo->root / "bk";
    fs::create_directories(target);
    Mervo& m = startMervo("maintenance backup");
    ASSERT_TRUE(m.running());
    m.mark("open maintenance");
    ASSERT_TRUE(m.click("lblSetup5"));
    ASSERT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.visible; }));
    // The whole tree is only worked on while no module is selected.
    EXPECT_EQ(m.get("lblModuleStatus").text, "Select --Aircrafts-- first");
    EXPECT_FALSE(m.get("btnSelectBackupTarget").enabled);
    // The selector follows the simulator's aircraft: synchronisation off, then the placeholder.
    ASSERT_TRUE(m.selectNoModule());
    ASSERT_TRUE(m.waitFor("btnSelectBackupTarget", [](const Widget& w) { return w.enabled; }));
    EXPECT_FALSE(m.get("btnBackup").enabled); // no target yet
    EXPECT_EQ(m.get("lblModuleStatus").text, "Nothing Selected");

    m.mark("type target");
    ASSERT_TRUE(m.click("edBackupTarget"));
    // The program runs in the FSUIPC folder, two levels below the demo copy.
    ASSERT_TRUE(m.type("../../bk"));
    ASSERT_TRUE(m.waitFor("edBackupTarget", [](const Widget& w) { return w.text == "../../bk"; }))
        << m.get("edBackupTarget").text;
    ASSERT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.enabled; }));

    m.mark("backup");
    ASSERT_TRUE(m.click("btnBackup"));
    std::string answer;
    EXPECT_TRUE(m.waitForMessage("backup successful", 30000, &answer)) << answer;
    EXPECT_EQ(m.probe("button OK"), "ok");

    fs::path folder;
    for (const auto& e : fs::directory_iterator(target))
        folder = e.path();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.filename().string().rfind("MERVO-", 0), 0u) << folder;
    for (const char* file : {"mervo.lua", "ipcReady.lua", "mervo/aircrafts/FSX Default/actions.lua",
                             "mervo-cfg/system/config-sys.lua"})
        EXPECT_EQ(readFile(folder / file), readFile(demo->modules / file)) << file;
    EXPECT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.enabled; }));
    EXPECT_FALSE(m.get("progressMaintenance").visible);

    // The fault diagnosis switch waits on this page.
    m.mark("fault diagnosis");
    const std::string before = m.get("btnFaultDiagnosis").text;
    ASSERT_TRUE(m.click("btnFaultDiagnosis"));
    EXPECT_TRUE(m.waitFor("btnFaultDiagnosis", [&](const Widget& w) {
        return !w.text.empty() && w.text != before;
    })) << before;
    ASSERT_TRUE(m.click("btnFaultDiagnosis"));
    EXPECT_TRUE(m.waitFor("btnFaultDiagnosis", [&](const Widget& w) { return w.text == before; }));
    m.close();
}

// A damaged installation restored from its backup through the page, over the existing files.
TEST_F(MaintenanceJourney, RestoresADamagedFileFromABackup) {
    const fs::path target = demo->root / "bk";
    fs::create_directories(target);
    // The program file makes the backup a complete installation.
    { std::ofstream(demo->modules / "mervo.exe") << "program"; }
    const std::string original = readFile(demo->modules / "mervo.lua");
    Mervo& m = startMervo("maintenance restore");
    ASSERT_TRUE(m.running());
    ASSERT_TRUE(m.click("lblSetup5"));
    ASSERT_TRUE(m.selectNoModule());
    ASSERT_TRUE(m.waitFor("btnSelectBackupTarget", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("edBackupTarget"));
    ASSERT_TRUE(m.type("../../bk"));
    ASSERT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("btnBackup"));
    ASSERT_TRUE(m.waitForMessage("backup successful"));
    EXPECT_EQ(m.probe("button OK"), "ok");
    fs::path folder;
    for (const auto& e : fs::directory_iterator(target))
        folder = e.path();
    ASSERT_FALSE(folder.empty());

    m.mark("damage and restore");
    { std::ofstream(demo->modules / "mervo.lua") << "broken"; }
    ASSERT_TRUE(m.click("edBackupTarget"));
    ASSERT_TRUE(m.type("/" + folder.filename().string()));
    ASSERT_TRUE(m.waitFor("btnRestore", [](const Widget& w) { return w.enabled; }))
        << m.get("edBackupTarget").text;
    ASSERT_TRUE(m.click("btnRestore"));
    // No to deleting first: the backup is restored over the existing files.
    ASSERT_TRUE(m.waitForMessage("delete the existing", 10000));
    EXPECT_EQ(m.probe("button No"), "ok");
    std::string answer;
    ASSERT_TRUE(m.waitForMessage("successfully restored", 30000, &answer)) << answer;
    EXPECT_EQ(m.probe("button No"), "ok");
    EXPECT_EQ(readFile(demo->modules / "mervo.lua"), original);
    EXPECT_EQ(readFile(demo->modules / "mervo.exe"), "program");
    EXPECT_EQ(
        readFile(demo->modules / ("MERVO_" + folder.filename().string().substr(6, 4) + ".exe")),
        "program");
    m.close();
}

} // namespace
} // namespace mervo::journey
