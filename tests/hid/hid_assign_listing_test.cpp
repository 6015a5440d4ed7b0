/*
 * Checks the HID assignment listing from two entry points: runHidAssignList, the command line form
 * that takes a module name and a root folder, and listHidAssignments, which takes a loaded
 * HidConfig, a list row text and a dialog service. Each test builds a fresh ListingFolder, so
 * every listing is made from the same registry, fallback file and module file on disk. The tests
 * compare the written listing with a fixture, check that escaped line breaks stay inside their
 * CRLF lines, refuse names that leave the modules folder, and confirm that overwriting asks first
 * and leaves in-memory edits alone.
 */
#include "hid/hid_assign_listing.h"

#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace mervo;
using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// An FSUIPC folder with two registered devices (neither plugged in: nothing is, here), the
// fallback's and the module's joystick files.
struct ListingFolder {
    // Root of the temporary tree. It is removed when the fixture goes, so every test starts from
    // an empty folder.
    test::TempDir dir;
    // Module folders live here. The listing is written into a module's own folder under this path.
    fs::path modules = dir / "mervo" / "aircrafts";
    // Holds the registry under system and one config-hid.lua per module under aircrafts, named
    // after the module folder.
    fs::path cfg = dir / "mervo-cfg";

    // Builds both module folders and the three joystick files. The module and the fallback each
    // assign buttons of the first registered device, so the listing can show both sources.
    ListingFolder() {
        fs::create_directories(modules / "Test Module");
        fs::create_directories(modules / "FSX Default");
        // J[0] gives the entry count. Each J[i] then gives eight quoted fields, with the ID first,
        // the short name second and the serial eighth. Only the second device has a serial other
        // than NoSerNum.
        write(cfg / "system" / "config-hid.lua",
              "J={}\r\nJ[0]=2\r\n\r\nJ[1]={}\r\nJ[1][1]=\"06A307620\"\r\n"
              "J[1][2]=\"Saitek X52\"\r\nJ[1][3]=\"2\"\r\nJ[1][4]=\"1\"\r\nJ[1][5]=\"3\"\r\n"
              "J[1][6]=\"7\"\r\nJ[1][7]=\"1\"\r\nJ[1][8]=\"NoSerNum\"\r\n\r\n"
              "J[2]={}\r\nJ[2][1]=\"06A3A2AE0\"\r\nJ[2][2]=\"Saitek FIP\"\r\nJ[2][3]=\"8\"\r\n"
              "J[2][4]=\"1\"\r\nJ[2][5]=\"0\"\r\nJ[2][6]=\"0\"\r\nJ[2][7]=\"0\"\r\n"
              "J[2][8]=\"FIP12345\"\r\n");
        write(cfg / "aircrafts" / "FSX Default" / "config-hid.lua",
              "-- ## Saitek X52 ## (06A307620) ## {NoSerNum} ############\r\n"
              "JSTK[\"06A307620\"][1]=\"Gear_Down\"\r\n"
              "JSTK[\"06A307620\"][2]=\"Gear_Toggle\"\r\n"
              "JSTK2rl[\"06A307620\"][2]=\"Flaps_Up\"\r\n"
              "JSTK[\"06A307620\"][303]=\"View_Right\"\r\n");
        write(cfg / "aircrafts" / "Test Module" / "config-hid.lua",
              "-- Test Module config-hid.lua @ 2612131600 (MERVO 1.0.0.1) --\r\n"
              "-- ## Saitek X52 ## (06A307620) ## {NoSerNum} ############\r\n"
              "JSTK[\"06A307620\"][1]=\"Landing_Lights_Toggle_All\"\r\n"
              "JSTKrp[\"06A307620\"][1]=\"Trim_Up\"\r\n"
              "JSTK3[\"06A307620\"][1]=\"nil\"\r\n"
              "JSTK[\"06A307620\"][301]=\"View_Forward\"\r\n");
    }
    // Creates missing parent folders. Binary mode keeps the CRLF endings exactly as given.
    static void write(const fs::path& p, const std::string& s) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << s;
    }
    // The listing goes into the module's folder under the name "<module>-HIDAssign.txt".
    fs::path listing() const { return modules / "Test Module" / "Test Module-HIDAssign.txt"; }
};

// A missing file reads as "<missing>", so a failed comparison shows readable text rather than an
// empty string.
std::string read(const fs::path& p) {
    return text::readFileBytes(p).value_or("<missing>");
}

} // namespace

// Exit code 0, the listing's path plus a newline on out, and file text equal to the fixture once
// the variable creation line is masked.
TEST(HidAssignListing, CommandLineWritesTheHandCheckedListing) {
    ListingFolder f;
    std::ostringstream out, err;
    ASSERT_EQ(runHidAssignList("Test Module", f.dir.path(), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), text::pathToUtf8(f.listing()) + "\n");
    std::string got = read(f.listing());
    // The creation line carries the version and the time; the rest is fixed.
    const std::regex created("Created by MERVO [0-9]+\\.[0-9]+\\.[0-9]+ on [0-9]{2} "
                             "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} @ "
                             "[0-9]{4}\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(got, m, created)) << got;
    // The match is replaced with a fixed placeholder, so the fixture stays valid whatever the
    // clock and version give.
    got.replace(size_t(m.position(0)), size_t(m.length(0)), "Created by MERVO <when>\r\n");
    EXPECT_EQ(got,
              read(fs::path(MERVO_FIXTURES_DIR) / "hid" / "listing" / "Test Module-HIDAssign.txt"));
}

// Values may hold the two-character escapes \n and \r. For example, "Left\nStick" must come out as
// "Left Stick", so no line of the listing is split.
TEST(HidAssignListing, LineBreaksInHandEditedNamesAndActionsStayInsideTheirLine) {
    ListingFolder f;
    // The registry and the module file as a user edits them: "\n" and "\r" escapes.
    ListingFolder::write(f.cfg / "system" / "config-hid.lua",
                         "J={}\r\nJ[0]=1\r\nJ[1]={}\r\nJ[1][1]=\"06A307620\"\r\n"
                         "J[1][2]=\"Left\\nStick\"\r\nJ[1][3]=\"2\"\r\nJ[1][4]=\"1\"\r\n"
                         "J[1][5]=\"3\"\r\nJ[1][6]=\"7\"\r\nJ[1][7]=\"0\"\r\n"
                         "J[1][8]=\"Ser\\r1\"\r\n");
    ListingFolder::write(f.cfg / "aircrafts" / "Test Module" / "config-hid.lua",
                         "JSTK[\"06A307620\"][1]=\"Gear\\nDown\"\r\n");
    std::ostringstream out, err;
    ASSERT_EQ(runHidAssignList("Test Module", f.dir.path(), out, err), 0) << err.str();
    const std::string got = read(f.listing());
    EXPECT_NE(got.find("1 = Left Stick  type = "), std::string::npos) << got;
    EXPECT_NE(got.find("Ser Num = Ser 1)"), std::string::npos) << got;
    EXPECT_NE(got.find("Unshft = Gear Down"), std::string::npos) << got;
    // Checks both directions: each LF must follow a CR and each CR must precede an LF. A lone byte
    // of either kind fails at its offset.
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == '\n') {
            EXPECT_TRUE(i > 0 && got[i - 1] == '\r') << "a bare LF at byte " << i;
        }
        if (got[i] == '\r') {
            EXPECT_TRUE(i + 1 < got.size() && got[i + 1] == '\n') << "a bare CR at byte " << i;
        }
    }
}

TEST(HidAssignListing, CommandLineRefusesModulesThatDoNotExist) {
    ListingFolder f;
    // ".." and "../mervo-cfg" would resolve outside the modules folder, and "" names the folder
    // itself. Each must fail like a missing name: exit 1, the message on err and nothing on out.
    for (const char* module : {"No Such Module", "..", "../mervo-cfg", ""}) {
        std::ostringstream out, err;
        EXPECT_EQ(runHidAssignList(module, f.dir.path(), out, err), 1) << module;
        EXPECT_NE(err.str().find("does not exist"), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty());
    }
    // The modules folder joined with ".." is the mervo folder, so this is where a listing for ".."
    // would have landed.
    EXPECT_FALSE(fs::exists(f.dir / "mervo" / "..-HIDAssign.txt"));
}

// Loads the registry itself, then calls listHidAssignments with list row texts, leading spaces
// included. The heading row names no module.
TEST(HidAssignListing, AsksBeforeOverwritingAndKeepsTheOldListingOnNo) {
    ListingFolder f;
    test::ScriptedDialogs dialogs;
    HidConfig config;
    config.paths.registryFile = f.cfg / "system" / "config-hid.lua";
    config.paths.aircraftConfigFolder = f.cfg / "aircrafts";
    config.paths.defaultFile = f.cfg / "aircrafts" / "FSX Default" / "config-hid.lua";
    config.hidSysConfigLoad();
    // Unsaved edits in the store are neither listed nor lost.
    config.current.set(0, 1, 1, "Unsaved Edit");

    EXPECT_EQ(listHidAssignments(config, f.modules, "  -- Aircrafts --", true, dialogs),
              ListingResult::NoModule);
    ListingFolder::write(f.listing(), "old listing");
    // The scripted No answers the overwrite question, so the old listing stays byte for byte.
    dialogs.answers = {ButtonNo};
    EXPECT_EQ(listHidAssignments(config, f.modules, "  Test Module", true, dialogs),
              ListingResult::Kept);
    EXPECT_EQ(read(f.listing()), "old listing");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "A HID Assignments file already exists for this aircraft"
                                     "\r\n\r\nDo you want to overwrite this file?");

    // The second call shows two more dialogs. The last one is the Information notice, whose text
    // begins with the module name and the file name, followed by a location that varies.
    dialogs.answers = {ButtonYes};
    EXPECT_EQ(listHidAssignments(config, f.modules, "  Test Module", true, dialogs),
              ListingResult::Written);
    const std::string got = read(f.listing());
    // The module file's Landing_Lights entry shows up in the listing, which proves the listing was
    // read from disk.
    EXPECT_NE(got.find("Landing Lights_"), std::string::npos);
    EXPECT_EQ(got.find("Unsaved Edit"), std::string::npos);
    EXPECT_EQ(*config.current.find(0, 1, 1), "Unsaved Edit");
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[2].kind, DialogKind::Information);
    // rfind with position 0 only matches at the start, so this is a starts-with check and the path
    // after "located at" is not compared.
    EXPECT_EQ(dialogs.asked[2].text.rfind("HID Assignments file created for Test Module.\r\n\r\n"
                                          "File \"Test Module-HIDAssign.txt\" is located at ",
                                          0),
              0u);
}
