// Backing up a tree of 10,000 files (200 MB) with the Maintenance page's copy, beside `cp -a`
// of the same tree in the same run. Goal: the page's copy at most 1.3 times `cp -a`.
#include "maintenance/maintenance.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Builds the source tree once per process and caches its path; the "done" marker is written last,
// so a complete tree from an earlier run is reused and a partial one is removed and rebuilt.
const fs::path& tree() {
    static const fs::path root = [] {
        const fs::path r = fs::temp_directory_path() / "mervo-bench-maintenance" / "Modules";
        if (!fs::exists(r / "done")) {
            fs::remove_all(r);
            // 20 KiB per file times 10,000 files gives about 200 MB.
            const std::string data(20 * 1024, 'm');
            for (int i = 0; i < 10000; ++i) {
                // Files go 500 to a top folder and 50 to a subfolder: file 1234 lands in
                // d2/s4/f1234.lua (1234/500 = 2, 1234/50 = 24, 24 % 10 = 4), giving 20 folders of
                // 10 subfolders each.
                const fs::path f = r / ("d" + std::to_string(i / 500)) /
                                   ("s" + std::to_string(i / 50 % 10)) /
                                   ("f" + std::to_string(i) + ".lua");
                fs::create_directories(f.parent_path());
                std::ofstream(f, std::ios::binary) << data;
            }
            std::ofstream(r / "done") << "";
        }
        return r;
    }();
    return root;
}

fs::path target() {
    return tree().parent_path() / "copy";
}

void BM_PageBackupCopy(benchmark::State& state) {
    const fs::path& from = tree();
    for (auto _ : state) {
        // Removing the previous copy is untimed, so every iteration copies into a target that does
        // not exist yet.
        state.PauseTiming();
        fs::remove_all(target());
        state.ResumeTiming();
        mervo::maintenance::MaintenanceJob job;
        benchmark::DoNotOptimize(mervo::maintenance::CopyAllSubFolders(from, target(), &job));
        if (job.failures != 0)
            state.SkipWithError("copy failures");
    }
    fs::remove_all(target());
}

void BM_CpA(benchmark::State& state) {
    const fs::path& from = tree();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target());
        state.ResumeTiming();
        // posix_spawnp takes mutable char* arguments, so the strings are held as locals that
        // outlive the call.
        std::string a0 = "cp", a1 = "-a", a2 = from.string(), a3 = target().string();
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cp did not start");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    fs::remove_all(target());
}

// Five fixed iterations of each keep the total copying to a known, bounded amount.
BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PageBackupCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
