/*
 * Gives the module tests file helpers and a temporary working folder laid out by Folders::build.
 * Both helpers use binary mode, so CRLF line ends are written and read back unchanged.
 */
#pragma once

#include "state/folders.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace mervo::test {

inline void writeFile(const std::filesystem::path& p, const std::string& content) {
    // Parent folders are made first, so tests can write into paths that do not exist yet.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A missing file gives an empty string, because the stream never opens.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A working folder with the framework's folders under a temporary directory.
struct WorkFolder {
    TempDir dir;
    // dir is declared first, so it exists before folders is built from its path.
    Folders folders = Folders::build(dir.path());
    void module(const std::string& name, const std::string& ident, const std::string& actions) {
        auto m = folders.modulesFolder / name;
        std::filesystem::create_directories(m);
        // An empty ident writes no ident.lua. The tests use this for the fallback module and for
        // modules that lack a pattern.
        if (!ident.empty())
            writeFile(m / "ident.lua", "simfolder=\"" + ident + "\"\r\n");
        writeFile(m / "actions.lua", actions);
    }
};

} // namespace mervo::test
