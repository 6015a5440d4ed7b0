/*
 * Exercises HidConfig's two file formats. The first is the registry, a Lua J table of registered
 * devices with their fields. The second is a module's config-hid.lua, which holds assignments
 * keyed by table, registry index and number. ConfigFixture points every path into a temporary
 * folder and gives the config a DeviceList to read detected devices from. The usual order is to
 * add devices, register them with hidDevConfigGet, fill config.current, then save. Reading back
 * goes through hidSysConfigLoad for the registry and hidConfigLoad for the module. Several tests
 * also run the written files in a real Lua interpreter, and others check backups, a failed save,
 * the size limit and the unknown-device warning.
 */
#include "hid/hid_config.h"
#include "hid/hid_hooks.h"
#include "modules/action_storage.h"
#include "support/log_capture.h"
#include "support/real_lua.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "util/files.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// Each instance owns its own folder. Tests that need a second independent config build a second
// fixture.
struct ConfigFixture {
    test::TempDir dir;
    HidConfig config;
    DeviceList list;

    ConfigFixture() {
        config.paths.systemConfigFolder = dir / "system";
        config.paths.registryFile = dir / "system" / "config-hid.lua";
        config.paths.registryBackupFile = dir / "system" / "backup" / "config-hid.lua";
        config.paths.aircraftConfigFolder = dir / "aircrafts";
        config.paths.defaultFile = dir / "aircrafts" / "FSX Default" / "config-hid.lua";
        // The config reads detected devices through this pointer, so the list must stay in place
        // while the config is in use.
        config.devices = &list;
        // Sets the module. The tests then use config.moduleFile and moduleFolder as the paths for
        // its saves and loads.
        config.setModule("Test Module");
    }
    // Mimics detection of one device. The record is appended, count grows, and list.list maps the
    // 1-based slot to the record's position. For example, the second call gives records.size() ==
    // 2, count == 2, list[2] == 1 and nextSlot == 1. Integer arguments are cast down to the
    // record's field widths.
    void addDevice(const std::string& id, const std::string& shortName, int type, bool enabled,
                   int buttons, int axes, int hats, const std::string& serial) {
        MyHidDevices r;
        r.ID = id;
        r.ShortName = shortName;
        r.DevType = uint8_t(type);
        r.InUse = enabled;
        r.Buttons = uint16_t(buttons);
        r.Axes = uint16_t(axes);
        r.HatsCount = uint8_t(hats);
        r.SerNum = serial;
        list.records.push_back(r);
        ++list.count;
        list.list[list.count] = int(list.records.size() - 1);
        list.nextSlot = uint16_t(list.records.size() - 1);
    }
    std::string read(const fs::path& p) { return text::readFileBytes(p).value_or("<missing>"); }
    void write(const fs::path& p, const std::string& s) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }
};

} // namespace

// Saving writes the registry in a fixed layout. It starts with the count line and entry fields 1
// to 8 in order, with "1" for an enabled device. It then writes an empty table per joystick table
// for each device, each at its own indentation. Loading that text gives the same entries, lookups
// and regenerated bytes.
TEST(HidRegistry, WritesTheExactTextAndReadsItBack) {
    test::LogCapture log;
    ConfigFixture f;
    f.addDevice("06A307620", "Saitek X52", 2, true, 39, 10, 3, "NoSerNum");
    f.addDevice("044F04090", "TM Yoke", 4, false, 18, 10, 1, "SER123");
    ASSERT_TRUE(f.config.hidSysConfigSave(false));
    const std::string text = f.read(f.config.paths.registryFile);
    EXPECT_TRUE(text.starts_with("J={}\r\nJ[0]=2\r\n\r\nJ[1]={}\r\nJ[1][1]=\"06A307620\"\r\n"
                                 "J[1][2]=\"Saitek X52\"\r\nJ[1][3]=\"2\"\r\nJ[1][4]=\"1\"\r\n"
                                 "J[1][5]=\"39\"\r\nJ[1][6]=\"10\"\r\nJ[1][7]=\"3\"\r\n"
                                 "J[1][8]=\"NoSerNum\"\r\n\r\n    JSTK[\"06A307620\"]={}\r\n"
                                 "  JSTKrp[\"06A307620\"]={}\r\n"));
    // The second device's tables use the same layout, down to JSTK3rl, which ends the block with a
    // blank line.
    EXPECT_NE(text.find("\r\n   JSTK2[\"044F04090\"]={}\r\n JSTK2rp[\"044F04090\"]={}\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(" JSTK3rl[\"044F04090\"]={}\r\n\r\n"), std::string::npos);

    HidConfig back;
    back.paths = f.config.paths;
    back.hidSysConfigLoad();
    EXPECT_EQ(back.registry.count, 2);
    EXPECT_EQ(back.registry.entries, f.config.registry.entries);
    EXPECT_EQ(back.registryIndex("044F04090"), 2);
    EXPECT_EQ(back.shortNameOf("044F04090"), "TM Yoke");
    EXPECT_EQ(back.typeOf("044F04090"), 4);
    EXPECT_FALSE(back.enabledOf("044F04090"));
    // An ID that is not registered reads as enabled and as type 10.
    EXPECT_TRUE(back.enabledOf("unknown"));
    EXPECT_EQ(back.typeOf("unknown"), 10);
    EXPECT_EQ(back.idOfSerial("SER123"), "044F04090");
    // NoSerNum marks a device without a serial, so it never maps to an ID.
    EXPECT_EQ(back.idOfSerial("NoSerNum"), "");
    EXPECT_EQ(back.idOf(1), "06A307620");
    EXPECT_EQ(back.registryText(), text);
    EXPECT_TRUE(log.fileHas("hidSysConfigLoad() complete"));
}

// J[0] claims 3 entries, but entry 2 repeats entry 1's ID. It is skipped, the first short name "A"
// stays, and the third device moves up to index 2, giving a count of 2.
TEST(HidRegistry, DuplicateIdIsSkippedAndNothingAfterItIsLost) {
    test::LogCapture log;
    ConfigFixture f;
    f.write(f.config.paths.registryFile,
            "J={}\r\nJ[0]=3\r\nJ[1]={}\r\nJ[1][1]=\"06A307620\"\r\nJ[1][2]=\"A\"\r\n"
            "J[2][1]=\"06A307620\"\r\nJ[2][2]=\"B\"\r\n"
            "J[3][1]=\"044F04090\"\r\nJ[3][2]=\"C\"\r\nJ[3][8]=\"S1\"\r\n");
    f.config.hidSysConfigLoad();
    EXPECT_EQ(f.config.registry.count, 2);
    EXPECT_EQ(f.config.shortNameOf("06A307620"), "A");
    EXPECT_EQ(f.config.registryIndex("044F04090"), 2);
    EXPECT_EQ(f.config.shortNameOf("044F04090"), "C");
}

// Several serial rules are checked here. "00000000001D" is kept out of the serial lookup. When two
// devices share "SAME", the lookup keeps the first, and the second keeps its serial but is logged.
// Device 09F300010 ends with no serial. Index 101 is beyond the 100-entry limit, so it is refused
// and logged and the device has index 0.
TEST(HidRegistry, SerialRulesAndIndexBeyondHundred) {
    test::LogCapture log;
    ConfigFixture f;
    f.write(f.config.paths.registryFile,
            "J[0]=4\r\nJ[1][1]=\"AAAA00010\"\r\nJ[1][8]=\"00000000001D\"\r\n"
            "J[2][1]=\"BBBB00010\"\r\nJ[2][8]=\"SAME\"\r\n"
            "J[3][1]=\"CCCC00010\"\r\nJ[3][8]=\"SAME\"\r\n"
            "J[4][1]=\"09F300010\"\r\nJ[4][8]=\"OTHER\"\r\n"
            "J[101][1]=\"DDDD00010\"\r\n");
    f.config.hidSysConfigLoad();
    EXPECT_EQ(f.config.idOfSerial("00000000001D"), "");
    EXPECT_EQ(f.config.idOfSerial("SAME"), "BBBB00010");
    EXPECT_EQ(f.config.serialOf("CCCC00010"), "SAME");
    EXPECT_TRUE(
        log.fileHas("hidSysConfigLoad - Device (CCCC00010) has duplicate serial number [SAME]"));
    EXPECT_EQ(f.config.serialOf("09F300010"), "");
    EXPECT_EQ(f.config.registryIndex("DDDD00010"), 0);
    EXPECT_TRUE(log.fileHas("beyond 100 refused"));
}

// The table number picks the file table, as the cases show: 0 is JSTK, 2 is JSTKrl, 4 is JSTK2rp,
// 6 is JSTK3 and 8 is JSTK3rl. Spaces are written as "_", except in values starting with "M:".
// hatNumber(2, 3) is 323, and "empty" is not written at all.
TEST(HidAssignments, FilesRoundTripToTheSameStore) {
    test::LogCapture log;
    struct Case {
        int table;
        int index;
        int number;
        std::string value;
        std::string written; // the line as it stands in the file ("" = not written)
    };
    const std::vector<Case> cases = {
        {0, 1, 1, "Autopilot Master", "JSTK[\"06A307620\"][1]=\"Autopilot_Master\""},
        {2, 1, 1, "M: Boeing.MCRO: AP Off", "JSTKrl[\"06A307620\"][1]=\"M: Boeing.MCRO: AP Off\""},
        {4, 1, 256, "FSX: GEAR UP:0", "JSTK2rp[\"06A307620\"][256]=\"FSX:_GEAR_UP:0\""},
        {8, 2, hatNumber(2, 3), "Keys: Ctrl+A", "JSTK3rl[\"044F04090\"][323]=\"Keys:_Ctrl+A\""},
        {6, 2, 448, "Do nothing", "JSTK3[\"044F04090\"][448]=\"Do_nothing\""},
        {1, 2, 7, "empty", ""},
    };
    ConfigFixture f;
    f.addDevice("06A307620", "Saitek X52", 2, true, 39, 10, 3, "NoSerNum");
    f.addDevice("044F04090", "TM Yoke", 4, true, 18, 10, 1, "SER123");
    // Registers the two listed devices at indexes 1 and 2, which the cases' index field refers to.
    f.config.hidDevConfigGet();
    for (const auto& c : cases)
        f.config.current.set(c.table, c.index, c.number, c.value);
    f.config.unsavedChanges = true;
    // A successful save clears unsavedChanges. The failed-save test below checks the opposite.
    ASSERT_TRUE(f.config.hidConfigSave(false));
    EXPECT_FALSE(f.config.unsavedChanges);
    const std::string text = f.read(f.config.moduleFile);
    EXPECT_TRUE(text.starts_with("-- Test Module config-hid.lua @ "));
    EXPECT_NE(text.find("-- ## Saitek X52 ## (06A307620) ## {NoSerNum} ############\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("-- ## TM Yoke ## (044F04090) ## {SER123} ############"),
              std::string::npos);
    for (const auto& c : cases) {
        if (!c.written.empty()) {
            EXPECT_NE(text.find(c.written + "\r\n"), std::string::npos) << c.written;
        }
    }
    // Number order within a device, tables in their order for one number.
    EXPECT_LT(text.find("JSTK[\"06A307620\"][1]="), text.find("JSTKrl[\"06A307620\"][1]="));
    EXPECT_LT(text.find("JSTKrl[\"06A307620\"][1]="), text.find("[256]"));

    // The expected store is the saved one without its "empty" entry, since that entry is never
    // written and so cannot come back.
    AssignmentSet saved = f.config.current;
    saved.erase(1, 2, 7); // "empty" is not written
    f.config.current.clear();
    ASSERT_TRUE(f.config.hidConfigLoad());
    EXPECT_TRUE(f.config.current == saved);

    // The same file read as the default set gives the same tables.
    fs::create_directories(f.config.paths.defaultFile.parent_path());
    // The defaults loader must parse the same format into config.defaults.
    fs::copy_file(f.config.moduleFile, f.config.paths.defaultFile);
    ASSERT_TRUE(f.config.hidConfigDftLoad());
    EXPECT_TRUE(f.config.defaults == saved);
}

// Several odd lines are tolerated. Spacing inside brackets and around "=" is accepted, and both
// nil and "" read as "empty". An unregistered ID is logged as Device Not Found, and a table name
// outside the nine is ignored. Number 999 is out of range and logged. Lines without brackets and
// binary lines are skipped. JSTK2 lands in table 3, with "_" read back as a space, so three
// entries remain.
TEST(HidAssignments, ReadingToleratesOddLines) {
    test::LogCapture log;
    ConfigFixture f;
    f.addDevice("06A307620", "X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidDevConfigGet();
    f.write(f.config.moduleFile, "-- Test config-hid.lua @ 2401011200 (MERVO 2.0.0.1) --\r\n"
                                 "JSTK [\"06A307620\"] [3] = nil\r\n"
                                 "JSTK[\"06A307620\"][4]=\"\"\r\n"
                                 "JSTKrp[\"FFFF00000\"][1]=\"Unknown_Device\"\r\n"
                                 "JSTK9[\"06A307620\"][1]=\"Not_A_Table\"\r\n"
                                 "JSTK[\"06A307620\"][999]=\"Out_Of_Range\"\r\n"
                                 "garbage without brackets\r\n"
                                 "\xff\xfe binary\r\n"
                                 "JSTK2[\"06A307620\"][5]=\"Flaps_Up\"\r\n");
    EXPECT_TRUE(f.config.hidConfigLoad());
    EXPECT_EQ(*f.config.current.find(0, 1, 3), "empty");
    EXPECT_EQ(*f.config.current.find(0, 1, 4), "empty");
    EXPECT_EQ(*f.config.current.find(3, 1, 5), "Flaps Up");
    EXPECT_EQ(f.config.current.size(), 3u);
    EXPECT_TRUE(log.fileHas("hidConfigLoad Device Not Found FFFF00000"));
    EXPECT_TRUE(log.fileHas("hidConfigLoad Range Error t=1 j=1 devptr=1 b=999 c=Out Of Range"));
    EXPECT_TRUE(log.fileHas("hidConfigLoad() complete"));
}

// With an empty registry, hidConfigLoad returns false but still logs completion. A reload then
// fails because the fallback file is absent too.
TEST(HidAssignments, MissingFilesAndReload) {
    test::LogCapture log;
    ConfigFixture f;
    EXPECT_FALSE(f.config.hidConfigLoad()); // N = 0
    EXPECT_TRUE(log.fileHas("hidConfigLoad() complete"));
    EXPECT_FALSE(f.config.hidConfigReload());
    EXPECT_TRUE(log.fileHas("hidConfigDftLoad - FSX Default config-hid.lua file not found"));
    EXPECT_TRUE(log.fileHas("hidConfigReload unsuccessful"));
}

// The module file has a header for a device that is not registered. Loading shows one Ok/Abort
// dialog naming it by the header's short name, ID and serial, and also logs it.
TEST(HidAssignments, CheckWarnsAboutUnknownDevices) {
    test::LogCapture log;
    test::ScriptedDialogs dlg;
    ConfigFixture f;
    f.addDevice("06A307620", "X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidDevConfigGet();
    f.write(f.config.moduleFile, "-- ## X52 ## (06A307620) ## {NoSerNum} ############\r\n"
                                 "-- ## Old Stick ## (046DC2150) ## {ABC} ############\r\n"
                                 "JSTK[\"046DC2150\"][1]=\"Gear\"\r\n");
    dlg.answers.push_back(ButtonOk);
    EXPECT_TRUE(f.config.hidConfigLoad());
    ASSERT_EQ(dlg.asked.size(), 1u);
    const std::string& msg = dlg.asked[0].text;
    EXPECT_TRUE(msg.starts_with("There is an unknown Joystick/HID devices configured in the "
                                "aircraft file: \r\n\r\n"));
    EXPECT_NE(msg.find("or edit the file to remove the block(s) listed below: \r\n\r\n"
                       "Old Stick ID=046DC2150, SerNo=\"ABC\"\r\n"),
              std::string::npos);
    EXPECT_EQ(dlg.asked[0].buttons, unsigned(ButtonOk | ButtonAbort));
    EXPECT_TRUE(log.fileHas("0 = Old Stick ID=046DC2150, SerNo=\"ABC\""));
    EXPECT_TRUE(log.fileHas("hidConfigLoad Device Not Found 046DC2150"));
    // Written as a double negative, this expects the check to return true.
    EXPECT_FALSE(f.config.hidConfigCheck(false) == false);
    // Every device click reloads the file: the warning is not shown again for this load of
    // the module, only when a module is loaded anew.
    EXPECT_TRUE(f.config.hidConfigLoad());
    EXPECT_TRUE(f.config.hidConfigCheck(true));
    EXPECT_EQ(dlg.asked.size(), 1u);
    // Selecting the same module again resets the already-warned state, so the next check shows the
    // dialog again.
    f.config.setModule(f.config.moduleName);
    dlg.answers.push_back(ButtonOk);
    EXPECT_TRUE(f.config.hidConfigCheck(true));
    EXPECT_EQ(dlg.asked.size(), 2u);
}

// Thirteen old backups, plus the stray dated copy moved in, plus the previous live file make 15
// config-hid backups. Pruning keeps 12 and deletes the three oldest by name, at sorted positions
// 0, 1 and 2. The mcp2 backup and config-hid-saitek.lua are not dated config-hid copies, so they
// are left alone.
TEST(HidAssignments, BackupsAreDatedKeptToTwelveAndNeverLoseTheLiveFile) {
    test::LogCapture log;
    ConfigFixture f;
    f.addDevice("06A307620", "X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidDevConfigGet();
    const fs::path backup = f.config.moduleFolder / "backup";
    for (int i = 0; i < 13; ++i)
        f.write(backup / ("config-hid-24010112" + std::to_string(10 + i) + ".lua"), "old");
    f.write(backup / "config-mcp2-2401011200.lua", "mcp");
    // A stray dated copy in the module folder is moved into the backup folder.
    f.write(f.config.moduleFolder / "config-hid-2301011200.lua", "stray");
    f.write(f.config.moduleFolder / "config-hid-saitek.lua", "panel");
    f.write(f.config.moduleFile, "previous");
    f.config.current.set(0, 1, 1, "Gear");
    // This save is called with true. It backs up the previous live file and prunes the backup
    // folder.
    ASSERT_TRUE(f.config.hidConfigSave(true));

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(backup))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    int hidCount = 0;
    for (const auto& n : names)
        hidCount += n.starts_with("config-hid") ? 1 : 0;
    EXPECT_EQ(hidCount, 12);
    EXPECT_TRUE(std::find(names.begin(), names.end(), "config-mcp2-2401011200.lua") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "config-hid-2301011200.lua") == names.end());
    EXPECT_TRUE(fs::exists(f.config.moduleFolder / "config-hid-saitek.lua"));
    EXPECT_FALSE(fs::exists(f.config.moduleFolder / "config-hid-2301011200.lua"));
    // The newest backup holds the previous live file; the live file holds the new text.
    std::string newest;
    // Only one backup holds "previous", and it is the copy made by this save.
    for (const auto& n : names)
        if (n.starts_with("config-hid-") && f.read(backup / n) == "previous")
            newest = n;
    EXPECT_FALSE(newest.empty());
    EXPECT_NE(f.read(f.config.moduleFile).find("JSTK[\"06A307620\"][1]=\"Gear\""),
              std::string::npos);
    // The stray copy is the oldest of 15 and goes first.
    EXPECT_TRUE(log.fileHas("Deleting file 0 config-hid-2301011200.lua"));
    EXPECT_TRUE(log.fileHas("Deleting file 2 config-hid-2401011211.lua"));
}

// An empty name selects the fallback module and writes its file even when no device is registered.
TEST(HidAssignments, CreateAircraftHidConfigStartsFromMemoryOrAHoldingFile) {
    test::LogCapture log;
    ConfigFixture f;
    f.config.CreateAircraftHidConfig("");
    EXPECT_EQ(f.config.moduleName, "FSX Default");
    // No registered device: the save writes an empty file, which exists.
    EXPECT_TRUE(fs::exists(f.config.paths.defaultFile));
    f.addDevice("06A307620", "X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidDevConfigGet();
    f.config.current.set(0, 1, 2, "Flaps Down");
    // What the fallback module holds reaches a new module by inheritance, not as a copy.
    f.config.CreateAircraftHidConfig("From Fallback");
    const std::string fresh = f.read(f.config.moduleFile);
    EXPECT_NE(fresh.find("-- ## X52 ## (06A307620)"), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("JSTK["), std::string::npos) << fresh;
    EXPECT_NE(f.config.current.find(0, 1, 2), nullptr) << "the set in memory stays";
    // Another module's assignments are the new module's start; a fallback file that went
    // missing comes back without them.
    fs::remove(f.config.paths.defaultFile);
    // When the fallback file is missing, it is written again without assignments. The new module's
    // file receives the store's Flaps Down entry, saved as Flaps_Down.
    f.config.CreateAircraftHidConfig("New One");
    const std::string fallback = f.read(f.config.paths.defaultFile);
    EXPECT_TRUE(fallback.starts_with("-- FSX Default config-hid.lua @ ")) << fallback;
    EXPECT_EQ(fallback.find("JSTK["), std::string::npos) << fallback;
    EXPECT_NE(f.read(f.config.moduleFile).find("JSTK[\"06A307620\"][2]=\"Flaps_Down\""),
              std::string::npos);

    // Without the folder table nothing is written where the program happens to run.
    HidConfig unconfigured;
    // A HidConfig with no paths must not create a module folder relative to the working directory.
    // The remove_all only tidies up if it did.
    unconfigured.CreateAircraftHidConfig("Nowhere Module");
    EXPECT_FALSE(fs::exists("Nowhere Module"));
    fs::remove_all("Nowhere Module");
}

// Texts are interned. After copying, the copy must look texts up in its own strings, so two
// entries with equal text share one stored text even after the source is destroyed. Both copy
// assignment and copy construction must compare equal to the source.
TEST(HidAssignments, ACopyOutlivesItsSourceAndSharesTextsWithinItself) {
    auto copy = std::make_unique<AssignmentSet>();
    {
        AssignmentSet source;
        source.set(0, 1, 2, "LVar:Gear_Down");
        *copy = source;
        AssignmentSet constructed(source);
        EXPECT_EQ(constructed, source);
    }
    // Interning looks the text up in the copy's own strings, not the gone source's.
    copy->set(0, 1, 3, "LVar:Gear_Down");
    EXPECT_EQ(copy->findText(0, 1, 2), copy->findText(0, 1, 3));
    EXPECT_EQ(*copy->find(0, 1, 3), "LVar:Gear_Down");
}

// With hooks that report setup rows, the save takes row 1's values into registry entry 1: short
// name "My Stick", type 1 (the row's 0 plus one, as the expectations show) and disabled. The hooks
// are global, so they are cleared right after the save.
TEST(HidRegistry, DeviceConfigTakesSetupRowsAndCapsTheRegistry) {
    test::LogCapture log;
    struct Rows : HidHooks {
        bool setupRowsExist() override { return true; }
        std::optional<SetupRowValues> setupRow(int k) override {
            if (k == 1)
                return SetupRowValues{"My Stick", 0, false};
            return std::nullopt;
        }
    } rows;
    setHidHooks(&rows);
    ConfigFixture f;
    f.addDevice("06A307620", "X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidSysConfigSave(false);
    setHidHooks(nullptr);
    EXPECT_EQ(f.config.shortNameOf("06A307620"), "My Stick");
    EXPECT_EQ(f.config.typeOf("06A307620"), 1);
    EXPECT_FALSE(f.config.enabledOf("06A307620"));

    // A full registry refuses the next device with a log line.
    ConfigFixture g;
    // Registers 101 devices in batches of kMaxDevices. The 101st has index 100, which "%04X"
    // formats as 0064, giving ID AAAA00640. It is refused because the registry stops at 100.
    for (int i = 0; i < 101; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "AAAA%04X0", i);
        g.addDevice(id, "D", 10, true, 1, 0, 0, "NoSerNum");
        if (g.list.count == kMaxDevices) { // the list holds 50: register, then start over
            g.config.hidDevConfigGet();
            // A fresh list stands for the next batch of detected devices. The registry keeps what
            // was already registered.
            g.list = DeviceList();
        }
    }
    g.config.hidDevConfigGet();
    EXPECT_EQ(g.config.registry.count, 100);
    EXPECT_TRUE(log.fileHas("hidDevConfigGet - registry full, device AAAA00640 not registered"));
}

// Short names and serials hold quotes, CRLF, Lua code, hashes, braces and closing long brackets.
// Actions hold backslashes, control bytes, a NUL and a leading "--". Both files must run in real
// Lua with every value intact. Lua holds actionToStorage(toAscii(action)), and reading the files
// back gives toAscii(action) for each action.
TEST(HidFiles, HostileTextsLoadInLuaAsWrittenAndReadBackTheSame) {
    using namespace std::string_literals;
    test::LogCapture log;
    test::ScriptedDialogs dlg;
    ConfigFixture f;
    f.config.setModule("Test #1 {}");
    f.addDevice("06A307620", "Pad \"1\"\r\nos.exit(1) #{} ]]", 2, true, 39, 10, 3, "SN\"12\\");
    f.addDevice("044F04090", "Caf\xc3\xa9 (left)", 4, true, 18, 10, 1, "SN#1{}");
    ASSERT_TRUE(f.config.hidSysConfigSave(false));
    // No "_" outside macros: the files keep spaces as "_", so a "_" reads back as a space.
    const std::vector<std::string> actions = {"Keys: \\",
                                              "Keys: Shift+#",
                                              "M: A320: Light #1",
                                              "M: A\"B.MCRO: x\\y_z",
                                              "Gear\r\nup\tnow\x01\x7f",
                                              "Caf\xc3\xa9 {} ]] [[",
                                              "nul\0 9"s,
                                              "-- not a comment"};
    for (size_t i = 0; i < actions.size(); ++i) {
        f.config.current.set(0, 1, int(i + 1), actions[i]);
        // hatNumber(1, 1..8) spreads the same texts over device 2's hat numbers in table 8.
        // Together with table 0 that makes 16 entries, which the size check relies on.
        f.config.current.set(8, 2, hatNumber(1, int(i % 8) + 1), actions[i]);
    }
    ASSERT_TRUE(f.config.hidConfigSave(false));

    test::RealLua lua;
    for (auto t : kJoystickTables) // the framework makes the nine tables first
        ASSERT_EQ(lua.run(std::string(t) + " = {}"), "");
    ASSERT_EQ(lua.runFile(f.config.paths.registryFile), "");
    EXPECT_EQ(lua.integer({"J", 0}), 2);
    EXPECT_EQ(lua.string({"J", 1, 2}), "Pad \"1\"\r\nos.exit(1) #{} ]]");
    EXPECT_EQ(lua.string({"J", 1, 8}), "SN\"12\\");
    // A short name is kept whole: Lua holds the byte a Windows program has for "é".
    EXPECT_EQ(lua.string({"J", 2, 2}), "Caf\xe9 (left)");
    EXPECT_EQ(lua.string({"J", 2, 8}), "SN#1{}");
    ASSERT_EQ(lua.runFile(f.config.moduleFile), "");
    for (size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(lua.string({"JSTK", "06A307620", lua_Integer(i + 1)}),
                  actionToStorage(text::toAscii(actions[i])))
            << i;

    HidConfig back;
    back.paths = f.config.paths;
    back.hidSysConfigLoad();
    ASSERT_EQ(back.registry.count, 2);
    for (int i = 1; i <= 2; ++i)
        for (size_t k = 0; k < 8; ++k) {
            const std::string& written = (*f.config.registry.entry(i))[k];
            // Fields 0 and 1, the ID and the short name, come back as written. The other fields
            // come back in their ASCII form.
            EXPECT_EQ((*back.registry.entry(i))[k], k <= 1 ? written : text::toAscii(written));
        }
    EXPECT_EQ(back.serialOf("06A307620"), "SN\"12\\");
    EXPECT_EQ(back.idOfSerial("SN#1{}"), "044F04090");
    back.setModule("Test #1 {}");
    ASSERT_TRUE(back.hidConfigLoad());
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string* v = back.current.find(0, 1, int(i + 1));
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(*v, text::toAscii(actions[i])) << i;
    }
    EXPECT_EQ(back.current.size(), 2 * actions.size());
    EXPECT_TRUE(dlg.asked.empty()) << "every device of the file is known";
    EXPECT_FALSE(log.fileHas("Unknown"));
}

// What the registry writer writes, the reader reads back as it was, and Lua loads it.
TEST(HidRegistry, ReadsBackWhatItWrites) {
    // Each case starts from an optional registry file and some added devices. It saves the
    // registry and one assignment per device, runs both files in Lua, reloads them, and compares
    // count, entries, text, lookups and the store.
    test::LogCapture log;
    test::ScriptedDialogs dlg;
    struct Case {
        const char* what;
        std::string file; // a registry file to start from, or none
        std::vector<std::pair<std::string, std::string>> devices; // ID, short name
    };
    const std::vector<Case> cases = {
        {"a count with no entries behind it", "J={}\r\nJ[0]=3\r\n", {}},
        {"a gap among the entries",
         "J[0]=3\r\nJ[1][1]=\"AAAA00010\"\r\nJ[3][1]=\"BBBB00010\"\r\n",
         {}},
        {"a short name of 600 characters", "", {{"06A307620", std::string(600, 'n') + "\"end"}}},
        {"a short name outside ASCII", "", {{"06A307620", "Gr\u00f6\u00dfer Kn\u00fcppel"}}},
        {"an ID holding brackets", "", {{"AB]CD[0]\"]", "X"}, {"044F04090", "Y"}}},
        // ASCII has one "?" for all of them; keys must stay apart.
        {"IDs that differ only outside ASCII",
         "J[0]=2\r\nJ[1][1]=\"AB\xff\"\r\nJ[2][1]=\"AB\xfe\"\r\n",
         {{"AB\xc4\x80", "Z"}, {"AB\xc4\x81", "z"}, {"AB?", "q"}, {"AB\xf0\x9f\x98\x8a", "s"}}},
    };
    for (const Case& c : cases) {
        ConfigFixture f;
        if (!c.file.empty())
            f.write(f.config.paths.registryFile, c.file);
        f.config.hidSysConfigLoad();
        for (const auto& [id, name] : c.devices)
            f.addDevice(id, name, 2, true, 8, 2, 1, "NoSerNum");
        ASSERT_TRUE(f.config.hidSysConfigSave(false)) << c.what;
        const std::string written = f.read(f.config.paths.registryFile);
        // Gives every registered index an assignment at number 5, so each device's key must
        // resolve in Lua to "Gear".
        for (int i = 1; i <= f.config.registry.count; ++i)
            f.config.current.set(0, i, 5, "Gear");
        ASSERT_TRUE(f.config.hidConfigSave(false)) << c.what;

        test::RealLua lua;
        for (auto t : kJoystickTables)
            ASSERT_EQ(lua.run(std::string(t) + " = {}"), "");
        ASSERT_EQ(lua.runFile(f.config.paths.registryFile), "") << c.what;
        ASSERT_EQ(lua.runFile(f.config.moduleFile), "") << c.what;
        EXPECT_EQ(lua.integer({"J", 0}), f.config.registry.count) << c.what;

        HidConfig back;
        back.paths = f.config.paths;
        back.hidSysConfigLoad();
        EXPECT_EQ(back.registry.count, f.config.registry.count) << c.what;
        EXPECT_EQ(back.registry.entries, f.config.registry.entries) << c.what;
        EXPECT_EQ(back.registryText(), written) << c.what;
        for (int i = 1; i <= back.registry.count; ++i) {
            const std::string id = back.idOf(i);
            EXPECT_EQ(back.registryIndex(id), i) << c.what;
            // Lua holds the bytes a Windows program has for the ID.
            const std::string luaId = lua.string({"J", lua_Integer(i), 1}).value_or("");
            // Lua sees the 8-bit bytes, and decode8bit maps them back to the program's ID.
            EXPECT_EQ(text::decode8bit(luaId), id) << c.what;
            EXPECT_EQ(lua.string({"JSTK", luaId, 5}), "Gear") << c.what;
        }
        for (const auto& [id, name] : c.devices)
            EXPECT_EQ(back.shortNameOf(id), name) << c.what;
        back.setModule("Test Module");
        // With no registered device the load returns false, which this case allows.
        ASSERT_TRUE(back.hidConfigLoad() || back.registry.count == 0) << c.what;
        EXPECT_EQ(back.current, f.config.current) << c.what;
    }
}

// An index declared twice holds the later device, as Lua reads the file; the earlier ID keeps
// no mapping, so its assignments cannot be saved under the later one.
TEST(HidRegistry, AnIndexDeclaredTwiceHoldsTheLaterDevice) {
    test::LogCapture log;
    ConfigFixture f;
    f.write(f.config.paths.registryFile,
            "J[0]=2\r\nJ[1]={}\r\nJ[1][1]=\"AAAA00010\"\r\nJ[1][2]=\"A\"\r\nJ[1][8]=\"SA\"\r\n"
            "J[1]={}\r\nJ[1][1]=\"BBBB00010\"\r\nJ[1][2]=\"B\"\r\n"
            "J[2][1]=\"CCCC00010\"\r\nJ[2][2]=\"C\"\r\n");
    f.config.hidSysConfigLoad();
    EXPECT_EQ(f.config.registry.count, 2);
    EXPECT_EQ(f.config.idOf(1), "BBBB00010");
    EXPECT_EQ(f.config.registryIndex("BBBB00010"), 1);
    EXPECT_EQ(f.config.registryIndex("AAAA00010"), 0);
    EXPECT_EQ(f.config.shortNameOf("AAAA00010"), "");
    EXPECT_EQ(f.config.idOfSerial("SA"), "");
    // Field 7 is the serial, J[1][8] in the file. The J[1]={} line before the second declaration
    // wiped the earlier device's "SA".
    EXPECT_EQ((*f.config.registry.entry(1))[7], "") << "no field of the earlier device remains";
    EXPECT_EQ(f.config.registryIndex("CCCC00010"), 2);

    // The same ID declared again at its own index is the same device, not a duplicate.
    ConfigFixture g;
    g.write(g.config.paths.registryFile,
            "J[0]=2\r\nJ[1][1]=\"AAAA00010\"\r\nJ[1][2]=\"old\"\r\nJ[1][1]=\"AAAA00010\"\r\n"
            "J[1][2]=\"new\"\r\nJ[2][1]=\"CCCC00010\"\r\n");
    g.config.hidSysConfigLoad();
    EXPECT_EQ(g.config.registry.count, 2);
    EXPECT_EQ(g.config.shortNameOf("AAAA00010"), "new");
    EXPECT_EQ(g.config.registryIndex("CCCC00010"), 2);
}

// Older files wrote values raw. A bare inner quote in the serial is dropped, giving "SN12\\".
// Hashes, braces and a trailing backslash inside action values still parse. A header short name
// that differs from the registry's causes no warning, because the ID is known.
TEST(HidFiles, OlderFilesWithHashesBracesAndBackslashesInValuesStillLoad) {
    test::LogCapture log;
    test::ScriptedDialogs dlg;
    ConfigFixture f;
    // As older versions wrote them: nothing escaped.
    f.write(f.config.paths.registryFile, "J={}\r\nJ[0]=1\r\n\r\nJ[1]={}\r\n"
                                         "J[1][1]=\"06A307620\"\r\nJ[1][2]=\"Pad #2\"\r\n"
                                         "J[1][3]=\"2\"\r\nJ[1][4]=\"1\"\r\n"
                                         "J[1][8]=\"SN\"12\\\"\r\n");
    f.config.hidSysConfigLoad();
    EXPECT_EQ(f.config.shortNameOf("06A307620"), "Pad #2");
    EXPECT_EQ(f.config.serialOf("06A307620"), "SN12\\");
    f.write(f.config.moduleFile,
            "-- Test config-hid.lua @ 2401011200 (MERVO 2.0.0.1) --\r\n\r\n"
            "-- ## Pad (left) ## (06A307620) ## {NoSerNum} ############\r\n\r\n"
            "JSTK[\"06A307620\"][1]=\"Keys:_Shift+#\"\r\n"
            "JSTK[\"06A307620\"][2]=\"M: A320: Light #1\"\r\n"
            "JSTK[\"06A307620\"][3]=\"Keys:_\\\"\r\n"
            "JSTK2[\"06A307620\"][4]=\"Lights_{}\"\r\n");
    ASSERT_TRUE(f.config.hidConfigLoad());
    auto at = [&](int table, int number) {
        const std::string* v = f.config.current.find(table, 1, number);
        return v ? *v : std::string("<none>");
    };
    EXPECT_EQ(at(0, 1), "Keys: Shift+#");
    EXPECT_EQ(at(0, 2), "M: A320: Light #1");
    EXPECT_EQ(at(0, 3), "Keys: \\");
    EXPECT_EQ(at(3, 4), "Lights {}");
    EXPECT_TRUE(dlg.asked.empty()) << (dlg.asked.empty() ? "" : dlg.asked[0].text);
    EXPECT_FALSE(log.fileHas("Unknown"));
    EXPECT_FALSE(log.fileHas("Device Not Found"));
}

// moduleFile is made a folder with content, so the save cannot replace it. The save must fail and
// keep that folder, the unsaved flag, the change marks and the store. It must not call
// saveButtonsInactive, so Save and Revert stay usable.
TEST(HidConfigSave, AFailedSaveKeepsTheOldFileTheEditsAndSave) {
    struct Hooks final : HidHooks {
        int inactive = 0;
        void saveButtonsInactive() override { ++inactive; }
    } hooks;
    setHidHooks(&hooks);
    test::LogCapture log;
    ConfigFixture f;
    f.addDevice("06A307620", "Saitek X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidDevConfigGet();
    // The file cannot be replaced: a folder with content stands in its place.
    fs::create_directories(f.config.moduleFile / "kept");
    f.config.current.set(0, 1, 3, "Gear toggle");
    f.config.unsavedChanges = true;
    // Marks device 06A307620 as changed at (1, 2). A failed save must not clear this mark.
    f.config.marks.of("06A307620").changed.set(ChangeMarks::at(1, 2));

    EXPECT_FALSE(f.config.hidConfigSave(false));
    EXPECT_TRUE(fs::is_directory(f.config.moduleFile / "kept"));
    EXPECT_TRUE(f.config.unsavedChanges);
    EXPECT_TRUE(f.config.marks.changed("06A307620", 1, 2));
    EXPECT_NE(f.config.current.find(0, 1, 3), nullptr);
    EXPECT_EQ(hooks.inactive, 0) << "Save and Revert must stay active";
    EXPECT_FALSE(log.fileHas("hidConfigSave completed"));
    EXPECT_TRUE(log.fileHas("hidConfigSave - Error saving configuration "));
    setHidHooks(nullptr);
}

// The registry and a module's joystick file are small; one far larger (a 100 MB line) is no
// file of ours and is not read whole: nothing of it is taken, and the log says why.
TEST(HidFiles, FilesAboveTheSizeLimitAreNotRead) {
    test::LogCapture log;
    ConfigFixture f;
    // The tail alone is kMaxTextFileBytes plus five bytes, so any file ending with it is over the
    // limit whatever comes before it.
    const std::string tail = "-- " + std::string(kMaxTextFileBytes, 'x') + "\r\n";
    f.write(f.config.paths.registryFile, "J={}\r\nJ[0]=1\r\nJ[1]={}\r\nJ[1][1]=\"06A307620\"\r\n"
                                         "J[1][2]=\"X52\"\r\n" +
                                             tail);
    f.config.hidSysConfigLoad();
    EXPECT_EQ(f.config.registry.count, 0);
    EXPECT_TRUE(
        log.fileHas("File too large, not read: " + text::pathToUtf8(f.config.paths.registryFile)));

    f.addDevice("06A307620", "X52", 2, true, 39, 10, 3, "NoSerNum");
    f.config.hidDevConfigGet();
    const std::string assignments = "JSTK[\"06A307620\"][1]=\"Gear\"\r\n" + tail;
    f.write(f.config.moduleFile, assignments);
    f.write(f.config.paths.defaultFile, assignments);
    // The module file, the fallback and the direct reader all refuse the files and take nothing
    // from them. Each refusal is logged under the file's UTF-8 path.
    EXPECT_FALSE(f.config.hidConfigLoad());
    EXPECT_FALSE(f.config.hidConfigCheck(false));
    EXPECT_FALSE(f.config.readAssignmentFile(f.config.moduleFile, f.config.current));
    f.config.hidConfigDftLoad();
    EXPECT_EQ(f.config.defaults.size(), 0u);
    EXPECT_TRUE(log.fileHas("File too large, not read: " + text::pathToUtf8(f.config.moduleFile)));
    EXPECT_TRUE(
        log.fileHas("File too large, not read: " + text::pathToUtf8(f.config.paths.defaultFile)));
}
