// A module package as a .zip typed into the Maintenance page's import field: the page reads
// the module and its version from the zip, and the import brings the module in.
#include "journeys/journey.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace mervo::journey {
namespace {

class MaintenanceZipJourney : public JourneyTest {};

// Computes the table-driven CRC that each zip entry records; the 256-entry table is built once, on
// the first call, by the static initialiser's lambda.
uint32_t crc32(const std::string& data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    // The register starts at all ones and is inverted at the end, so empty data gives 0.
    return c ^ 0xFFFFFFFFu;
}

// Appends the low `bytes` bytes of `value`, least significant first: 0x0102 with 2 bytes appends
// 0x02, then 0x01.
void put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A zip of stored (uncompressed) files: name -> content.
void writeStoredZip(const fs::path& file,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    // Each file's local header and data go to `out`, while its central-directory entry is gathered
    // apart and appended only after all the files, because that directory must follow the last
    // file's data.
    std::string out, central;
    for (const auto& [name, content] : entries) {
        // Taken before the header is written, so the central entry points at the start of this
        // file's local header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(content), size = static_cast<uint32_t>(content.size());
        put(out, 0x04034b50, 4);
        put(out, 10, 2); // version needed
        put(out, 0, 2);  // flags
        put(out, 0, 2);  // stored
        put(out, 0, 4);  // time, date
        put(out, crc, 4);
        // Compressed and uncompressed sizes are equal because entries are stored, not compressed.
        put(out, size, 4);
        put(out, size, 4);
        put(out, static_cast<uint32_t>(name.size()), 2);
        put(out, 0, 2);
        // The name and then the content follow the header directly, since the extra-field length
        // written just before is 0.
        out += name + content;
        put(central, 0x02014b50, 4);
        put(central, 20, 2);
        put(central, 10, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, size, 4);
        put(central, size, 4);
        put(central, static_cast<uint32_t>(name.size()), 2);
        put(central, 0, 2); // extra
        put(central, 0, 2); // comment
        put(central, 0, 2); // disk
        put(central, 0, 2); // internal attributes
        put(central, 0, 4); // external attributes
        put(central, offset, 4);
        central += name;
    }
    // The central directory starts where the last file's data ends; the end record gives this
    // offset.
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += central;
    put(out, 0x06054b50, 4);
    // Both disk numbers are 0, and the entry count is written twice, once for this disk and once
    // in total.
    put(out, 0, 4);
    put(out, static_cast<uint32_t>(entries.size()), 2);
    put(out, static_cast<uint32_t>(entries.size()), 2);
    put(out, static_cast<uint32_t>(central.size()), 4);
    put(out, at, 4);
    put(out, 0, 2);
    // Written in binary mode so that no byte of the archive is translated on output.
    std::ofstream(file, std::ios::binary) << out;
}

TEST_F(MaintenanceZipJourney, ImportsAModuleFromATypedZip) {
    // All paths sit under a top folder "jet"; the readme's Module and Version lines are what the
    // page is expected to show.
    writeStoredZip(demo->root / "jet.zip",
                   {{"jet/mervo/aircrafts/jet/actions.lua", "-- actions of the jet\n"},
                    {"jet/mervo/aircrafts/jet/ident.lua", "-- ident of the jet\n"},
                    {"jet/mervo/aircrafts/jet/readme.txt",
                     "Module: Jet\r\nVersion: 1.4\r\nDate: 2026-12-01\r\n"},
                    {"jet/mervo-cfg/aircrafts/jet/config.lua", "-- settings of the jet\n"}});
    Mervo& m = startMervo("maintenance zip import");
    ASSERT_TRUE(m.running());
    ASSERT_TRUE(m.click("lblSetup5"));
    // The import field is expected to enable once no module is selected, so this step comes before
    // typing.
    ASSERT_TRUE(m.selectNoModule());
    ASSERT_TRUE(m.waitFor("edModuleFolder", [](const Widget& w) { return w.enabled; }));

    m.mark("type package");
    ASSERT_TRUE(m.click("edModuleFolder"));
    // The program runs in the FSUIPC folder, two levels below the demo copy.
    ASSERT_TRUE(m.type("../../jet.zip"));
    ASSERT_TRUE(m.waitFor("lblModuleStatus", [](const Widget& w) { return w.text == "jet"; }))
        << m.get("lblModuleStatus").text;
    EXPECT_EQ(m.get("lblModVersion").text, "1.4");
    EXPECT_EQ(m.get("edModuleFolder").text, "../../jet.zip");
    ASSERT_TRUE(m.waitFor("btnModuleAction", [](const Widget& w) {
        return w.enabled && w.text == "Import jet Module v1.4";
    })) << m.get("btnModuleAction").text;

    m.mark("import");
    ASSERT_TRUE(m.click("btnModuleAction"));
    std::string answer;
    ASSERT_TRUE(m.waitForMessage("Aircraft Module for jet v1.4 installed", 30000, &answer))
        << answer;
    EXPECT_EQ(m.probe("button OK"), "ok");
    // The installed files sit under the modules folder without the zip's leading "jet/" folder.
    EXPECT_EQ(readFile(demo->modules / "mervo/aircrafts/jet/actions.lua"),
              "-- actions of the jet\n");
    EXPECT_EQ(readFile(demo->modules / "mervo-cfg/aircrafts/jet/config.lua"),
              "-- settings of the jet\n");
    m.close();
}

} // namespace
} // namespace mervo::journey
