// A module package that came over damaged: one zip cut short on its way, one whose entry fails
// its CRC. The Maintenance page and "mervo --import-module" both refuse them with a message,
// and the installed module keeps every byte of its files.
#include "journeys/journey.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace mervo::journey {
namespace {

class PackageDamageJourney : public JourneyTest {};

const std::string kModule = "Boeing 737-800";

struct ToolRun {
    std::optional<int> code;
    std::string output;
};

ToolRun mervoTool(const DemoCopy& demo, const std::vector<std::string>& words,
                  const std::string& label) {
    std::vector<std::string> args = {(fs::path(MERVO_BINARY_DIR) / "mervo").string()};
    args.insert(args.end(), words.begin(), words.end());
    const fs::path out = demo.root / ("tool-" + label + ".txt");
    ChildProcess tool;
    if (!tool.start(args, demo.modules, {}, out))
        return {};
    ToolRun run;
    run.code = tool.waitExit(30000);
    run.output = readFile(out);
    return run;
}

uint32_t crc32(const std::string& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every file of the module's two folders with its bytes.
std::map<std::string, std::string> installedModule(const DemoCopy& demo) {
    std::map<std::string, std::string> files;
    for (const fs::path& folder :
         {demo.modules / "mervo" / "aircrafts" / kModule, demo.config / "aircrafts" / kModule})
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                files[e.path().string()] = readFile(e.path());
    return files;
}

TEST_F(PackageDamageJourney, DamagedZipsAreRefusedAndTheModuleStaysAsItWas) {
    // The module's own package, written by the program, then damaged twice.
    const fs::path out = demo->root / "packages";
    fs::create_directories(out);
    const ToolRun exported =
        mervoTool(*demo, {"--export-module", kModule, out.string(), "--zip"}, "export");
    ASSERT_EQ(exported.code, 0) << exported.output;
    const std::string zip = readFile(out / "Boeing_737-800_v2_1_4.zip");
    ASSERT_FALSE(zip.empty()) << exported.output;

    // Cut inside the central directory: every entry is there, the zip's end is not.
    const size_t central = zip.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    writeBytes(demo->root / "cut.zip", zip.substr(0, central + 40));
    // The CRC of actions.lua changed wherever it stands: its data reads whole, then fails.
    const std::string actions =
        readFile(demo->modules / "mervo/aircrafts" / kModule / "actions.lua");
    const uint32_t crc = crc32(actions);
    const std::string le{char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)};
    std::string crcZip = zip;
    int changed = 0;
    for (size_t at = crcZip.find(le); at != std::string::npos;
         at = crcZip.find(le, at + 4), ++changed)
        crcZip[at] = char(crcZip[at] ^ 0x5A);
    ASSERT_GT(changed, 0);
    writeBytes(demo->root / "crc.zip", crcZip);

    const auto before = installedModule(*demo);
    ASSERT_FALSE(before.empty());

    // The command line: exit 1 with the reason, nothing changed.
    for (const char* name : {"cut.zip", "crc.zip"}) {
        SCOPED_TRACE(name);
        const ToolRun run =
            mervoTool(*demo, {"--import-module", (demo->root / name).string(), "--force"}, name);
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find("Failed to install Aircraft Module"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Nothing was changed."), std::string::npos) << run.output;
        EXPECT_EQ(installedModule(*demo), before);
    }

    // The page: the zip's headers name the module, the import says it failed.
    Mervo& m = startMervo("package damage");
    ASSERT_TRUE(m.running());
    ASSERT_TRUE(m.click("lblSetup5"));
    ASSERT_TRUE(m.selectNoModule());
    ASSERT_TRUE(m.waitFor("edModuleFolder", [](const Widget& w) { return w.enabled; }));
    for (const char* name : {"cut.zip", "crc.zip"}) {
        SCOPED_TRACE(name);
        m.mark(std::string("import ") + name);
        ASSERT_TRUE(m.click("edModuleFolder"));
        ASSERT_TRUE(m.key("Ctrl+A"));
        // The program runs in the FSUIPC folder, two levels below the demo copy.
        ASSERT_TRUE(m.type(std::string("../../") + name));
        ASSERT_TRUE(m.waitFor("lblModuleStatus", [](const Widget& w) { return w.text == kModule; }))
            << m.get("lblModuleStatus").text;
        ASSERT_TRUE(m.waitFor("btnModuleAction", [](const Widget& w) { return w.enabled; }))
            << m.get("btnModuleAction").text;
        ASSERT_TRUE(m.click("btnModuleAction"));
        std::string answer;
        ASSERT_TRUE(m.waitForMessage("Failed to install Aircraft Module v2.1.4 for " + kModule,
                                     30000, &answer))
            << answer;
        EXPECT_NE(answer.find("Nothing was changed."), std::string::npos) << answer;
        EXPECT_EQ(m.probe("button OK"), "ok");
        EXPECT_EQ(installedModule(*demo), before);
    }
    m.close();
    EXPECT_EQ(installedModule(*demo), before);
}

} // namespace
} // namespace mervo::journey
