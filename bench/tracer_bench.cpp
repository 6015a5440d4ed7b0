// The tracer's LVar list: a 20,000-name "lvars.lst" loaded into the sorted list and the page's
// visible list, beside only reading the same file's lines.
#include "console/tail_reader.h"
#include "console/ui/tracer_page.h"
#include "console/watch_lists.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// A QApplication must exist before the page is built; this reuses an existing one or creates one
// on first use, choosing the offscreen platform when DISPLAY is unset.
QApplication& app() {
    static int argc = 1;
    static char name[] = "mervo_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *a;
}

// Names as aircraft have them, in the framework's (unsorted) order, CR LF.
const std::filesystem::path& lvarFile() {
    // Written once per process with a fixed seed, so the 20,000 lines are the same in every run;
    // each name takes two random parts and a number below 100,000.
    static const std::filesystem::path file = [] {
        auto f = std::filesystem::temp_directory_path() / "mervo-bench-lvars.lst";
        std::mt19937 rng(17);
        const char* parts[] = {"ENG", "APU", "FUEL", "ELEC", "HYD", "OVHD", "FMS", "EFIS", "GEAR"};
        std::ofstream out(f, std::ios::binary);
        for (int i = 0; i < 20000; ++i) {
            char buf[96];
            // %05u pads the number, so 42 becomes 00042 and every name has the same shape.
            std::snprintf(buf, sizeof buf, "ASP_%s_%s_%05u_Switch_Position\r\n", parts[rng() % 9],
                          parts[rng() % 9], static_cast<unsigned>(rng() % 100000));
            out << buf;
        }
        return f;
    }();
    return file;
}

void BM_LvarListLoad(benchmark::State& state) {
    app();
    mervo::TracerPage page;
    page.setFiles(lvarFile(), std::filesystem::temp_directory_path() / "mervo-bench-offsets.lst");
    for (auto _ : state) {
        page.loadLvarListNow();
        benchmark::DoNotOptimize(mervo::lvarList().data());
    }
    // names shows how many entries the last load left in the shared list.
    state.counters["names"] = static_cast<double>(mervo::lvarList().size());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(lvarFile())));
}
BENCHMARK(BM_LvarListLoad)->Unit(benchmark::kMillisecond);

void BM_LvarFileReadLinesOnly(benchmark::State& state) {
    size_t lines = 0;
    for (auto _ : state) {
        mervo::TailReader reader;
        reader.open(lvarFile(), INT64_MAX);
        std::string line;
        // atEnd is checked before each read, so the loop stops at the file's end as well as on a
        // failed read.
        while (!reader.atEnd() && reader.nextLine(line))
            ++lines;
        benchmark::DoNotOptimize(line);
    }
    // lines counts over all iterations, so dividing by the iteration count gives lines per read:
    // 60,000 over 3 iterations is 20,000.
    state.counters["lines"] = static_cast<double>(lines / state.iterations());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(lvarFile())));
}
BENCHMARK(BM_LvarFileReadLinesOnly)->Unit(benchmark::kMillisecond);

} // namespace
