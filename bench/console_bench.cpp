// The Console's line pipeline against its floor: the same log only split into lines.
#include "console/console_feed.h"
#include "console/tail_reader.h"
#include "log/event_log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A 10 MB FSUIPC log: the framework's tagged lines, watch reports, control events, FSUIPC's
// own lines and the odd error, in FSUIPC's layout (time stamp, CR LF).
const std::filesystem::path& tenMegabyteLog() {
    // The path is built once per process, on the first call, through a function-local static
    // lambda; later calls reuse the same file, and trunc discards whatever an earlier run left
    // there.
    static const std::filesystem::path file = [] {
        auto p = std::filesystem::temp_directory_path() / "mervo-bench-fsuipc6.log";
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        const char* samples[] = {
            "LUA.0: MERVO:: [L] Module B737 loaded, 212 functions",
            "LUA.0: MERVO:: [l]L:GEAR_HANDLE_POSITION = 1~ changed",
            "LUA.0: MERVO:: [o]0x0BC8 UW = 32767~ parking brake",
            "*** EVENT: Cntrl= 66093 (0x0001022d), Param= 0 (0x00000000) AP_AIRSPEED_ON",
            "*** EVENT: Cntrl= 65707 (0x000100ab), Param= 10288 (0x00002830) COM_RADIO_SET",
            "LUA.0: MERVO:: [s]Button 06A307620:12 pressed~ JSTK layer 1",
            "WRITE0[1156]  0658,   4 bytes: 4B 53 46 00                                      KSF.",
            "LUA.0: MERVO:: Config file config-hid.lua failed to load: line 12",
            "LUA.0: MERVO:: [L] Action B737_AP_CMD_A_toggle done",
            "Sim stopped: average frame rate for last 11471 secs = 34.0 fps",
        };
        uint64_t stamp = 1000000;
        size_t written = 0, i = 0;
        // Writing stops with the first line that reaches or passes 10 MiB, so the file ends a
        // little over 10,485,760 bytes and always on a whole CR LF line.
        while (written < 10u * 1024 * 1024) {
            // For example, stamp 1000000 with i = 0 gives "  1000000 LUA.0: MERVO:: [L] Module
            // B737 loaded, 212 functions\r\n"; the ten samples then repeat in order.
            std::string line = "  " + std::to_string(stamp) + " " + samples[i % 10] + "\r\n";
            out << line;
            written += line.size();
            // The stamp steps by 16 to 22 so the gaps vary: i = 0 adds 16, i = 6 adds 22, and i =
            // 7 adds 16 again.
            stamp += 16 + (i % 7);
            ++i;
        }
        return p;
    }();
    return file;
}

// This view only tallies the lines and bytes it receives, so the pipeline benchmark measures the
// feed and not a text widget. lineCount reports 0 and removeFirstLines does nothing.
class CountingView : public mervo::ConsoleView {
public:
    void appendLine(std::string_view line) override {
        bytes += line.size();
        ++lines;
    }
    size_t lineCount() const override { return 0; }
    void removeFirstLines(size_t) override {}
    size_t lines = 0, bytes = 0;
};

void BM_ReadLinesOnly(benchmark::State& state) {
    const auto& file = tenMegabyteLog();
    const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
    size_t lines = 0;
    for (auto _ : state) {
        // A new reader each iteration means no read position is carried over from the previous
        // pass.
        mervo::TailReader reader;
        reader.open(file, INT64_MAX);
        std::string line;
        while (!reader.atEnd() && reader.nextLine(line))
            ++lines;
        benchmark::DoNotOptimize(line);
    }
    // Throughput counts the whole file for each iteration, so the bytes/s of both benchmarks
    // compare directly.
    state.SetBytesProcessed(state.iterations() * size);
    // The line count builds up over all iterations; integer division by the iteration count gives
    // the lines per pass.
    state.counters["lines"] = static_cast<double>(lines / state.iterations());
}
BENCHMARK(BM_ReadLinesOnly)->Unit(benchmark::kMillisecond);

void BM_ConsolePipeline(benchmark::State& state) {
    const auto& file = tenMegabyteLog();
    const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
    // These are settings of the shared event log, set once before the loop, and they remain set
    // for any later benchmark in the process.
    mervo::eventLog().settings().luaEvents = true;
    mervo::eventLog().settings().level = 1;
    size_t shown = 0;
    for (auto _ : state) {
        CountingView view;
        mervo::ConsoleFeed feed(view);
        feed.options().setFilters({"WRITE0"}); // hide mode, as a user would hide IPC writes
        feed.openTail(file, INT64_MAX);
        // The count is taken right after openTail returns, so it covers what openTail passed to
        // the view in this pass.
        shown += view.lines;
        benchmark::DoNotOptimize(view.bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
    // As above, this is the number of shown lines per pass, with integer division.
    state.counters["shown"] = static_cast<double>(shown / state.iterations());
}
BENCHMARK(BM_ConsolePipeline)->Unit(benchmark::kMillisecond);

} // namespace
