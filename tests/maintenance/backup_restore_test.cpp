// Backups that fail, restores that are interrupted, links and backups kept inside the tree:
// real files in a temporary folder.
#include "maintenance/backup_manifest.h"
#include "maintenance/maintenance.h"
#include "maintenance/maintenance_tool.h"
#include "maintenance/tree_copy.h"
#include "maintenance/tree_swap.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tree_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace mervo::maintenance {
namespace {

using mervo::test::slurp;
using mervo::test::snapshot;
using mervo::test::write;
// Returns the sorted names of the folder's direct entries, so an empty result shows no folder of
// any name was left behind.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(folder))
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// What a kill does to the work: it ends where it stands, nothing cleans up.
struct Killed {};

// A small installation in "sim/Modules" and an empty "backups" beside it.
class Tree : public ::testing::Test {
protected:
    // The backups folder sits beside sim, outside the working folder, because a backup target
    // inside the folder being backed up is refused.
    void SetUp() override {
        working = dir.path() / "sim" / "Modules";
        write(working / "mervo.exe", "program v1");
        write(working / "mervo2.log", "log");
        write(working / "mervo.lua", "-- start script");
        write(working / "ipcReady.lua", "-- ready");
        write(working / "fsuipc6.ini", "[General]\r\n");
        write(working / "mervo/aircrafts/FSX Default/actions.lua", "function a() end");
        write(working / "mervo/libs/lib-user.lua", "-- user");
        write(working / "mervo/data/fonts/consola.TTF", "font");
        write(working / "mervo-cfg/system/config-sys.lua", "CFG = {}");
        fs::create_directories(dir.path() / "backups");
    }
    // The three hooks are process-wide, so they are reset even when a test fails partway. The copy
    // fault is ended with -1, since 0 still makes the first file fail, as the second half of the
    // full-disk test shows.
    void TearDown() override {
        setCopyWriteFault(-1);
        setSwapStepHook(nullptr);
        setCrossDeviceMoves(false);
    }
    Outcome backup(const std::string& name = "MERVO-2001-64-2612131200") {
        return runBackup(working, dir.path() / "backups", name);
    }
    test::TempDir dir;
    fs::path working;
};

TEST_F(Tree, BackupToAFullDiskFailsAndLeavesNothingToRestore) {
    setCopyWriteFault(3); // three files fit, then the disk is full
    MaintenanceJob job;
    const Outcome b = runBackup(working, dir.path() / "backups", "MERVO-2001-64-1", &job);
    EXPECT_FALSE(b.ok);
    // rfind at position 0 tests that the message starts with "Backup failed".
    EXPECT_EQ(b.message.rfind("Backup failed", 0), 0u) << b.message;
    EXPECT_NE(b.message.find("no space"), std::string::npos) << b.message;
    EXPECT_GT(job.failures, 0u);
    // No folder at all, under its name or the temporary one.
    EXPECT_TRUE(names(dir.path() / "backups").empty());

    // The command line says so too, with exit 1.
    setCopyWriteFault(0);
    std::ostringstream out, err;
    // The tool writes its failure to err and returns 1.
    EXPECT_EQ(
        runBackupTool(working, (dir.path() / "backups").string(), 0x60000000, out, err, false), 1);
    EXPECT_NE(err.str().find("Backup failed"), std::string::npos) << err.str();
    EXPECT_TRUE(names(dir.path() / "backups").empty());
}

TEST_F(Tree, ManyFailuresOfOneKindGiveOneLogLine) {
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(::mkfifo((working / ("pipe" + std::to_string(i))).c_str(), 0600), 0);
    test::LogCapture log;
    const Outcome b = backup();
    EXPECT_FALSE(b.ok);
    int lines = 0;
    for (const auto& l : log.file)
        lines += l.find("unable to copy file") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The single log line names one failure and counts the other 39.
    EXPECT_TRUE(log.fileHas("(and 39 more)"));
    EXPECT_TRUE(names(dir.path() / "backups").empty());
}

TEST_F(Tree, BackupCarriesAManifestThatRestoreChecksFirst) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok) << b.message;
    const auto manifest = readManifest(b.folder);
    ASSERT_TRUE(manifest);
    // The manifest lists every file of the working folder. Its size for mervo.lua is the 15 bytes
    // of "-- start script".
    EXPECT_EQ(manifest->size(), snapshot(working).size());
    EXPECT_EQ(manifest->at("mervo.lua").size, 15u);
    EXPECT_TRUE(offeredForRestore(b.folder));

    // A file added after the backup lets each refused restore show that it left the user's newer
    // files alone.
    write(working / "mine.txt", "the user's newer file");
    const auto before = snapshot(working);
    struct Case {
        const char* damage;
        std::string content;
        const char* reason;
    } cases[] = {
        {"mervo.lua", "", "wrong size of mervo.lua"},
        {"mervo.lua", "-- start scripX", "damaged file mervo.lua"},
        {"mervo-cfg/system/extra.lua", "x", "not in the backup's list"},
    };
    // The three damages are an empty start script, the same 15 bytes with one changed character,
    // and a file the manifest does not list. So the size, the checksum and the listing are each
    // checked.
    for (const auto& c : cases) {
        // kept is empty for a file the backup never had. That tells the loop to remove it again
        // rather than rewrite it, so each case starts from the untouched backup.
        const std::string kept = slurp(b.folder / c.damage);
        write(b.folder / c.damage, c.content);
        // The third argument asks for the wipe. The manifest check must refuse before anything in
        // the working folder changes.
        const Outcome r = runRestore(b.folder, working, true);
        EXPECT_FALSE(r.ok) << c.damage;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_EQ(snapshot(working), before) << c.damage;
        if (kept.empty())
            fs::remove(b.folder / c.damage);
        else
            write(b.folder / c.damage, kept);
    }
    // Refusals leave neither a staging folder nor pending work, and a restore from the repaired
    // backup then succeeds.
    EXPECT_FALSE(fs::exists(stagingFolder(working)));
    EXPECT_FALSE(interruptedWorkPending(working));
    ASSERT_TRUE(runRestore(b.folder, working, true).ok);
}

// What an older MERVO left on a full disk: no list of files, and empty files.
TEST_F(Tree, AnOlderBackupWithAnEmptyStartScriptIsRefused) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    fs::remove(b.folder / kManifestName);
    // With the manifest gone, the empty start script itself is what the restore refuses.
    write(b.folder / "mervo.lua", "");
    const auto before = snapshot(working);
    const Outcome r = runRestore(b.folder, working, true);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("mervo.lua is empty"), std::string::npos) << r.message;
    EXPECT_EQ(snapshot(working), before);
}

TEST_F(Tree, OnlyFinishedBackupsWithAGoodManifestAreOffered) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    fs::path partial = dir.path() / "backups" / "MERVO-2001-64-2612131300";
    partial += kPartialEnding;
    fs::copy(b.folder, partial, fs::copy_options::recursive);
    // By its content the copy is a complete installation; only its partial ending keeps it from
    // being offered.
    EXPECT_TRUE(isCompleteInstallation(partial));
    EXPECT_FALSE(offeredForRestore(partial));
    // A manifest that no longer matches the folder's files makes the backup unfit to offer.
    write(b.folder / kManifestName, "MERVO backup manifest 1\n3 00000000 mervo.lua\n"); // cut
    EXPECT_FALSE(offeredForRestore(b.folder));
}

TEST_F(Tree, ASecondBackupInTheSameMinuteGoesBesideTheFirst) {
    const Outcome first = backup();
    const Outcome second = backup();
    ASSERT_TRUE(first.ok && second.ok);
    // A second backup under the same name gets "-2" appended. The program name derived from the
    // folder ignores that suffix.
    EXPECT_EQ(second.folder.filename(), "MERVO-2001-64-2612131200-2");
    EXPECT_EQ(restoredProgramName(second.folder), "MERVO_2001.exe");
    EXPECT_TRUE(offeredForRestore(first.folder) && offeredForRestore(second.folder));
}

// A restore killed at each step after its copy was complete is finished at the next start;
// killed before, it is rolled back. Either way the folder is whole and MERVO can start.
TEST_F(Tree, RestoreKilledAtAnyStepIsFinishedOrRolledBackAtTheNextStart) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    const auto backedUp = snapshot(working);
    write(working / "mervo.lua", "-- damaged");
    write(working / "stray.lua", "-- not in the backup");
    const auto damaged = snapshot(working);

    // Each name is the step at which the hook throws. "copying" comes before the copy is complete,
    // the others after it.
    for (const std::string stopAt : {"copying", "staged", "cleared", "moved"}) {
        // The damaged state again, for each case.
        fs::remove_all(working);
        for (const auto& [rel, content] : damaged)
            write(working / rel, content);
        // Killed propagates out of runRestore, as EXPECT_THROW checks, so the restore stops where
        // it stands with no cleanup, as a kill would.
        setSwapStepHook([&](std::string_view step) {
            if (step == stopAt)
                throw Killed{};
        });
        EXPECT_THROW(runRestore(b.folder, working, true), Killed) << stopAt;
        setSwapStepHook(nullptr);
        // The interrupted work must be detectable before any recovery runs.
        ASSERT_TRUE(interruptedWorkPending(working)) << stopAt;

        test::LogCapture log;
        const Recovery r = recoverInterruptedWork(working);
        EXPECT_TRUE(r.found);
        EXPECT_FALSE(interruptedWorkPending(working));
        EXPECT_FALSE(fs::exists(stagingFolder(working))) << stopAt;
        EXPECT_FALSE(fs::exists(asideFolder(working))) << stopAt;
        EXPECT_TRUE(log.fileHas(r.logLine));
        auto after = snapshot(working);
        if (stopAt == "copying") {
            EXPECT_FALSE(r.finished);
            EXPECT_NE(r.message.find("rolled it back"), std::string::npos) << r.message;
            EXPECT_EQ(after, damaged);
        } else {
            EXPECT_TRUE(r.finished) << stopAt;
            EXPECT_NE(r.message.find("has finished it"), std::string::npos) << r.message;
            // A finished restore adds the program copy named from the backup. Without it the tree
            // is exactly the backed-up one, so the stray file is gone as well.
            EXPECT_EQ(after.at("MERVO_2001.exe"), "program v1");
            after.erase("MERVO_2001.exe");
            EXPECT_EQ(after, backedUp) << stopAt;
        }
        // A second recovery finds nothing, so the pending work is cleared by the first one.
        EXPECT_FALSE(recoverInterruptedWork(working).found); // once only
    }
}

// Moving the copy into place takes a while when it merges into the existing folders file by
// file: the job counts that stage on its own, to every file.
TEST_F(Tree, ARestoreCountsTheFilesItMovesIntoPlace) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    // countTree includes the manifest, which is not moved into the working folder, hence the minus
    // one.
    const uint64_t files = countTree(b.folder).files - 1; // the manifest stays behind
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe ? "wipe" : "over");
        MaintenanceJob job;
        bool moved = false;
        setSwapStepHook([&](std::string_view step) {
            if (step == "cleared") {
                // At "cleared" the job still reports copying; the moving stage begins after that
                // step.
                EXPECT_EQ(job.stage.load(), MaintenanceJob::Copying);
            } else if (step == "moved") {
                moved = true;
                EXPECT_EQ(job.stage.load(), MaintenanceJob::Moving);
                EXPECT_EQ(job.totalFiles.load(), files);
                EXPECT_EQ(job.files.load(), files);
                // The moving stage counts files only, with no byte total.
                EXPECT_EQ(job.totalBytes.load(), 0u);
            }
        });
        ASSERT_TRUE(runRestore(b.folder, working, wipe, &job).ok);
        setSwapStepHook(nullptr);
        // moved being true proves the hook actually reached the "moved" step in both modes.
        EXPECT_TRUE(moved);
    }
}

TEST_F(Tree, AnInterruptedRestoreBlocksABackupUntilItIsFinished) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    setSwapStepHook([](std::string_view step) {
        if (step == "cleared")
            throw Killed{};
    });
    EXPECT_THROW(runRestore(b.folder, working, true), Killed);
    setSwapStepHook(nullptr);
    // While the killed restore is pending, both a new backup and a new restore are refused.
    // Recovery then finishes it, because "cleared" comes after the copy.
    const Outcome blocked = backup("MERVO-2001-64-2612131300");
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.message.find("interrupted"), std::string::npos);
    EXPECT_FALSE(runRestore(b.folder, working, true).ok);
    EXPECT_TRUE(recoverInterruptedWork(working).finished);
}

// Across devices a rename fails: the copy goes beside the target and is swapped in; nothing
// is deleted before its replacement is in place.
TEST_F(Tree, RestoreAcrossDevicesCopiesThenSwaps) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    const auto before = snapshot(working);
    write(working / "mervo.lua", "-- damaged");
    // Every rename now acts as across devices, so the restore has to copy beside the target and
    // swap.
    setCrossDeviceMoves(true);
    const Outcome r = runRestore(b.folder, working, true);
    ASSERT_TRUE(r.ok) << r.message;
    auto after = snapshot(working);
    after.erase("MERVO_2001.exe");
    EXPECT_EQ(after, before);
    for (const auto& e : fs::recursive_directory_iterator(working))
        EXPECT_EQ(e.path().string().find(".mervo-part"), std::string::npos) << e.path();
    EXPECT_FALSE(fs::exists(stagingFolder(working)));
    EXPECT_FALSE(fs::exists(asideFolder(working)));
}

TEST_F(Tree, WipeKeepsTheBackupsKeptInsideTheModulesFolderAndNamesThem) {
    const Outcome b = backup();
    ASSERT_TRUE(b.ok);
    // The user keeps two backups inside the Modules folder, and restores from one of them.
    const fs::path inside = working / "My Backups";
    fs::create_directories(inside);
    // Two backup copies inside the working folder, one of them the restore's own source.
    fs::copy(b.folder, inside / "MERVO-2001-64-2612131200", fs::copy_options::recursive);
    fs::copy(b.folder, inside / "MERVO-2000-64-2501010000", fs::copy_options::recursive);
    const auto keptBefore = snapshot(inside);
    write(working / "stray.lua", "-- goes");

    const Outcome r = runRestore(inside / "MERVO-2001-64-2612131200", working, true);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(snapshot(inside), keptBefore);
    // The restore reports both kept backups and still removes the stray file.
    EXPECT_EQ(r.kept.size(), 2u);
    EXPECT_FALSE(fs::exists(working / "stray.lua"));
    // RemoveDirAll keeps them as well.
    EXPECT_TRUE(RemoveDirAll(working));
    EXPECT_EQ(snapshot(inside), keptBefore);
}

TEST_F(Tree, LinksInsideAreFollowedAndLinksOutsideAreReported) {
    write(working / "shared/Linked Module/actions.lua", "function linked() end");
    // A folder link whose target is inside the working folder.
    fs::create_directory_symlink(working / "shared/Linked Module",
                                 working / "mervo/aircrafts/Linked Module");
    write(dir.path() / "elsewhere/Outside Module/actions.lua", "function outside() end");
    fs::create_directory_symlink(dir.path() / "elsewhere/Outside Module",
                                 working / "mervo/aircrafts/Outside Module");
    // A link back up to mervo, which would make a walk of the tree loop.
    fs::create_directory_symlink(working / "mervo", working / "mervo/aircrafts/loop");

    const Outcome b = backup();
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(slurp(b.folder / "mervo/aircrafts/Linked Module/actions.lua"),
              "function linked() end");
    // The inside link is copied as a real folder. The outside link and the loop are left out and
    // named in the warning, while the backup still succeeds.
    EXPECT_FALSE(fs::is_symlink(b.folder / "mervo/aircrafts/Linked Module"));
    EXPECT_FALSE(fs::exists(b.folder / "mervo/aircrafts/Outside Module"));
    EXPECT_FALSE(fs::exists(b.folder / "mervo/aircrafts/loop"));
    EXPECT_NE(b.warning.find("mervo/aircrafts/Outside Module"), std::string::npos) << b.warning;
    EXPECT_NE(b.warning.find("mervo/aircrafts/loop"), std::string::npos) << b.warning;

    // The command line does not call that a plain success.
    std::ostringstream out, err;
    EXPECT_EQ(
        runBackupTool(working, (dir.path() / "backups").string(), 0x60000000, out, err, false), 2);
    EXPECT_NE(err.str().find("Outside Module"), std::string::npos) << err.str();
}

TEST(Manifest, NamesWithAnyCharacterRoundTrip) {
    test::TempDir dir;
    // The names hold a space, a percent sign and a newline, so the manifest's encoding of names is
    // tested.
    const Manifest m = {{"a b/c%d.lua", {3, 0xDEADBEEF}}, {"line\nbreak", {0, 0}}, {"x", {7, 1}}};
    std::string error;
    ASSERT_TRUE(writeManifest(dir.path(), m, &error)) << error;
    bool damaged = true;
    // damaged is set to true first, so the test can see readManifest clear it.
    EXPECT_EQ(readManifest(dir.path(), &damaged), m);
    EXPECT_FALSE(damaged);
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(crc32Update(0, "123456789", 9), 0xCBF43926u);
}

} // namespace
} // namespace mervo::maintenance
