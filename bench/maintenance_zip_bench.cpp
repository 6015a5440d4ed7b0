// Looking into a large module package (.zip, 2,000 files, 40 MB) as the Maintenance page does
// on each keystroke, beside unpacking it the way the import does.
#include "maintenance/module_package.h"
#include "maintenance/zip_package.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& package() {
    static const fs::path zip = [] {
        const fs::path base = fs::temp_directory_path() / "mervo-bench-zip";
        const fs::path z = base / "Big_Jet_v1_0.zip";
        if (!fs::exists(z)) {
            const fs::path p = base / "Big_Jet_v1_0";
            const fs::path code = p / "mervo" / "aircrafts" / "Big Jet";
            fs::create_directories(code);
            fs::create_directories(p / "mervo-cfg" / "aircrafts" / "Big Jet");
            for (const char* f : {"actions.lua", "ident.lua"})
                std::ofstream(code / f) << "-- " << f << "\n";
            std::ofstream(code / "readme.txt") << "Module: Big Jet\nVersion: 1.0\n";
            // Sounds and pictures travel in packages too; varied bytes keep them large.
            std::string data(20 * 1024, '\0');
            // A linear congruential sequence, taking the high bits of each step, gives every file
            // changing bytes, so compression cannot shrink the sounds much and the package keeps
            // its size.
            unsigned x = 1;
            for (int i = 0; i < 2000; ++i) {
                for (char& c : data)
                    c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
                const fs::path f = p / "sounds" / ("s" + std::to_string(i / 100)) /
                                   ("f" + std::to_string(i) + ".wav");
                fs::create_directories(f.parent_path());
                std::ofstream(f, std::ios::binary) << data;
            }
            mervo::maintenance::writeZip(p, z);
            fs::remove_all(p);
        }
        return z;
    }();
    return zip;
}

// Each iteration reads the module info straight from the zip; an incomplete result is flagged as
// an error instead of timing a failed read.
void BM_LookIntoZip(benchmark::State& state) {
    package(); // made once, outside the timing
    for (auto _ : state) {
        const auto info = mervo::maintenance::LoadZipModuleInfo(package());
        if (!info.complete)
            state.SkipWithError("package not read");
    }
}

void BM_UnpackZip(benchmark::State& state) {
    package();
    for (auto _ : state) {
        // The package object is built and destroyed inside each iteration, so everything its
        // construction and destruction do is part of the timed cost, and the info is then read
        // from the unpacked folder as the import does.
        const mervo::maintenance::OpenedPackage opened(package());
        const auto info = mervo::maintenance::LoadModuleInfo(opened.folder());
        if (!info.complete)
            state.SkipWithError("package not read");
    }
}

} // namespace

BENCHMARK(BM_LookIntoZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackZip)->Unit(benchmark::kMillisecond);
