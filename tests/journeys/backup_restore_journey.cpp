// Backups and restores that go wrong, in the real program: a backup to a disk that runs full
// says "Backup failed" in the GUI and on the command line and leaves nothing to restore; a
// restore killed after the wipe is finished at the next start, which MERVO survives.
#include "journeys/journey.h"

#include <cstdlib>
#include <fstream>

namespace mervo::journey {
namespace {

const fs::path kProgram = fs::path(MERVO_BINARY_DIR) / "mervo";

class BackupRestoreJourney : public JourneyTest {
protected:
    void TearDown() override {
        ::unsetenv("MERVO_TEST_DISK_FULL_AFTER");
        ::unsetenv("MERVO_TEST_STOP_AT");
        JourneyTest::TearDown();
    }
    // The Maintenance page open with no module selected and `target` typed as the target.
    void openMaintenance(Mervo& m, const std::string& target) {
        ASSERT_TRUE(m.click("lblSetup5"));
        ASSERT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.visible; }));
        ASSERT_TRUE(m.selectNoModule());
        ASSERT_TRUE(m.waitFor("btnSelectBackupTarget", [](const Widget& w) { return w.enabled; }));
        ASSERT_TRUE(m.click("edBackupTarget"));
        ASSERT_TRUE(m.type(target));
        ASSERT_TRUE(m.waitFor("edBackupTarget", [&](const Widget& w) { return w.text == target; }))
            << m.get("edBackupTarget").text;
    }
    std::vector<fs::path> entries(const fs::path& folder) {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(folder))
            v.push_back(e.path());
        return v;
    }
};

TEST_F(BackupRestoreJourney, BackupToAFullDiskFailsAndIsNotOfferedForRestore) {
    const fs::path target = demo->root / "bk";
    fs::create_directories(target);
    { std::ofstream(demo->modules / "mervo.exe") << "program"; }
    // The disk takes five files, then it is full.
    ::setenv("MERVO_TEST_DISK_FULL_AFTER", "5", 1);
    Mervo& m = startMervo("full disk");
    ::unsetenv("MERVO_TEST_DISK_FULL_AFTER");
    ASSERT_TRUE(m.running());
    openMaintenance(m, "../../bk");
    ASSERT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.enabled; }));
    m.mark("backup");
    ASSERT_TRUE(m.click("btnBackup"));
    std::string answer;
    ASSERT_TRUE(m.waitForMessage("Backup failed", 30000, &answer)) << answer;
    EXPECT_EQ(answer.find("successful"), std::string::npos) << answer;
    EXPECT_EQ(m.probe("button OK"), "ok");
    // Nothing was left, under the backup's name or a temporary one, to be offered.
    EXPECT_TRUE(entries(target).empty());
    EXPECT_TRUE(m.waitFor("btnBackup", [](const Widget& w) { return w.enabled; }));
    EXPECT_FALSE(m.get("btnRestore").enabled);
    // One error line for the failure, not one per file.
    waitUntil(
        [&] {
            return countIn(demo->mervoLog(),
                           "[ERROR] CopyAllSubFolders - no space left on the target") > 0;
        },
        15000);
    EXPECT_EQ(countIn(demo->mervoLog(), "[ERROR] CopyAllSubFolders - no space left on the target"),
              1);
    EXPECT_EQ(countIn(demo->mervoLog(), "[ERROR] Modules and MERVO backup failed to"), 1);
    m.close();

    // The command line: "Backup failed" and exit 1.
    ChildProcess tool;
    const fs::path output = demo->root / "backup-tool.out";
    ASSERT_TRUE(tool.start({kProgram.string(), "--backup", target.string()}, demo->modules,
                           {{"MERVO_TEST_DISK_FULL_AFTER", "3"}}, output));
    EXPECT_EQ(tool.waitExit(60000), std::optional<int>(1)) << readFile(output);
    EXPECT_NE(readFile(output).find("Backup failed"), std::string::npos) << readFile(output);
    EXPECT_TRUE(entries(target).empty());
}

TEST_F(BackupRestoreJourney, RestoreKilledAfterTheWipeIsFinishedAtTheNextStart) {
    const fs::path target = demo->root / "bk";
    fs::create_directories(target);
    { std::ofstream(demo->modules / "mervo.exe") << "program"; }
    const std::string startScript = readFile(demo->modules / "mervo.lua");
    const std::string actions = readFile(demo->modules / "mervo/aircrafts/FSX Default/actions.lua");

    // A good backup from the command line.
    ChildProcess tool;
    const fs::path output = demo->root / "backup-tool.out";
    ASSERT_TRUE(
        tool.start({kProgram.string(), "--backup", target.string()}, demo->modules, {}, output));
    ASSERT_EQ(tool.waitExit(60000), std::optional<int>(0)) << readFile(output);
    const auto made = entries(target);
    ASSERT_EQ(made.size(), 1u);
    const std::string name = made[0].filename().string();

    // Damage, then a restore with wipe that the process does not survive past the wipe.
    { std::ofstream(demo->modules / "mervo.lua") << "broken"; }
    ::setenv("MERVO_TEST_STOP_AT", "cleared", 1);
    Mervo& m = startMervo("restore killed");
    ::unsetenv("MERVO_TEST_STOP_AT");
    ASSERT_TRUE(m.running());
    openMaintenance(m, "../../bk/" + name);
    ASSERT_TRUE(m.waitFor("btnRestore", [](const Widget& w) { return w.enabled; }));
    m.mark("restore");
    ASSERT_TRUE(m.click("btnRestore"));
    ASSERT_TRUE(m.waitForMessage("delete the existing", 10000));
    EXPECT_EQ(m.probe("button Yes"), "ok");
    ASSERT_TRUE(m.waitForMessage("absolutely sure", 10000));
    EXPECT_EQ(m.probe("button Yes"), "ok");
    ASSERT_TRUE(m.waitExit(60000).has_value()) << "the restore was not stopped";
    // Killed after the wipe: the framework's files are gone from the Modules folder.
    EXPECT_FALSE(fs::exists(demo->modules / "mervo.lua"));
    EXPECT_FALSE(fs::exists(demo->configSys()));
    EXPECT_TRUE(fs::exists(demo->modules.parent_path() / "Modules.mervo-journal"));

    // The next start finishes the restore, says so, and MERVO runs.
    Mervo& next = newMervo("after the kill");
    ASSERT_TRUE(next.launch());
    std::string answer;
    ASSERT_TRUE(next.waitForMessage("has finished it", 30000, &answer)) << answer;
    EXPECT_NE(answer.find(name), std::string::npos) << answer;
    EXPECT_EQ(next.probe("button OK"), "ok");
    ASSERT_TRUE(next.waitReady()) << "MERVO did not start after the recovery";
    EXPECT_EQ(countIn(demo->mervoLog(), "Restore MERVO - the interrupted restore from"), 1);
    EXPECT_EQ(readFile(demo->modules / "mervo.lua"), startScript);
    EXPECT_FALSE(readFile(demo->configSys()).empty());
    EXPECT_EQ(readFile(demo->modules / "mervo/aircrafts/FSX Default/actions.lua"), actions);
    EXPECT_EQ(readFile(demo->modules / ("MERVO_" + name.substr(6, name.find('-', 6) - 6) + ".exe")),
              "program");
    for (const char* left : {"Modules.mervo-journal", "Modules.mervo-staging", "Modules.mervo-old"})
        EXPECT_FALSE(fs::exists(demo->modules.parent_path() / left)) << left;
    next.close();
}

} // namespace
} // namespace mervo::journey
