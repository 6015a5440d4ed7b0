/*
 * Times one call of the program's _log with a running LogWriter and no console attached, beside a
 * spdlog asynchronous file logger writing the same line. Each benchmark sets its logger up before
 * the timed loop and flushes and tears it down after it, so only the cost per call is measured.
 */
#include "log/event_log.h"
#include "log/log_writer.h"

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>

namespace {

const char* kText =
    "HID - Joystick 'Saitek Pro Flight X-55 Rhino Stick' button 12 pressed (layer 1)";

std::filesystem::path benchFile(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

// One _log call with the writer running and no Console.
void BM_LogCall(benchmark::State& state) {
    mervo::LogWriter writer;
    writer.setFileName(benchFile("mervo-bench-log.log"));
    writer.start();
    mervo::eventLog().setWriter(&writer);
    mervo::eventLog().setConsole(nullptr);
    for (auto _ : state)
        _log(kText, 1, 1);
    writer.flush();
    // The event log is global, so it is pointed away from the writer before the local writer goes
    // out of scope.
    mervo::eventLog().setWriter(nullptr);
}
BENCHMARK(BM_LogCall);

// The peer: an spdlog asynchronous file logger with the same text.
void BM_SpdlogAsyncCall(benchmark::State& state) {
    spdlog::init_thread_pool(8192, 1);
    auto logger = spdlog::basic_logger_mt<spdlog::async_factory>(
        "bench", benchFile("mervo-bench-spdlog.log").string(), true);
    logger->set_pattern("[MAIN]  %v");
    for (auto _ : state)
        logger->info(kText);
    logger->flush();
    spdlog::drop("bench");
    spdlog::shutdown();
}
BENCHMARK(BM_SpdlogAsyncCall);

} // namespace

BENCHMARK_MAIN();
