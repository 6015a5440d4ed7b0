/*
 * Times loading and saving an MCP configuration file in which every slot of every mode is filled,
 * beside running the same file through Lua and beside writing its bytes atomically. One VriFiles,
 * built on first use, copies the demo panel templates into a temporary folder, points the
 * program's folder table at it, fills and saves the configuration, and keeps the saved text. The
 * load, Lua and save benchmarks then all work on that one file, and the atomic write rewrites the
 * same bytes.
 */
#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "vri/vri_config.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <filesystem>

using namespace mervo;
using namespace mervo::vri;
namespace fs = std::filesystem;

namespace {

// A working folder with the demo's panel templates and an MCP2 file in which every slot of the
// three modes is assigned.
struct VriFiles {
    fs::path root = fs::temp_directory_path() / "mervo-bench-vri";
    VriConfig config;
    std::string text;

    VriFiles() {
        fs::remove_all(root);
        fs::create_directories(root);
        // __FILE__ is the source path fixed at compile time, so the share folder is found two
        // levels above this file, on the machine that built it.
        const fs::path share = fs::path(__FILE__).parent_path().parent_path() / "share";
        fs::copy(share / "demo/Prepar3D v5/Modules/mervo", root / "mervo",
                 fs::copy_options::recursive);
        // The program-wide folder table is pointed at the copy before anything is saved.
        programFolders() = Folders::build(root);
        config.mcpEnabled = true;
        config.setAircraftPaths("Bench Plane", 2);
        int n = 0;
        for (int b = 1; b <= 4; ++b) {
            const auto& defs = blockSlots(Family::Boeing, b);
            // The radios block has a single mode and the other blocks have kModes; only slots that
            // apply to panel type 2 are filled, each with its own name numbered from 0.
            for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m) {
                config.ident(Family::Boeing, b, m) = "B738";
                for (size_t i = 0; i < defs.size(); ++i)
                    if (defs[i].onType(2))
                        config.slot(Family::Boeing, b, m, i).value =
                            "Bench function " + std::to_string(n++);
            }
        }
        config.VRIConfigSave(2, false);
        // The saved text is kept so BM_WriteSameBytes writes exactly what a save writes.
        text = *text::readFileBytes(config.paths.mcpFile);
    }
};

VriFiles& files() {
    static VriFiles f;
    return f;
}

void BM_VriConfigLoad(benchmark::State& state) {
    VriConfig& c = files().config;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.VRIConfigLoad(2, c.paths.mcpFile, false));
}
BENCHMARK(BM_VriConfigLoad)->Unit(benchmark::kMicrosecond);

// What the framework does with the same file: Lua 5.4 loading and running it.
void BM_LuaExecSameVriFile(benchmark::State& state) {
    const std::string path = files().config.paths.mcpFile.string();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state) {
        // Each iteration compiles and runs the file in the same Lua state, so the globals it sets
        // are overwritten rather than created afresh.
        if (luaL_dofile(L, path.c_str()) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_close(L);
}
BENCHMARK(BM_LuaExecSameVriFile)->Unit(benchmark::kMicrosecond);

void BM_VriConfigSave(benchmark::State& state) {
    VriConfig& c = files().config;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.VRIConfigSave(2, false));
}
BENCHMARK(BM_VriConfigSave)->Unit(benchmark::kMicrosecond);

// Writing the same bytes to the same file atomically, nothing else.
void BM_WriteSameBytes(benchmark::State& state) {
    VriFiles& f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeFileAtomic(f.config.paths.mcpFile, f.text));
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
