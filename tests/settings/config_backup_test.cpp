// Dated backups of configuration files: none replaces another, and the cleaning keeps the
// newest twelve of each kind in the right order.
#include "hid/hid_config.h"
#include "settings/config_backup.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mervo {
namespace {

namespace fs = std::filesystem;

// The parent folders are created first, so callers can write into backup folders that do not exist
// yet.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Directory iteration order is unspecified, so the contents are sorted and tests compare the set
// of backups rather than their names.
std::vector<std::string> contents(const fs::path& folder) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(folder))
        v.push_back(slurp(e.path()));
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ConfigBackup, SavesInTheSameMinuteKeepEveryBackup) {
    test::TempDir dir;
    const fs::path live = dir / "config-hid.lua";
    // The three saves run in one minute, so their names would collide, yet every content must
    // still be present afterwards.
    for (const char* version : {"one", "two", "three"}) {
        write(live, version);
        ASSERT_TRUE(backupConfigFile(live, dir / "backup" / "config-hid.lua"));
    }
    // The order is alphabetical, hence "three" before "two".
    EXPECT_EQ(contents(dir / "backup"), (std::vector<std::string>{"one", "three", "two"}));
    // The names stay those the framework's tools know, a suffix only where one was taken.
    for (const auto& e : fs::directory_iterator(dir / "backup")) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.rfind("config-hid-", 0), 0u) << name;
        EXPECT_TRUE(name.ends_with(".lua")) << name;
    }
}

TEST(ConfigBackup, TidyingIntoABackupFolderReplacesNoBackup) {
    test::TempDir dir;
    // The stray file and the existing backup share a name. Tidying gives the moved file a "_2"
    // suffix instead of overwriting the backup.
    write(dir / "config-mcp2-2612131200.lua", "stray");
    write(dir / "backup" / "config-mcp2-2612131200.lua", "kept");
    TidyBackups(dir.path(), dir / "backup");
    EXPECT_FALSE(fs::exists(dir / "config-mcp2-2612131200.lua"));
    EXPECT_EQ(contents(dir / "backup"), (std::vector<std::string>{"kept", "stray"}));
    EXPECT_EQ(slurp(dir / "backup" / "config-mcp2-2612131200_2.lua"), "stray");
}

TEST(ConfigBackup, CleaningKeepsTheTwelveNewestWithTheirSuffixesInOrder) {
    test::TempDir dir;
    const fs::path folder = dir / "backup";
    // Fifteen backups: three in one minute (the second and third with "_2" and "_10").
    std::vector<std::string> oldestFirst = {
        "config-hid-2612131159.lua", "config-hid-2612131200.lua", "config-hid-2612131200_2.lua",
        "config-hid-2612131200_10.lua"};
    // Adds eleven names whose stamps end in 01 to 11, zero-padded, for fifteen names in all.
    for (int m = 1; m <= 11; ++m)
        oldestFirst.push_back("config-hid-26121312" + std::string(m < 10 ? "0" : "") +
                              std::to_string(m) + ".lua");
    for (const auto& n : oldestFirst)
        write(folder / n, n);
    std::vector<std::string> sorted = oldestFirst;
    // backupNameLess must order suffixes by number, since a plain string comparison would put
    // "_10" before "_2".
    std::sort(sorted.begin(), sorted.end(), backupNameLess);
    EXPECT_EQ(sorted, oldestFirst);

    // Only the twelve newest may remain, so exactly the first three of the list go. That is the
    // unsuffixed and "_2" names of the shared minute, while "_10" is kept.
    ASSERT_TRUE(hid::cleanConfigBackups(folder.string() + "/", 1));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(fs::exists(folder / oldestFirst[i])) << oldestFirst[i];
    for (size_t i = 3; i < oldestFirst.size(); ++i)
        EXPECT_TRUE(fs::exists(folder / oldestFirst[i])) << oldestFirst[i];
}

} // namespace
} // namespace mervo
