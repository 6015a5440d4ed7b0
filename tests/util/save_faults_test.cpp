// Saving under faults: every kind of file we save (our settings, FSUIPC's settings, the
// framework's Lua files) is whole afterwards, the old or the new one, when the saving process
// is killed at any moment or the file system fails part-way through a save.
#include "hid/hid_config.h"
#include "modules/module_dialog_rules.h"
#include "settings/config_sys.h"
#include "settings/ini_store.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace mervo {
namespace {

namespace fs = std::filesystem;

// One kind of save: `save(v)` writes version v (0 or 1) of `file` through the real code.
struct SaveKind {
    std::string name;
    fs::path file;
    // Returns whether the save reported success; it runs both in the test process and in forked
    // children.
    std::function<bool(int)> save;
    bool stampedFirstLine = false; // the first line holds the time of the save
};

// Long texts, so that a save takes long enough to be caught in the middle.
std::string filler(char c, size_t n) {
    return std::string(n, c);
}

// Builds one of every saving path against the demo tree. It points the joystick config at folders
// under root, gives it a single registry entry, and records a save closure for each kind. root is
// initialised from folder, which is declared before it, so the member order matters.
struct Saves {
    test::VriFolder folder; // the demo tree, with the program's folders pointed at it
    fs::path root = folder.dir.path();
    hid::HidConfig hid;
    test::ScriptedDialogs dialogs;
    test::LogCapture log;
    std::vector<SaveKind> kinds;

    Saves() {
        hid.paths.systemConfigFolder = root / "system";
        hid.paths.registryFile = root / "system" / "config-hid.lua";
        hid.paths.registryBackupFile = root / "system" / "backup" / "config-hid.lua";
        hid.paths.aircraftConfigFolder = root / "aircrafts";
        hid.paths.defaultFile = root / "aircrafts" / "FSX Default" / "config-hid.lua";
        hid.setModule("Test Module");
        hid.registry.count = 1;
        // count, entries and both index maps describe the same single device.
        hid.registry.entries.assign(1, {"06A3075C0", "X52", "2", "1", "39", "10", "3", "NoSerNum"});
        hid.registry.idToIndex["06A3075C0"] = "1";
        hid.registry.indexToId["1"] = "06A3075C0";

        kinds.push_back({"our settings", root / "mervo-gui.ini", [this](int v) {
                             IniStore s(root / "mervo-gui.ini");
                             // Letter and length both depend on v: version 0 is 40000 'a's,
                             // version 1 is 40001 'b's.
                             return s.writeString("Main", "Value", filler('a' + v, 40000 + v));
                         }});
        kinds.push_back({"FSUIPC settings", root / "fsuipc6.ini", [this](int v) {
                             IniStore s(root / "fsuipc6.ini", IniStore::Style::UserFile);
                             return s.writeString("General", "Value", filler('a' + v, 40000 + v));
                         }});
        // Changes global settings and saves through the global function; its path comes from
        // programFolders().
        kinds.push_back({"config-sys.lua", programFolders().configSysFile, [](int v) {
                             systemSettings().startPage =
                                 v ? startpage::Joysticks : startpage::None;
                             systemSettings().vas = v;
                             return ConfigSysSave();
                         }});
        kinds.push_back({"joystick registry", hid.paths.registryFile, [this](int v) {
                             // Only the second field of the one entry changes, to 20000 'a's or
                             // 20001 'b's.
                             hid.registry.entries[0][1] = filler('a' + v, 20000 + v);
                             return hid.hidSysConfigSave(false);
                         }});
        kinds.push_back({"joystick module file", hid.moduleFile,
                         [this](int v) {
                             // 256 values of 100 letters plus their number give well over 25000
                             // bytes of values per save.
                             for (int n = 1; n <= 256; ++n)
                                 hid.current.set(0, 1, n, filler('a' + v, 100) + std::to_string(n));
                             return hid.hidConfigSave(false);
                         },
                         true});
        // The path is still empty here; it is filled in once the aircraft paths are set below.
        kinds.push_back({"VRI file", fs::path(),
                         [](int v) {
                             auto& c = vri::vriConfig();
                             for (auto& s : c.cdu)
                                 s.value = v ? "Gear Up" : "Flaps Down";
                             for (auto& block : c.families[0])
                                 for (auto& mode : block.modes)
                                     for (auto& s : mode)
                                         s.value = v ? "AP HDG inc" : "Lights Nav";
                             return c.VRIConfigSave(1, false);
                         },
                         true});
        kinds.push_back({"ident.lua", root / "ident.lua", [this](int v) {
                             return writeIdentFile(root / "ident.lua",
                                                   v ? filler('x', 30000) : "A320*neo#FSX");
                         }});
        vri::vriConfig().setAircraftPaths("", 1);
        // setAircraftPaths must run before paths.mcpFile is read. Index 5 is the VRI kind in push
        // order, so reordering the pushes breaks this line.
        kinds[5].file = vri::vriConfig().paths.mcpFile;
        if (!ConfigSysLoad())
            ADD_FAILURE() << "config-sys.lua did not load";
    }

    static std::string read(const fs::path& p) {
        return text::readFileBytes(p).value_or("<missing>");
    }
    // For stamped kinds this drops everything up to the first newline, so two saves of one version
    // compare equal despite different time stamps. A file without a newline is compared whole.
    static std::string whole(const SaveKind& k, const std::string& bytes) {
        if (!k.stampedFirstLine)
            return bytes;
        const size_t nl = bytes.find('\n');
        return nl == std::string::npos ? bytes : bytes.substr(nl + 1);
    }
    // The file as version v of the save writes it.
    std::string version(const SaveKind& k, int v) {
        // Writes version v through the real save and reads it back; a missing file reads as
        // "<missing>".
        EXPECT_TRUE(k.save(v)) << k.name;
        return whole(k, read(k.file));
    }
    // Any name in the file's own folder containing ".tmp" counts as a left-over temporary file;
    // subfolders are not searched.
    static std::vector<fs::path> leftovers(const fs::path& folder) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                out.push_back(e.path());
        return out;
    }
};

TEST(SaveUnderFaults, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
    Saves s;
    // A fixed seed makes the kill delays, 0.5 to 15 ms, repeat from run to run.
    std::mt19937 random(20261213);
    for (const SaveKind& k : s.kinds) {
        // Version 1 is written first, so the file holds version 0 when the rounds start. The check
        // below ensures the two versions differ, or the comparison after a kill would prove
        // nothing.
        const std::string v1 = s.version(k, 1);
        const std::string v0 = s.version(k, 0);
        ASSERT_NE(v0, v1) << k.name;
        int caught = 0; // kills that found a temporary file, i.e. hit a save in progress
        for (int round = 0; round < 25; ++round) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child alternates versions 0 and 1 without end and never returns into the test;
            // only the kill stops it.
            if (child == 0) {
                for (int n = 0;; ++n)
                    k.save(n % 2);
            }
            ::usleep(useconds_t(std::uniform_int_distribution<int>(500, 15000)(random)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // Confirms the child was still running and died from the signal.
            ASSERT_TRUE(WIFSIGNALED(status)) << k.name;
            const std::string now = Saves::whole(k, Saves::read(k.file));
            // Wherever the kill struck, the file must equal one complete version, never a mix or a
            // truncation.
            ASSERT_TRUE(now == v0 || now == v1)
                << k.name << " after round " << round << ": " << now.size() << " bytes";
            // Temporary files of the killed save are counted, then removed, so each round counts
            // only its own.
            const auto left = Saves::leftovers(k.file.parent_path());
            caught += left.empty() ? 0 : 1;
            for (const auto& p : left)
                fs::remove(p);
        }
        // Not an assertion on timing: how often a kill hit a save in progress, for the record.
        std::printf("%s: %d of 25 kills in the middle of a save\n", k.name.c_str(), caught);
    }
}

TEST(SaveUnderFaults, AFailingFileSystemLosesNothingAndTheSaveSaysSo) {
    Saves s;
    struct Fault {
        AtomicWriteFault fault;
        const char* name;
    } const faults[] = {{AtomicWriteFault::Create, "create"},
                        {AtomicWriteFault::Write, "write part-way"},
                        {AtomicWriteFault::Flush, "flush"},
                        {AtomicWriteFault::Rename, "rename"}};
    for (const SaveKind& k : s.kinds) {
        // The raw bytes of version 0, stamp included, are the reference for every fault.
        s.version(k, 0);
        const std::string before = Saves::read(k.file);
        for (const Fault& f : faults) {
            s.log.file.clear();
            // The fault is armed for this one save only and reset right after it. Its second
            // argument is half the file size, e.g. 20000 for a 40000-byte file.
            setAtomicWriteFault(f.fault, before.size() / 2);
            const bool saved = k.save(1);
            setAtomicWriteFault(AtomicWriteFault::None);
            EXPECT_FALSE(saved) << k.name << ", " << f.name;
            // The failed save must leave the old bytes untouched and no temporary file behind.
            EXPECT_EQ(Saves::read(k.file), before) << k.name << ", " << f.name;
            EXPECT_TRUE(Saves::leftovers(k.file.parent_path()).empty()) << k.name << ", " << f.name;
        }
        // And the next save, with the file system well again, goes through.
        EXPECT_TRUE(k.save(1)) << k.name;
        // Version 1 differs from version 0 in content, so the recovered save must change the
        // bytes.
        EXPECT_NE(Saves::read(k.file), before) << k.name;
    }
}

} // namespace
} // namespace mervo
