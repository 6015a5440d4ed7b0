// Module packages that are damaged, or written where they would overwrite or copy themselves:
// imports that fail change nothing, exports never touch what they did not make.
#include "maintenance/maintenance.h"
#include "maintenance/maintenance_tool.h"
#include "maintenance/module_package.h"
#include "maintenance/package_export.h"
#include "maintenance/package_import.h"
#include "maintenance/zip_package.h"
#include "support/tmpdir_setting.h"
#include "support/tree_files.h"
#include "util/atomic_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

namespace mervo::maintenance {
namespace {

using mervo::test::slurp;
using mervo::test::write;

// Relative path -> content of every file below `root` ("/" for an empty folder).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keys are generic paths relative to root, e.g. "mervo/libs/x.lua". Folders that hold files
    // appear only through their files. An empty folder gets "/", so creating or emptying one still
    // changes the map.
    std::map<std::string, std::string> m;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable root give an empty or partial map
    // instead of throwing. The loop stops at the first error.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
        if (it->is_regular_file())
            m[rel] = slurp(it->path());
        else if (it->is_directory() && fs::is_empty(it->path()))
            m[rel] = "/";
    }
    return m;
}

// Stored (uncompressed) entries, so that a byte of an entry's data can be changed in place.
void storedZip(const fs::path& file,
               const std::vector<std::pair<std::string, std::string>>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Stored entries keep each file's bytes verbatim in the archive. That lets the tests find the
    // 4000 dashes of actions.lua by plain search and flip one of them.
    archive_write_set_format_option(a, "zip", "compression", "store");
    // ASSERT_EQ returns from this void helper on failure, so no entries are written to a zip that
    // did not open.
    ASSERT_EQ(archive_write_open_filename(a, file.string().c_str()), ARCHIVE_OK);
    for (const auto& [name, content] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        // A trailing slash marks a folder entry. newerBoeing uses none, so every entry there is a
        // regular file.
        archive_entry_set_filetype(e, name.ends_with('/') ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size is set before the header is written, as the header carries it.
        archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
        archive_write_header(a, e);
        archive_write_data(a, content.data(), content.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

using mervo::test::TempDirSetting;

// A copy of the demo's FSUIPC folder in "sim/Modules", with its own temporary folder.
class PackageTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random number keeps concurrent or leftover runs from sharing a base folder.
        base = fs::temp_directory_path() / ("mervo-pkg-" + std::to_string(rd()));
        working = base / "sim" / "Modules";
        fs::create_directories(working.parent_path());
        // Each test starts from a fresh copy of the demo's Modules folder, so what one test
        // installs or breaks never reaches another.
        fs::copy(fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules", working,
                 fs::copy_options::recursive);
        write(working / "mervo.exe", "program v1");
        fs::create_directories(base / "tmp");
        fs::create_directories(base / "out");
        // This is emplaced after base/tmp exists. The first test checks that this folder is empty
        // after each failed import.
        tmp.emplace(base / "tmp");
    }
    void TearDown() override {
        // Faults are cleared here as well, so a test that fails between setting and clearing one
        // does not pass it on to the next test.
        setUnpackFault(std::nullopt);
        setAtomicWriteFault(AtomicWriteFault::None);
        // The setting is dropped before its folder is removed with the rest of base.
        tmp.reset();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(base, ec);
    }
    // The installed module's two folders, as they stand.
    std::map<std::string, std::string> installed(const std::string& m) {
        // Configuration entries get a "cfg/" prefix, so a file with the same relative name in both
        // folders keeps two keys. An absent folder contributes nothing.
        auto code = snapshot(working / "mervo/aircrafts" / m);
        for (const auto& [k, v] : snapshot(working / "mervo-cfg/aircrafts" / m))
            code["cfg/" + k] = v;
        return code;
    }
    // base is the per-test root. working is base/sim/Modules, the folder that imports, exports and
    // installs act on.
    fs::path base, working;
    std::optional<TempDirSetting> tmp;
};

const std::string kModule = "Boeing 737-800";
// The 4000 dashes make actions.lua the longest entry and give the first test a unique run of bytes
// for locating its data.
const std::string kActions =
    "-- the new actions\r\nfunction New_Thing ()\r\nend\r\n" + std::string(4000, '-') + "\r\n";

// A newer version of the installed Boeing, ending in a long entry so a cut falls after the
// required files.
std::vector<std::pair<std::string, std::string>> newerBoeing() {
    // Every entry sits under this top folder. actions.lua comes last, so its data lies just before
    // the central directory.
    const std::string d = "Boeing_737-800_v9_0/";
    return {
        {d + "mervo/aircrafts/" + kModule + "/readme.txt", "Module: Boeing\r\nVersion: 9.0\r\n"},
        {d + "mervo/aircrafts/" + kModule + "/ident.lua", "-- ident\r\n"},
        {d + "mervo-cfg/aircrafts/" + kModule + "/config-mcp.default", "-- mcp\r\n"},
        {d + "mervo/aircrafts/" + kModule + "/actions.lua", kActions}};
}

TEST_F(PackageTree, DamagedZipImportsChangeNothing) {
    const auto before = installed(kModule);
    storedZip(base / "good.zip", newerBoeing());
    const std::string good = slurp(base / "good.zip");
    // "PK\x01\x02" is the zip central directory header signature. rfind picks the last such
    // header, the one for actions.lua, so a cut 60 bytes into it leaves every entry's data whole
    // but the directory broken.
    const size_t centralDirectory = good.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(centralDirectory, std::string::npos);
    // Because entries are stored, the first run of 4000 dashes is the start of actions.lua's data.
    const size_t actionsData = good.find(std::string(4000, '-'));
    ASSERT_NE(actionsData, std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
        // When set, this is passed to setUnpackFault. 500 is far below the 4000-odd bytes of
        // actions.lua alone.
        std::optional<uint64_t> roomInTemp;
    };
    std::string crc = good;
    // This changes one data byte without changing any size. The archive still reads, but the
    // entry's recorded CRC no longer matches.
    crc[actionsData + 100] = '+';
    // The first cut ends 2000 bytes into actions.lua's dashes, after the three earlier entries are
    // complete.
    const std::vector<Case> cases = {
        {"cut inside the last entry", good.substr(0, actionsData + 2000), std::nullopt},
        {"cut inside the central directory", good.substr(0, centralDirectory + 60), std::nullopt},
        {"an entry failing its CRC", crc, std::nullopt},
        {"a full temporary folder", good, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = base / "damaged.zip";
        write(zip, c.bytes);
        // The page's look into the zip still finds the module: the import is what refuses.
        EXPECT_TRUE(LoadZipModuleInfo(zip).found);

        // The fault is set again before the tool run, so the command-line path meets the same
        // condition as the direct call.
        setUnpackFault(c.roomInTemp);
        const ImportOutcome o = importPackage(zip, working);
        setUnpackFault(c.roomInTemp);
        std::ostringstream out, err;
        // Exit code 1 is the tool's failure result, and err must carry its message.
        EXPECT_EQ(runImportTool(working, zip.string(), true, out, err), 1);
        setUnpackFault(std::nullopt);

        EXPECT_FALSE(o.ok);
        EXPECT_NE(o.message.find("Nothing was changed."), std::string::npos) << o.message;
        EXPECT_NE(err.str().find("Failed to install Aircraft Module"), std::string::npos)
            << err.str();
        // Each case is checked against the same before, so a partial write in one case would also
        // fail every later case.
        EXPECT_EQ(installed(kModule), before);
        EXPECT_TRUE(fs::is_empty(base / "tmp")) << "the unpacked files are removed";
    }
    // The same zip undamaged goes in whole.
    const ImportOutcome o = importPackage(base / "good.zip", working);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(slurp(working / "mervo/aircrafts" / kModule / "actions.lua"), kActions);
}

TEST_F(PackageTree, ImportFailingInTheWorkingFolderPutsTheOldFilesBack) {
    storedZip(base / "good.zip", newerBoeing());
    const auto before = installed(kModule);
    // Writes into the working folder stop part-way, as on a full disk.
    setAtomicWriteFault(AtomicWriteFault::Write, 3);
    const ImportOutcome o = importPackage(base / "good.zip", working);
    setAtomicWriteFault(AtomicWriteFault::None);
    EXPECT_FALSE(o.ok);
    // The rollback leaves the module's code and configuration matching their state before the
    // import, byte for byte.
    EXPECT_EQ(installed(kModule), before);

    // A module that was not there leaves no folder behind either.
    auto other = newerBoeing();
    // This replaces the module folder in each path, e.g. ".../aircrafts/Boeing 737-800/ident.lua"
    // becomes ".../aircrafts/New Jet/ident.lua". The top folder is spelled with underscores, so
    // find never matches it. find never returns npos either, since every name holds kModule.
    for (auto& [name, content] : other)
        name.replace(name.find(kModule), kModule.size(), "New Jet");
    storedZip(base / "new.zip", other);
    // This time the failure comes at the rename step rather than during writing.
    setAtomicWriteFault(AtomicWriteFault::Rename);
    EXPECT_FALSE(importPackage(base / "new.zip", working).ok);
    setAtomicWriteFault(AtomicWriteFault::None);
    // Neither the code folder nor the configuration folder of the new module may be left, not even
    // empty.
    EXPECT_FALSE(fs::exists(working / "mervo/aircrafts/New Jet"));
    EXPECT_FALSE(fs::exists(working / "mervo-cfg/aircrafts/New Jet"));
}

TEST_F(PackageTree, ExportNeverTouchesAPackageOfTheSameName) {
    const fs::path out = base / "out";
    // A user folder is named exactly as a folder export of version 2.0 would be, and it holds an
    // edit that differs from the installed actions.lua.
    const fs::path mine = out / "Boeing_737-800_v2_0";
    write(mine / "notes.txt", "the user's notes");
    write(mine / "mervo/aircrafts" / kModule / "actions.lua", "-- the user's own edit");
    const auto minesBefore = snapshot(mine);

    const ExportOutcome zip1 = exportModulePackage(kModule, "2.0", out, working, true);
    ASSERT_TRUE(zip1.ok) << zip1.message;
    EXPECT_EQ(zip1.package, out / "Boeing_737-800_v2_0.zip");
    // The zip's own name is free, since only a folder holds the plain stem, so no rename is
    // reported.
    EXPECT_TRUE(zip1.renamed.empty());
    EXPECT_EQ(snapshot(mine), minesBefore);
    {
        // The block ends the opened package's life before the next exports run.
        const OpenedPackage opened(zip1.package);
        ASSERT_TRUE(opened.error().empty()) << opened.error();
        const auto inZip = snapshot(opened.folder());
        // notes.txt is missing and actions.lua equals the installed one, which shows the zip is
        // built from working, not from the same-named folder.
        EXPECT_EQ(inZip.count("notes.txt"), 0u);
        EXPECT_EQ(inZip.at("mervo/aircrafts/" + kModule + "/actions.lua"),
                  slurp(working / "mervo/aircrafts" / kModule / "actions.lua"));
    }

    // A second zip and a folder export take free names and say so.
    const std::string firstZip = slurp(zip1.package);
    const ExportOutcome zip2 = exportModulePackage(kModule, "2.0", out, working, true);
    ASSERT_TRUE(zip2.ok) << zip2.message;
    // The second zip finds the first zip's name taken and gets " (2)".
    EXPECT_EQ(zip2.package, out / "Boeing_737-800_v2_0 (2).zip");
    EXPECT_NE(zip2.renamed.find("Boeing_737-800_v2_0 (2).zip"), std::string::npos);
    // The first zip stays byte for byte as it was.
    EXPECT_EQ(slurp(zip1.package), firstZip);
    const ExportOutcome folder = exportModulePackage(kModule, "2.0", out, working, false);
    ASSERT_TRUE(folder.ok) << folder.message;
    // The plain stem belongs to the user's folder, so the folder export also takes " (2)". This
    // does not clash with the zip of that stem, whose name ends in .zip.
    EXPECT_EQ(folder.package, out / "Boeing_737-800_v2_0 (2)");
    EXPECT_NE(folder.renamed.find("already exists"), std::string::npos);
    EXPECT_EQ(snapshot(mine), minesBefore);
    // Only what the exports made is new in the target.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Exactly four names are present: the user's folder plus the three exports, so nothing else
    // was written.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Boeing_737-800_v2_0", "Boeing_737-800_v2_0 (2)",
                                        "Boeing_737-800_v2_0 (2).zip", "Boeing_737-800_v2_0.zip"}));
}

TEST_F(PackageTree, ExportIntoItsOwnSourceIsRefused) {
    // This extras.txt sits in the module's configuration folder. Its effect shows in the export
    // outside the working folder further down.
    write(working / "mervo-cfg/aircrafts" / kModule / "extras.txt", "d=mervo\r\n");
    struct Case {
        const char* what;
        fs::path target;
    };
    const std::vector<Case> cases = {
        {"inside an extras folder", working / "mervo" / "exports"},
        {"inside the module's folder", working / "mervo/aircrafts" / kModule / "out"},
        {"inside the module's configuration", working / "mervo-cfg/aircrafts" / kModule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is created before the snapshot, so the new empty folder is part of before and
        // only what an export writes would differ.
        fs::create_directories(c.target);
        const auto before = snapshot(working);
        // Both the folder and the zip export must refuse each target.
        for (bool zip : {false, true}) {
            const ExportOutcome o = exportModulePackage(kModule, "2.0", c.target, working, zip);
            EXPECT_FALSE(o.ok);
            EXPECT_NE(o.message.find("lies inside"), std::string::npos) << o.message;
        }
        std::ostringstream out, err;
        EXPECT_EQ(runExportTool(working, kModule, c.target.string(), false, out, err), 1);
        EXPECT_NE(err.str().find("Choose a folder outside it."), std::string::npos) << err.str();
        EXPECT_EQ(snapshot(working), before) << "nothing written, not even the listing";
    }
    // Outside the working folder the same extras.txt copies the tree once.
    const ExportOutcome o = exportModulePackage(kModule, "2.0", base / "out", working, false);
    ASSERT_TRUE(o.ok) << o.message;
    // The package holds mervo/libs. mervo/exports, left empty by the first case, comes across and
    // stays empty.
    EXPECT_TRUE(fs::exists(o.package / "mervo/libs"));
    EXPECT_TRUE(fs::is_empty(o.package / "mervo/exports"));

    // The core export copies the whole framework tree: not into a folder inside it.
    const fs::path dist = working / "mervo" / "dist";
    fs::create_directories(dist);
    // The version is given as four numbers. dist lies in working/mervo, which the core export
    // copies.
    const Outcome core = exportCore(working, dist, {2, 0, 0, 1});
    EXPECT_FALSE(core.ok);
    EXPECT_NE(core.message.find("lies inside"), std::string::npos) << core.message;
    // The export is refused before anything is written, so dist is still empty.
    EXPECT_TRUE(fs::is_empty(dist));
}

TEST_F(PackageTree, ExportedPackageCarriesTheFunctionsListing) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "folder");
        // Folder and zip exports go to separate folders so their names never meet.
        const fs::path out = base / (zip ? "zip" : "folder");
        fs::create_directories(out);
        const ExportOutcome o = exportModulePackage(kModule, "2.0", out, working, zip);
        ASSERT_TRUE(o.ok) << o.message;
        const OpenedPackage opened(o.package);
        // root is the package's top folder as read from the opened package, and the listing is
        // found below it.
        const PackageInfo info = LoadModuleInfo(opened.folder());
        const std::string listing =
            slurp(info.root / "mervo/aircrafts" / kModule / (kModule + "-Functions.txt"));
        // The listing's header names the module in upper case, and its whole text must equal the
        // listing in the working folder.
        EXPECT_NE(listing.find("MERVO Functions - BOEING 737-800\r\n"), std::string::npos)
            << listing.substr(0, 200);
        EXPECT_EQ(listing,
                  slurp(working / "mervo/aircrafts" / kModule / (kModule + "-Functions.txt")));
    }
}

TEST_F(PackageTree, CoreExportInstallsUnderTheFrameworksOwnNames) {
    write(working / "mervo.lua", "-- start script v1");
    const fs::path dist = base / "dist";
    fs::create_directories(dist);
    // kInstallLocation is the path below the core export's folder where the framework tree sits,
    // written with upper-case names.
    const fs::path root = exportCore(working, dist, {2, 1, 0, 0}).folder / kInstallLocation;
    ASSERT_TRUE(fs::exists(root / "MERVO-CFG")) << "the build writes upper-case names";
    // The exported start script is changed, so the install's effect on mervo.lua can be seen.
    write(root / "MERVO.lua", "-- start script v2");
    // The first pass installs over the existing tree. The second wipes the tree that the first
    // pass left.
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe ? "wipe" : "over");
        const Outcome o = runInstall(root, working, wipe, "MERVO_2100.exe");
        ASSERT_TRUE(o.ok) << o.message;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(working))
            names.push_back(e.path().filename().string());
        for (const char* upper : {"MERVO", "MERVO-CFG", "MERVO.lua"})
            EXPECT_EQ(std::count(names.begin(), names.end(), upper), 0) << upper;
        EXPECT_TRUE(fs::is_directory(working / "mervo-cfg/aircrafts/FSX Default"));
        EXPECT_TRUE(fs::is_directory(working / "mervo/libs"));
        // The exported MERVO.lua lands in mervo.lua in both passes.
        EXPECT_EQ(slurp(working / "mervo.lua"), "-- start script v2");
    }
}

} // namespace
} // namespace mervo::maintenance
