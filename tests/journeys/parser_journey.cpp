// Files that other hands wrote, met by the running program: a news file in another code page
// with a character beyond the first plane, and a device registry whose count promises more
// devices than it lists. What the program shows is whole text, and what it writes back reads
// back the same in Lua.
#include "journeys/journey.h"

#include <fstream>
#include <regex>

namespace mervo::journey {
namespace {

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(JourneyTest, ParserFaultsNewsInItsCodePageAndARegistryWithPadding) {
    // "Да" in Windows-1251 and a smiling face as RTF writes it: a surrogate pair of \u.
    writeFile(demo->modules / "mervo" / "data" / "docs" / "news.rtf",
              "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 News \\'c4\\'e0 "
              "\\u-10179?\\u-8694? and \\u6660660?\\par}");
    // Three more devices promised than listed.
    const std::string registry = readFile(demo->hidRegistry());
    std::smatch count;
    ASSERT_TRUE(std::regex_search(registry, count, std::regex("J\\[0\\]=(\\d+)")));
    const int listed = std::stoi(count[1]);
    writeFile(demo->hidRegistry(), std::regex_replace(registry, std::regex("J\\[0\\]=\\d+"),
                                                      "J[0]=" + std::to_string(listed + 3),
                                                      std::regex_constants::format_first_only));

    Mervo& m = startMervo("parser");
    m.mark("news");
    Widget news;
    EXPECT_TRUE(m.waitFor(
        "news", [](const Widget& w) { return w.text.find("News") != std::string::npos; }, 10000,
        &news))
        << news.answer;
    EXPECT_NE(news.text.find("News \xD0\x94\xD0\xB0 \xF0\x9F\x98\x8A and \xEF\xBF\xBD"),
              std::string::npos)
        << news.text;

    m.mark("registry");
    // The start-up saves the registry: no entry without a device, a count that Lua agrees with.
    std::string saved;
    EXPECT_TRUE(waitUntil(
        [&] {
            saved = readFile(demo->hidRegistry());
            return saved.find("J[0]=" + std::to_string(listed + 3) + "\r\n") == std::string::npos;
        },
        15000))
        << saved;
    std::smatch savedCount;
    ASSERT_TRUE(std::regex_search(saved, savedCount, std::regex("J\\[0\\]=(\\d+)")));
    const int n = std::stoi(savedCount[1]);
    EXPECT_GE(n, listed);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(saved.find("J[" + std::to_string(i) + "][1]=\"\""), std::string::npos) << i;
    EXPECT_EQ(saved.find("J[" + std::to_string(n + 1) + "]"), std::string::npos);
    EXPECT_EQ(m.close(), 0);
}

} // namespace
} // namespace mervo::journey
