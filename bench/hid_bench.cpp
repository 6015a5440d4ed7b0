/*
 * Times the HID configuration code on a generated working folder: a registry of 100 devices and a
 * module file assigning every button slot and every direction of two hats in nine tables.
 * HidConfig loading that module is measured beside Lua 5.4 running the same file, and the decoding
 * of one input report is measured on its own. The folder is built once, on first use through
 * files(), and the first two benchmarks share it. During the build the devices are registered, the
 * registry is saved and reloaded, and only then are the module entries set and saved.
 */
#include "hid/device_description.h"
#include "hid/hid_config.h"
#include "hid/input_decode.h"
#include "hid/report_builder.h"
#include "hid/report_descriptor.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <filesystem>

using namespace mervo::hid;
namespace fs = std::filesystem;

namespace {

// A working folder with 100 registered devices and a module file that fills all nine tables
// for 30 buttons and two hats of each.
struct HidFiles {
    // The name in the temporary folder is fixed, and the constructor removes the folder first, so
    // files from an earlier run do not carry over.
    fs::path root = fs::temp_directory_path() / "mervo-bench-hid";
    HidConfig config;

    HidFiles() {
        fs::remove_all(root);
        config.paths.systemConfigFolder = root / "system";
        config.paths.registryFile = root / "system" / "config-hid.lua";
        config.paths.registryBackupFile = root / "system" / "backup" / "config-hid.lua";
        config.paths.aircraftConfigFolder = root / "aircrafts";
        config.paths.defaultFile = root / "aircrafts" / "FSX Default" / "config-hid.lua";
        config.setModule("Bench Plane");
        DeviceList list;
        // config.devices points at the local list only while the registry is built, and it is
        // cleared before the list goes out of scope.
        config.devices = &list;
        // There are two batches of 50. Each batch replaces the list and then calls
        // hidDevConfigGet, the first with devices 0 to 49 and the second with devices 50 to 99.
        for (int batch = 0; batch < 2; ++batch) {
            list = DeviceList();
            for (int i = 0; i < 50; ++i) {
                MyHidDevices r;
                char id[16];
                // Device 53 (batch 1, i = 3) gives "06A300350". The 16-byte buffer holds the nine
                // characters and the terminator.
                std::snprintf(id, sizeof id, "06A3%04X0", batch * 50 + i);
                r.ID = id;
                r.ShortName = "Stick " + std::to_string(batch * 50 + i);
                r.DevType = 1;
                r.InUse = true;
                r.Buttons = 30;
                r.HatsCount = 2;
                r.SerNum = "NoSerNum";
                list.records.push_back(r);
                // The count is incremented before use, so list keys start at 1 while record
                // indices start at 0: the first record gets key 1, which maps to index 0.
                list.list[size_t(++list.count)] = int(list.records.size() - 1);
            }
            config.hidDevConfigGet();
        }
        config.devices = nullptr;
        config.hidSysConfigSave(false);
        config.hidSysConfigLoad();
        // This makes 100 devices × 9 tables × (30 buttons + 2 hats × 8 directions) = 41,400 set
        // calls.
        for (int i = 1; i <= 100; ++i)
            for (int t = 0; t < 9; ++t) {
                for (int b = 1; b <= 30; ++b)
                    config.current.set(t, i, b, "Autopilot Master " + std::to_string(t));
                for (int h = 1; h <= 2; ++h)
                    for (int d = 1; d <= 8; ++d)
                        config.current.set(t, i, hatNumber(h, d), "Heading Bug Inc");
            }
        config.hidConfigSave(false);
    }
};

HidFiles& files() {
    static HidFiles f;
    return f;
}

void BM_HidConfigLoad100(benchmark::State& state) {
    HidConfig& c = files().config;
    for (auto _ : state) {
        // Each iteration loads into the same config object, so the entries counter after the loop
        // reflects the last load.
        benchmark::DoNotOptimize(c.hidConfigLoad());
    }
    state.counters["entries"] = double(c.current.size());
}
BENCHMARK(BM_HidConfigLoad100)->Unit(benchmark::kMillisecond);

// The framework's side of the same file: Lua 5.4 loading and running it, with the tables the
// system registry creates already there.
void BM_LuaExecSameFile(benchmark::State& state) {
    HidConfig& c = files().config;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Nine empty global tables are created before the registry file runs.
    for (const char* t : {"JSTK", "JSTKrp", "JSTKrl", "JSTK2", "JSTK2rp", "JSTK2rl", "JSTK3",
                          "JSTK3rp", "JSTK3rl"}) {
        lua_newtable(L);
        lua_setglobal(L, t);
    }
    // The registry file runs once, outside the timed loop; if it fails, the benchmark is skipped.
    if (luaL_dofile(L, c.paths.registryFile.string().c_str()) != LUA_OK)
        state.SkipWithError(lua_tostring(L, -1));
    const std::string module = c.moduleFile.string();
    for (auto _ : state) {
        // Every pass runs the module file in the same Lua state, so tables filled in earlier
        // passes are assigned again and not rebuilt from empty.
        if (luaL_dofile(L, module.c_str()) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_close(L);
}
BENCHMARK(BM_LuaExecSameFile)->Unit(benchmark::kMillisecond);

// One X52 input report to its button state text and hat positions.
void BM_HidDecodeReport(benchmark::State& state) {
    static const char* kX52 =
        "05 01 09 04 A1 01 09 01 A1 00 09 30 09 31 15 00 26 FF 07 75 0B 95 02 81 02 09 35 15 00 "
        "26 FF 03 75 0A 95 01 81 02 09 32 09 33 09 34 09 36 15 00 26 FF 00 75 08 95 04 81 02 05 "
        "09 19 01 29 22 15 00 25 01 95 22 75 01 81 02 75 02 95 01 81 01 05 01 09 39 15 01 25 08 "
        "35 00 46 3B 01 66 14 00 75 04 95 01 81 42 05 05 09 24 09 26 15 00 25 0F 75 04 95 02 81 "
        "02 C0 C0";
    // The descriptor is parsed and the report is built once, outside the loop, so only the two
    // decoding calls are timed.
    auto d = parseReportDescriptor(*bytesFromHex(kX52));
    InputReportBuilder b(*d);
    b.setButton(9, 1, true);
    b.setButton(9, 17, true);
    b.setButton(9, 34, true);
    b.setHat(1, 3);
    b.setValue(1, 0x30, 1024);
    const std::vector<uint8_t> report = b.report(0);
    MyHidDevices rec;
    rec.Buttons = 34;
    rec.HatsCount = 3;
    rec.Hats = {0x39, 0x24, 0x26};
    const TopCollection& caps = d->collections[0];
    for (auto _ : state) {
        std::string s = buttonStateText(caps, rec.Buttons, 0, report);
        auto hats = hatPositions(caps, rec, 0, report);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(hats);
    }
}
BENCHMARK(BM_HidDecodeReport);

} // namespace
