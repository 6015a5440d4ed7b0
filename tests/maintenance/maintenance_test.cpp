/*
 * Runs the maintenance operations against a copy of the demo installation in a new temporary
 * folder: backup, restore, the wipe, core and module export, module import and zip handling, plus
 * the name, version and path rules. Each DemoTree test starts from the demo Modules folder with a
 * program file, a log and a font added. It takes a snapshot mapping each path to its content,
 * acts, and compares snapshots. Zips are built with libarchive so hostile entries can be written.
 * The zip reader is checked both by unpacking and by reading in place, the latter with no usable
 * temporary folder.
 */
#include "maintenance/backup_manifest.h"
#include "maintenance/maintenance.h"
#include "maintenance/module_package.h"
#include "maintenance/zip_package.h"
#include "support/tmpdir_setting.h"
#include "support/tree_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mervo::maintenance {
namespace {

// A file that no copy can read, also for root: a named pipe; on Windows a file held open
// without sharing.
class UnreadableFile {
public:
#ifdef _WIN32
    // Share mode 0 keeps every other open of the file from succeeding while the handle lives.
    // CREATE_NEW fails if the path already exists, which made() then reports.
    explicit UnreadableFile(const fs::path& p)
        : handle_(CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~UnreadableFile() {
        if (made())
            CloseHandle(handle_);
    }
    bool made() const {
        return handle_ != INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
#else
    // made_ records whether mkfifo succeeded; tests assert on it before relying on the file.
    explicit UnreadableFile(const fs::path& p) : made_(::mkfifo(p.c_str(), 0600) == 0) {}
    bool made() const {
        return made_;
    }

private:
    bool made_;
#endif
};

using mervo::test::slurp;
using mervo::test::snapshot;
using mervo::test::write;

// A temporary folder with a copy of the demo's FSUIPC folder (plus a program file) in "sim".
class DemoTree : public ::testing::Test {
protected:
    // A random number in the folder name keeps separate runs apart. The parent of Modules is
    // created first because the recursive copy creates only the destination folder itself.
    void SetUp() override {
        std::random_device rd;
        base = fs::temp_directory_path() / ("mervo-maint-" + std::to_string(rd()));
        working = base / "sim" / "Modules";
        fs::create_directories(working.parent_path());
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", working,
                 fs::copy_options::recursive);
        write(working / "mervo.exe", "program v1");
        write(working / "mervo2.log", "log");
        // The font under mervo/fonts is one of the things RemoveDirAll must keep.
        write(working / "mervo" / "fonts" / "a.ttf", "font");
        fs::create_directories(base / "backups");
    }
    // Owner rights are given back to every entry before removal, so folders a test made
    // inaccessible can still be deleted. Errors are collected in ec and ignored, so cleanup never
    // fails a test.
    void TearDown() override {
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::add);
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(base, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base, ec);
    }
    fs::path base, working;
};

TEST_F(DemoTree, BackupDamageRestoreGivesEveryFileBack) {
    const auto before = snapshot(working);
    MaintenanceJob job;
    const Outcome b = runBackup(working, base / "backups", "MERVO-2001-64-2612131200", &job);
    ASSERT_TRUE(b.ok) << b.message;
    // A finished backup's job counters reach their totals for both files and bytes.
    EXPECT_EQ(job.files, job.totalFiles);
    EXPECT_EQ(job.bytes, job.totalBytes);
    auto held = snapshot(b.folder);
    EXPECT_EQ(held.erase(kManifestName), 1u); // the list a restore checks first
    EXPECT_EQ(held, before);
    EXPECT_TRUE(isCompleteInstallation(b.folder));

    // Damage: a lost folder, a changed file, a stray file.
    fs::remove_all(working / "mervo" / "aircrafts");
    write(working / "mervo.lua", "broken");
    write(working / "stray.txt", "x");

    const Outcome r = runRestore(b.folder, working, true);
    ASSERT_TRUE(r.ok) << r.message;
    auto after = snapshot(working);
    // r.folder is the program copy made in the working folder, named from the backup folder's
    // name.
    EXPECT_EQ(r.folder, working / "MERVO_2001.exe");
    EXPECT_EQ(after.at("MERVO_2001.exe"), "program v1");
    after.erase("MERVO_2001.exe");
    EXPECT_EQ(after, before);
    // The staging folder sits beside Modules; after a successful restore it must be gone.
    EXPECT_FALSE(fs::exists(working.parent_path() / "Modules.mervo-staging"));
}

TEST_F(DemoTree, RestoreWhoseCopyFailsLeavesTheWorkingFolderAsItWas) {
    const Outcome b = runBackup(working, base / "backups", "MERVO-2001-64-2612131200");
    ASSERT_TRUE(b.ok);
    write(working / "mine.txt", "the user's newer file");
    const auto before = snapshot(working);
    // The unreadable file is added to the backup after it was made, so the restore's copy fails
    // partway.
    const UnreadableFile unreadable(b.folder / "mervo" / "zz-unreadable");
    ASSERT_TRUE(unreadable.made());

    const Outcome r = runRestore(b.folder, working, true);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("left as it was"), std::string::npos) << r.message;
    EXPECT_EQ(snapshot(working), before);
    EXPECT_FALSE(fs::exists(working.parent_path() / "Modules.mervo-staging"));
}

TEST_F(DemoTree, BackupTargetInsideTheWorkingFolderIsRefused) {
    // The third path reaches the working folder through ".." and ".", so the refusal has to
    // compare normalised paths.
    for (const fs::path& target : {working, working / "mervo", working / "mervo" / ".." / "."}) {
        const Outcome b = runBackup(working, target, "MERVO-2001-64-1");
        EXPECT_FALSE(b.ok) << target;
        EXPECT_NE(b.message.find("inside the folder being backed up"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(working / "MERVO-2001-64-1"));
}

TEST_F(DemoTree, CancelledBackupRemovesItsPartialFolder) {
    MaintenanceJob job;
    // A job that is already cancelled when the backup starts.
    job.cancel = true;
    const Outcome b = runBackup(working, base / "backups", "MERVO-2001-64-1", &job);
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.cancelled);
    EXPECT_FALSE(fs::exists(base / "backups" / "MERVO-2001-64-1"));
}

TEST_F(DemoTree, RemoveDirAllKeepsTheProgramTheLogAndFonts) {
    // Fonts under mervo-cfg are kept too, while an upper-case .bak copy of the program is not.
    write(working / "mervo-cfg" / "Fonts" / "b.ttf", "font2");
    write(working / "MERVO.EXE.bak", "not kept");
    EXPECT_TRUE(RemoveDirAll(working));
    std::map<std::string, std::string> kept = snapshot(working);
    // .gitkeep comes from the demo's mervo/data/fonts, which the wipe also keeps.
    const std::map<std::string, std::string> expected = {{"mervo.exe", "program v1"},
                                                         {"mervo2.log", "log"},
                                                         {"mervo/fonts/a.ttf", "font"},
                                                         {"mervo/data/fonts/.gitkeep", ""},
                                                         {"mervo-cfg/Fonts/b.ttf", "font2"}};
    EXPECT_EQ(kept, expected);
}

TEST(BackupNames, FolderTargetFieldAndProgramCopy) {
    // The expected names show the four version parts joined as digits, 64 or 32 from the second
    // argument, and the time stamp last.
    EXPECT_EQ(backupFolderName({2, 0, 0, 1}, 0x61800000, "2612131200"), "MERVO-2001-64-2612131200");
    EXPECT_EQ(backupFolderName({4, 1, 2, 3}, 0x40000000, "2101011200"), "MERVO-4123-32-2101011200");
    // A path ending in a backup folder's name gives its parent with a trailing separator. Any
    // other path comes back unchanged.
    EXPECT_EQ(backupTargetField("/sim-backups/MERVO-4123-64-2101011200"), "/sim-backups/");
    EXPECT_EQ(backupTargetField("/sim-backups"), "/sim-backups");
    EXPECT_EQ(restoredProgramName("/sim-backups/MERVO-4123-64-2101011200"), "MERVO_4123.exe");
    // A trailing separator on the backup path gives the same program name.
    EXPECT_EQ(restoredProgramName("/sim-backups/MERVO-4123-64-2101011200/"), "MERVO_4123.exe");
}

TEST(Versions, FourPartVersionsCompareAsNumbers) {
    // Parts compare as numbers, so 9 is below 10.
    EXPECT_LT(compareVersions("2.9.0.0", "2.10.0.0"), 0);
    EXPECT_GT(compareVersions("2.0.0.10", "2.0.0.9"), 0);
    // Missing parts count as zero.
    EXPECT_EQ(compareVersions("2.0", "2.0.0.0"), 0);
}

TEST(Versions, ModuleCaptionsFollowTheModuleVersionRule) {
    struct Case {
        const char *package, *installed;
        ImportKind kind;
        const char* caption;
    };
    // An installed "0.0" or an unreadable version counts as nothing installed, so the plan is a
    // plain import.
    const Case cases[] = {
        {"1.2", "0.0", ImportKind::Import, "Import M Module v1.2"},
        {"1.3", "1.2", ImportKind::Upgrade, "Upgrade M Module v1.2 to v1.3"},
        {"1.2", "1.2", ImportKind::Overwrite, "Overwrite M Module with existing v1.2"},
        // 1.10 reads as the smaller number.
        {"1.10", "1.9", ImportKind::Downgrade, "Downgrade M Module from v1.9 to v1.10"},
        {"2.1.4", "2.1.3", ImportKind::Upgrade, "Upgrade M Module v2.1.3 to v2.1.4"},
        {"1.0", "junk", ImportKind::Import, "Import M Module v1.0"},
    };
    for (const Case& c : cases) {
        const ImportPlan p = importPlan("M", c.package, c.installed);
        EXPECT_EQ(p.kind, c.kind) << c.package << " over " << c.installed;
        EXPECT_EQ(p.caption, c.caption);
    }
}

TEST(Paths, EntriesThatWouldLeaveTheirRootAreRefused) {
    const fs::path root = fs::temp_directory_path() / "mervo-paths-root";
    fs::create_directories(root);
    std::error_code ec;
    // A link left by an earlier run is removed first, or creating it again would fail.
    fs::remove(root / "out", ec);
    // Windows makes links only with a privilege (and Wine not at all): there the case through
    // a link is left out, and said so.
    fs::create_directory_symlink("/", root / "out", ec);
#ifndef _WIN32
    // Outside Windows the link must be made, so the case through it is always tried there.
    ASSERT_FALSE(ec) << ec.message();
#endif
    const bool linked = !ec;
    // The entries are: a parent step, a parent step written with backslashes, an absolute path, a
    // rooted path, a drive path, a drive-relative path, a path through the link to the root, and
    // the empty name.
    for (const char* bad :
         {"../x", "mervo\\..\\..\\x", "/etc/passwd", "\\x", "C:\\x", "c:x", "out/etc/passwd", ""})
        if (linked || std::string_view(bad) != "out/etc/passwd") {
            EXPECT_FALSE(pathInside(root, bad)) << bad;
        }
    // Backslashes count as separators, and an accepted entry comes back as the path joined under
    // the root.
    EXPECT_EQ(pathInside(root, "mervo\\libs\\lib-x.lua"), root / "mervo/libs/lib-x.lua");
    fs::remove_all(root);
    // The skip comes after the checks, so every case that could be tried still ran.
    if (!linked)
        GTEST_SKIP() << "no folder link can be made here (" << ec.message()
                     << "): the entry through a link was not tried";
}

TEST_F(DemoTree, ExportedModuleImportsIntoAFreshCopyAsTheSameModule) {
    const std::string m = "Boeing 737-800";
    const fs::path code = working / "mervo" / "aircrafts" / m;
    write(code / "user.lua", "-- the user's own");
    write(working / "mervo-cfg" / "aircrafts" / m / "config-mcp.default", "mcp");
    write(working / "mervo" / "libs" / "lib-x.lua", "lib");
    // Each line adds a file (f=) or a folder (d=). The first is padded with spaces but valid; the
    // others leave the root or are absolute, so only lib-x.lua may enter the package.
    write(working / "mervo-cfg" / "aircrafts" / m / "extras.txt",
          " f = mervo\\libs\\lib-x.lua \n"
          "f=../../outside.txt\nd=/etc\nf=C:\\Windows\\win.ini\n");
    write(base / "outside.txt", "outside");

    std::string error;
    const fs::path package = CreateAircraftModule(m, "2.1.4", base / "exports", working, &error);
    // The package folder name turns the spaces and the version's dots into underscores: "Boeing
    // 737-800" and 2.1.4 give Boeing_737-800_v2_1_4.
    ASSERT_EQ(package, base / "exports" / "Boeing_737-800_v2_1_4") << error;
    // The user's own user.lua is left out of the export.
    EXPECT_FALSE(fs::exists(package / "mervo/aircrafts" / m / "user.lua"));
    EXPECT_EQ(slurp(package / "mervo/libs/lib-x.lua"), "lib");
    EXPECT_FALSE(fs::exists(base / "exports" / "outside.txt"));
    EXPECT_FALSE(fs::exists(package / "etc"));

    const PackageInfo info = LoadModuleInfo(package);
    ASSERT_TRUE(info.found);
    EXPECT_TRUE(info.complete);
    EXPECT_EQ(info.module, m);
    EXPECT_EQ(info.header.version, "2.1.4");

    const fs::path fresh = base / "fresh";
    fs::create_directories(fresh);
    EXPECT_EQ(importPlan(m, info.header.version, installedVersion(fresh, m)).kind,
              ImportKind::Import);
    std::vector<std::string> copied;
    ASSERT_TRUE(importModule(info, fresh, &copied));
    EXPECT_FALSE(copied.empty());
    // The imported code must equal the exported folder minus user.lua.
    auto original = snapshot(code);
    original.erase("user.lua");
    EXPECT_EQ(snapshot(fresh / "mervo/aircrafts" / m), original);
    EXPECT_EQ(slurp(fresh / "mervo-cfg/aircrafts" / m / "config-mcp.default"), "mcp");
    // Once imported, the same version gives an overwrite plan.
    EXPECT_EQ(importPlan(m, "2.1.4", installedVersion(fresh, m)).kind, ImportKind::Overwrite);
}

TEST_F(DemoTree, PackageFoundThroughItsModulesFolder) {
    const fs::path p = base / "pkg";
    // The module sits under a modules folder inside the package, and info.root must point there.
    write(p / "modules/mervo/aircrafts/X/actions.lua", "");
    write(p / "modules/mervo/aircrafts/X/ident.lua", "");
    write(p / "modules/mervo/aircrafts/X/readme.txt", "Module: X\nVersion: 1.0\n");
    PackageInfo info = LoadModuleInfo(p);
    ASSERT_TRUE(info.found);
    EXPECT_EQ(info.root, p / "modules");
    EXPECT_FALSE(info.complete); // no mervo-cfg/aircrafts/X
    fs::create_directories(p / "modules/mervo-cfg/aircrafts/X");
    EXPECT_TRUE(LoadModuleInfo(p).complete);
    // A path that does not exist gives "Invalid Folder"; an existing empty folder gives "No module
    // found".
    EXPECT_EQ(LoadModuleInfo(base / "empty-nothing").status, "Invalid Folder");
    fs::create_directories(base / "nomodule");
    EXPECT_EQ(LoadModuleInfo(base / "nomodule").status, "No module found");
}

} // namespace
} // namespace mervo::maintenance

namespace mervo::maintenance {
namespace {

// A zip with the given entries (name -> content; a content starting with "->" makes a link,
// a name ending in "/" a folder).
void makeZip(const fs::path& file,
             const std::vector<std::pair<std::string, std::string>>& entries) {
    // Entries are written in the given order, so a test decides which comes first, as the link
    // followed by an entry through it needs.
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, file.string().c_str()), ARCHIVE_OK);
    for (const auto& [name, content] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        if (name.ends_with('/')) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            archive_write_header(a, e);
        } else if (content.rfind("->", 0) == 0) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, content.substr(2).c_str());
            archive_entry_set_size(e, 0);
            archive_write_header(a, e);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The size goes into the header before it is written, and the data follows in one
            // call.
            archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
            archive_write_header(a, e);
            archive_write_data(a, content.data(), content.size());
        }
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

TEST_F(DemoTree, HostileZipChangesNothingOutsideItsFolder) {
    const fs::path zip = base / "evil.zip";
    makeZip(zip, {{"../escaped.txt", "x"},
                  {"pkg/../../escaped2.txt", "x"},
                  {"/tmp/mervo-absolute.txt", "x"},
                  {"C:\\Windows\\x.txt", "x"},
                  {"pkg/link", "->/tmp"},
                  {"pkg/link/through-link.txt", "x"},
                  {"pkg/mervo/aircrafts/X/actions.lua", "-- actions"}});
    const fs::path into = base / "unpacked" / "here";
    std::string error;
    // Extraction still succeeds: the hostile entries are skipped, not fatal.
    EXPECT_TRUE(extractZip(zip, into, &error)) << error;
    EXPECT_FALSE(fs::exists(base / "unpacked" / "escaped.txt"));
    EXPECT_FALSE(fs::exists(base / "escaped2.txt"));
    EXPECT_FALSE(fs::exists("/tmp/mervo-absolute.txt"));
    // The link entry is not made as a link, so the entry through it cannot land in /tmp.
    EXPECT_FALSE(fs::exists("/tmp/through-link.txt"));
    EXPECT_FALSE(fs::is_symlink(into / "pkg" / "link"));
    EXPECT_EQ(slurp(into / "pkg/mervo/aircrafts/X/actions.lua"), "-- actions");
}

TEST_F(DemoTree, ZipExportImportsAsTheSameModule) {
    const std::string m = "Airbus A320neo";
    const fs::path package = CreateAircraftModule(m, "1.3", base / "exports", working);
    ASSERT_FALSE(package.empty());
    const fs::path zip = package.string() + ".zip";
    std::string error;
    ASSERT_TRUE(writeZip(package, zip, &error)) << error;
    // The unpacked package is removed, so only the zip can supply the module.
    fs::remove_all(package);

    const OpenedPackage opened(zip);
    const PackageInfo info = LoadModuleInfo(opened.folder());
    ASSERT_TRUE(info.found) << info.status;
    EXPECT_TRUE(info.complete);
    const fs::path fresh = base / "fresh";
    ASSERT_TRUE(importModule(info, fresh));
    // The module imported from the zip equals the module in the working folder it was exported
    // from.
    EXPECT_EQ(snapshot(fresh / "mervo/aircrafts" / m), snapshot(working / "mervo/aircrafts" / m));
}

using mervo::test::TempDirSetting;

TEST_F(DemoTree, ZipIsReadWithoutUnpackingAsUnpackingWouldFindIt) {
    // The readme uses CRLF line ends, which the header reading must handle.
    const std::string readme = "Module: Test Jet\r\nVersion: 1.2.3\r\nDate: 2026-01-02\r\n";
    const std::vector<std::pair<std::string, std::string>> complete = {
        {"mervo/aircrafts/X/actions.lua", "-- a"},
        {"mervo/aircrafts/X/ident.lua", "-- i"},
        {"mervo/aircrafts/X/readme.txt", readme},
        {"mervo-cfg/aircrafts/X/", ""}};
    auto under = [](const std::string& prefix, auto entries) {
        for (auto& e : entries)
            e.first = prefix + e.first;
        return entries;
    };
    auto plus = [](auto entries, const std::vector<std::pair<std::string, std::string>>& more) {
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        bool found, complete;
        std::string module, version;
    };
    // In "first module by name", A sorts before X and has only a readme, so it is chosen but
    // incomplete. With two top folders no single package folder is found.
    const std::vector<Case> cases = {
        {"content directly", complete, true, true, "X", "1.2.3"},
        {"one package folder", under("Pkg_v1/", complete), true, true, "X", "1.2.3"},
        {"modules folder", under("Pkg/modules/", complete), true, true, "X", "1.2.3"},
        {"backslash names", under("Pkg\\", complete), true, true, "X", "1.2.3"},
        {"no ident.lua", {complete[0], complete[2], complete[3]}, true, false, "X", "1.2.3"},
        {"no readme", {complete[0], complete[1], complete[3]}, true, false, "X", "0.0"},
        {"first module by name",
         plus(complete, {{"mervo/aircrafts/A/readme.txt", "Version: 9.0\n"}}), true, false, "A",
         "9.0"},
        {"two top folders: no package folder",
         plus(under("Pkg/", complete), {{"Other/x.txt", "x"}}), false, false, "", "0.0"},
        {"hostile and linked entries ignored",
         plus(under("Pkg/", complete), {{"../mervo/aircrafts/A/readme.txt", "Version: 6\n"},
                                        {"Pkg/mervo/aircrafts/B", "->/tmp"},
                                        {"/Pkg/mervo/aircrafts/A/readme.txt", "Version: 6\n"}}),
         true, true, "X", "1.2.3"},
        {"a file where the module folder must be",
         {{"mervo/aircrafts", "not a folder"}, complete[0]},
         false,
         false,
         "",
         "0.0"},
        {"not a zip", {}, false, false, "", "0.0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = base / "zips" / (std::to_string(n++) + ".zip");
        fs::create_directories(zip.parent_path());
        // The "not a zip" case writes a file that only pretends to be a zip, so both reads must
        // fail.
        if (std::string(c.what) == "not a zip")
            write(zip, "PK but not really");
        else
            makeZip(zip, c.entries);
        const OpenedPackage opened(zip);
        const PackageInfo unpacked = LoadModuleInfo(opened.folder());

        // Nothing may be unpacked: with no usable temporary folder an unpacking read throws.
        const auto before = snapshot(base);
        PackageInfo read;
        {
            // The setting is scoped to this block, so it covers only the read in place. The
            // unpacking above ran with the normal temporary folder.
            const TempDirSetting noTemp(base / "no-such-folder");
            read = LoadZipModuleInfo(zip);
        }
        EXPECT_EQ(snapshot(base), before);
        EXPECT_FALSE(fs::exists(base / "no-such-folder"));

        EXPECT_EQ(read.found, c.found);
        EXPECT_EQ(read.complete, c.complete);
        EXPECT_EQ(read.module, c.module);
        EXPECT_EQ(read.header.version, c.version);
        // The same answer as unpacking gives, where the zip unpacks at all: one that does not
        // is refused whole by the import.
        if (!opened.error().empty())
            continue;
        EXPECT_EQ(read.found, unpacked.found);
        EXPECT_EQ(read.complete, unpacked.complete);
        EXPECT_EQ(read.status, unpacked.status);
        EXPECT_EQ(read.header.version, unpacked.header.version);
        EXPECT_EQ(read.header.module, unpacked.header.module);
        EXPECT_EQ(read.header.date, unpacked.header.date);
    }
}

} // namespace
} // namespace mervo::maintenance

#include "maintenance/maintenance_tool.h"

namespace mervo::maintenance {
namespace {

TEST_F(DemoTree, CoreExportLeavesTheUsersModulesOutAndReplacesAnEarlierExport) {
    write(working / "mervo-cfg/aircrafts/FSX Default/config-mcp.default", "mcp");
    const fs::path to = base / "dist";
    fs::create_directories(to);
    // The second run must replace the first export's folder whole, so the file written after run 0
    // must be gone in run 1.
    for (int run = 0; run < 2; ++run) {
        const Outcome o = exportCore(working, to, {2, 0, 0, 1});
        // The demo lacks some of the default files: the export says so, yet is written.
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.folder, to / "MERVO_2_0_0_1");
        EXPECT_EQ(fs::exists(o.folder / "left-over.txt"), false) << "run " << run;
        write(o.folder / "left-over.txt", "from the first run");
    }
    // Paths inside the export are under kInstallLocation, with upper-case MERVO names.
    const fs::path i = to / "MERVO_2_0_0_1" / kInstallLocation;
    EXPECT_EQ(slurp(i / "MERVO.exe"), "program v1");
    EXPECT_TRUE(fs::exists(i / "MERVO/libs"));
    EXPECT_EQ(slurp(i / "MERVO-CFG/aircrafts/FSX Default/config-mcp.default"), "mcp");
    std::vector<std::string> modules;
    for (const auto& e : fs::directory_iterator(i / "MERVO/aircrafts"))
        modules.push_back(e.path().filename().string());
    // Of the demo's aircraft modules only FSX Default remains in the core export.
    EXPECT_EQ(modules, std::vector<std::string>{"FSX Default"});
    EXPECT_EQ(checkNewMERVO(i), NewMervo::Valid); // the export installs again
}

TEST_F(DemoTree, ImportToolRefusesADowngradeUnlessForced) {
    const std::string m = "Airbus A320neo";
    const fs::path package = CreateAircraftModule(m, "1.3", base / "exports", working);
    ASSERT_FALSE(package.empty());
    // The installed readme raises the installed version to 1.4, above the package's 1.3.
    write(working / "mervo/aircrafts" / m / "readme.txt", "Module: A\nVersion: 1.4\n");
    std::ostringstream out, err;
    // Without force the tool prints the plan's caption, exits 1 and leaves 1.4 installed.
    EXPECT_EQ(runImportTool(working, package.string(), false, out, err), 1);
    EXPECT_EQ(out.str(), "Downgrade " + m + " Module from v1.4 to v1.3\n");
    EXPECT_EQ(installedVersion(working, m), "1.4");
    std::ostringstream out2, err2;
    // With force the same downgrade succeeds and installs 1.3.
    EXPECT_EQ(runImportTool(working, package.string(), true, out2, err2), 0) << err2.str();
    EXPECT_EQ(installedVersion(working, m), "1.3");
}

} // namespace
} // namespace mervo::maintenance

namespace mervo::maintenance {
namespace {

TEST_F(DemoTree, InstallWithWipeReplacesTheFrameworkButNotTheProgram) {
    const fs::path dist = base / "dist";
    fs::create_directories(dist);
    ASSERT_TRUE(exportCore(working, dist, {2, 1, 0, 0}).folder == dist / "MERVO_2_1_0_0");
    const fs::path root = dist / "MERVO_2_1_0_0" / kInstallLocation;
    write(root / "MERVO.exe", "program v2");
    write(working / "mervo/aircrafts/Mine/actions.lua", "-- the user's module");

    // The last argument names the copy the new program goes to, so the running mervo.exe is not
    // overwritten.
    const Outcome o = runInstall(root, working, true, "MERVO_2100.exe");
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(slurp(working / "mervo.exe"), "program v1"); // the running program stays
    EXPECT_EQ(slurp(working / "MERVO_2100.exe"), "program v2");
    // The wipe removes the user's own module.
    EXPECT_FALSE(fs::exists(working / "mervo/aircrafts/Mine"));
    EXPECT_TRUE(fs::exists(working / "mervo/fonts/a.ttf")); // kept by the wipe
    // The distribution's "MERVO" went into the existing "mervo", as on Windows.
    EXPECT_TRUE(fs::exists(working / "mervo/aircrafts/FSX Default/actions.lua"));
    // By its exact name: on Windows "MERVO" is the name of "mervo" too.
    for (const auto& e : fs::directory_iterator(working))
        EXPECT_NE(e.path().filename(), fs::path("MERVO"));
}

} // namespace
} // namespace mervo::maintenance

namespace mervo::maintenance {
namespace {

TEST_F(DemoTree, CancelledModuleExportLeavesNoPackage) {
    MaintenanceJob job;
    job.cancel = true;
    std::string error;
    EXPECT_TRUE(
        CreateAircraftModule("Airbus A320neo", "1.3", base / "exports", working, &error, &job)
            .empty());
    // A cancelled export returns an empty path and reports "Export cancelled" through error.
    EXPECT_EQ(error, "Export cancelled");
    EXPECT_FALSE(fs::exists(base / "exports" / "Airbus_A320neo_v1_3"));
}

} // namespace
} // namespace mervo::maintenance
