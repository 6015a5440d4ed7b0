// The demo installation as a user meets it: aircraft folders select their modules, the menu
// shows every library and the module's functions, the pickers read their files.
#include "modules/action_menu.h"
#include "modules/aircraft_selector.h"
#include "modules/ident.h"
#include "modules/list_functions_tool.h"
#include "modules/pickers.h"
#include "state/current_module.h"

#include "modules_test_util.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace mervo;
using namespace mervo::test;
namespace fs = std::filesystem;

namespace {

// Aircraft folders are read from the shared demo itself; only its Modules folder is copied.
const fs::path kDemoSim = MERVO_SHARE_DIR "/demo/Prepar3D v5";

// Gives each test its own copy of the demo Modules folder, since loading the menu writes files
// such as a module's user.lua, and builds the folder set from that copy.
struct DemoCopy {
    TempDir dir;
    Folders folders;
    DemoCopy() {
        fs::copy(kDemoSim / "Modules", dir / "Modules", fs::copy_options::recursive);
        folders = Folders::build(dir / "Modules");
    }
};

} // namespace

TEST(DemoContent, AircraftFoldersSelectTheirModules) {
    DemoCopy demo;
    AircraftSelectorModel m;
    m.fill(demo.folders);
    // Entry 1 is the fallback module, marked with "* "; module entries are indented two spaces.
    EXPECT_EQ(m.entries().at(1), "  * FSX Default");
    struct Case {
        const char* folder;
        const char* module;
    } cases[] = {
        {"Airplanes/Airbus A320neo Demo", "  Airbus A320neo"},
        {"Airplanes/Boeing 737-800 Demo", "  Boeing 737-800"},
        {"Airplanes/Boeing 737-800 Cargo Demo", "  * FSX Default"},
        {"Airplanes/Beech King Air 350 Demo", "  Beech King Air 350"},
        {"Airplanes/Cessna 172 Demo", "  * FSX Default"},
        {"Rotorcraft/Bell 206 JetRanger Demo", "  Bell 206 JetRanger"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(fs::is_directory(kDemoSim / "SimObjects" / c.folder)) << c.folder;
        // Only the folder has to exist; the x.air name just completes an aircraft path for
        // aircraftPathTail.
        const std::string path = text::pathToUtf8(kDemoSim / "SimObjects" / c.folder / "x.air");
        // Folders that match no module, the cargo 737 and the Cessna here, select the fallback.
        EXPECT_EQ(m.matchTail(aircraftPathTail(path)), c.module) << c.folder;
    }
}

TEST(DemoContent, MenuListsLibrariesModuleAndUserFunctions) {
    DemoCopy demo;
    // Provisioned as at start-up and on selection.
    ActionMenu menu;
    MenuContext ctx{MenuPage::Joystick, "Airbus A320neo", false, true};
    // Loads the Airbus module's menu from the copied folders; the call reports success as true.
    ASSERT_TRUE(aircraftMenuLoader(demo.folders, ctx, menu));
    for (const char* lib : {"LIB: Autopilot", "LIB: Cockpit", "LIB: Fallback functions",
                            "LIB: Lights", "LIB: Radios"})
        EXPECT_NE(menu.find(lib), nullptr) << lib;
    EXPECT_EQ(menu.find("Never"), nullptr);
    const MenuEntry* mod = menu.find("Airbus A320neo Module functions");
    ASSERT_NE(mod, nullptr);
    const MenuEntry* fcu = menu.find("FCU");
    ASSERT_NE(fcu, nullptr);
    // FCU appears as a submenu rather than a function entry.
    EXPECT_EQ(fcu->kind, MenuEntry::Kind::Submenu);
    EXPECT_NE(menu.find("FCU SPD plusfast"), nullptr);
    EXPECT_NE(menu.find("Airbus A320neo User functions"), nullptr);
    // The user file came from its template.
    EXPECT_TRUE(fs::exists(demo.folders.modulesFolder / "Airbus A320neo" / "user.lua"));
    // The libraries, module functions and user functions together exceed sixty.
    EXPECT_GT(menu.functionCount(), 60);
}

TEST(DemoContent, PickerFiles) {
    DemoCopy demo;
    auto alpha = text::readTextLines(demo.folders.simControlsByNameFile);
    auto numeric = text::readTextLines(demo.folders.simControlsByNumberFile);
    ASSERT_TRUE(alpha && numeric);
    // The demo's by-name control list has 1194 lines.
    EXPECT_EQ(alpha->size(), 1194u);
    // A lower-case query finds the line that parses as AP_MASTER with number 65580.
    auto hits = filterControlLines(*alpha, "ap_master");
    ASSERT_FALSE(hits.empty());
    auto c = parseControlLine(hits.front(), ControlListOrder::ByName);
    EXPECT_EQ(c.name, "AP_MASTER");
    EXPECT_EQ(c.number, "65580");
    // The trailing space keeps a longer number beginning with 65580 from matching. Read in the
    // by-number order, that line gives the same name.
    auto n = parseControlLine(filterControlLines(*numeric, "65580 ").front(),
                              ControlListOrder::ByNumber);
    EXPECT_EQ(n.name, "AP_MASTER");

    // The main folder holds two macro files. The first shows as "A320", and the second is read
    // line by line.
    auto files = macroFiles(demo.folders.mainFolder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(macroFileEntry(files[0]), "A320");
    EXPECT_EQ(*readMacroFile(files[1]),
              (std::vector<std::string>{"HDG SEL", "LNAV", "VNAV", "APP", "CMD_A"}));
}

TEST(DemoContent, ListFunctionsTool) {
    DemoCopy demo;
    std::ostringstream out, err;
    // Success returns 0 and prints only the listing's path and a newline.
    EXPECT_EQ(runListFunctionsTool({"--list-functions", "Boeing 737-800"}, demo.folders.mainFolder,
                                   out, err),
              0);
    const fs::path listing =
        demo.folders.modulesFolder / "Boeing 737-800" / "Boeing 737-800-Functions.txt";
    EXPECT_EQ(out.str(), text::pathToUtf8(listing) + "\n");
    const std::string text = readFile(listing);
    // The listing uses CRLF lines and an upper-case module name in its heading. Each caption is
    // padded to a fixed column before " - " and the description.
    EXPECT_NE(text.find("MERVO Functions - BOEING 737-800\r\n"), std::string::npos);
    EXPECT_NE(text.find("MCP HDG inc                   - Heading bug one degree right\r\n"),
              std::string::npos);

    // An unknown module and the fallback module both return 1, with nothing on the output stream
    // and a message on the error stream.
    for (const char* bad : {"Nope", "FSX Default"}) {
        std::ostringstream o, e;
        EXPECT_EQ(runListFunctionsTool({"--list-functions", bad}, demo.folders.mainFolder, o, e),
                  1);
        EXPECT_TRUE(o.str().empty());
        EXPECT_FALSE(e.str().empty());
    }
    std::ostringstream o, e;
    // Without a module name the tool returns 2.
    EXPECT_EQ(runListFunctionsTool({"--list-functions"}, demo.folders.mainFolder, o, e), 2);
}
