// The action menu is rebuilt on every page entry, so building it must cost less than even
// parsing the same Lua files.
#include "modules/action_menu.h"
#include "state/folders.h"
#include "util/text.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A Lua file shaped as real modules are: sections, separators, described functions with
// bodies, block comments and local helpers.
std::string generateLua(int lines, int seed) {
    // A fixed seed makes every file the same on every run, so results compare across runs.
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::string s = "-- Library " + std::to_string(seed) + " functions\r\n";
    int n = 1, fn = 0;
    // add appends one CR LF line and counts it; n starts at 1 for the header, and since one step
    // adds up to six lines a file can end up to five lines over the requested count.
    auto add = [&](const std::string& l) {
        s += l;
        s += "\r\n";
        ++n;
    };
    while (n < lines) {
        // Of 40 draws, one each gives a section, a group, a disabled block and a local helper, and
        // the other 36 give a described function, so most of each file is functions.
        const unsigned r = rng() % 40;
        if (r == 0) {
            add("-- ## Section " + std::to_string(fn) + " ##");
        } else if (r == 1) {
            add("-- $$ Group " + std::to_string(fn));
        } else if (r == 2) {
            add("--[[ disabled code");
            add("function Disabled_" + std::to_string(fn) + " () end");
            add("--]]");
        } else if (r == 3) {
            add("local function helper_" + std::to_string(fn) + " (v)");
            add("    return v * 2");
            add("end");
        } else {
            const std::string name = "AP_Function_" + std::to_string(fn++) + "_inc";
            add("function " + name + " ()");
            add("    -- %% Increments value " + std::to_string(fn));
            // fn was already incremented for the name, so the first function uses 1 here:
            // "Increments value 1" and ipc.control(66101, 0).
            add("    ipc.control(66" + std::to_string(100 + fn % 800) + ", 0)");
            add("    DspShow(\"HDG\", \"inc\")");
            add("end");
            add("");
        }
    }
    return s;
}

// Writes ten 1,000-line library files, a 5,000-line actions.lua and a one-line user.lua under a
// freshly emptied temporary root, and keeps every file's text so the Lua benchmark parses the same
// bytes and both report throughput over the same total.
struct BenchTree {
    fs::path root;
    mervo::Folders folders;
    std::vector<std::string> contents;

    BenchTree() {
        root = fs::temp_directory_path() / "mervo-bench-menu";
        fs::remove_all(root);
        folders = mervo::Folders::build(root);
        fs::create_directories(folders.libsFolder);
        fs::create_directories(folders.modulesFolder / "Bench");
        auto write = [&](const fs::path& p, const std::string& c) {
            std::ofstream(p, std::ios::binary) << c;
            contents.push_back(c);
        };
        for (int i = 0; i < 10; ++i)
            write(folders.libsFolder / ("lib-bench" + std::to_string(i) + ".lua"),
                  generateLua(1000, i + 1));
        write(folders.modulesFolder / "Bench" / "actions.lua", generateLua(5000, 100));
        write(folders.modulesFolder / "Bench" / "user.lua", "-- user functions\r\n");
    }
    // The error_code overload is used because an exception escaping a destructor at program exit
    // would terminate the process.
    ~BenchTree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    size_t bytes() const {
        size_t n = 0;
        for (const auto& c : contents)
            n += c.size();
        return n;
    }
};

BenchTree& tree() {
    // A function-local static builds the files once, on first use, and shares them between both
    // benchmarks.
    static BenchTree t;
    return t;
}

void BM_MenuBuild(benchmark::State& state) {
    BenchTree& t = tree();
    mervo::MenuContext ctx{mervo::MenuPage::Joystick, "Bench", false, true};
    mervo::ActionMenu menu;
    for (auto _ : state) {
        mervo::aircraftMenuLoader(t.folders, ctx, menu);
        benchmark::DoNotOptimize(menu.entries.data());
    }
    // A menu under 1,000 functions is flagged as an error, so a nearly empty build is not reported
    // as a fast one.
    if (menu.functionCount() < 1000)
        state.SkipWithError("menu too small");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes()));
}
BENCHMARK(BM_MenuBuild)->Unit(benchmark::kMillisecond);

void BM_LuaParseSameFiles(benchmark::State& state) {
    BenchTree& t = tree();
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        for (const auto& c : t.contents) {
            // luaL_loadbuffer only compiles each chunk and pushes the resulting function; popping
            // it right away keeps the stack from growing across files, and nothing is run.
            if (luaL_loadbuffer(L, c.data(), c.size(), "bench") != LUA_OK) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
            lua_pop(L, 1);
        }
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes()));
}
BENCHMARK(BM_LuaParseSameFiles)->Unit(benchmark::kMillisecond);

} // namespace
