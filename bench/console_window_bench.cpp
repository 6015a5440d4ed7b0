// The Console window fed 1,000 framework lines per second: how far it falls behind the file.
// MERVO_LAG_SECONDS shortens the run (default 30 s). Argument 1 reads as soon as the file
// grows (as the program does); 0 reads on the 500 ms timer alone, as the Console used to.
#include "console/ui/console_window.h"
#include "log/event_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

// One QApplication serves the whole process: the static pointer is fixed on the first call, and
// the offscreen platform is chosen when there is no DISPLAY, so the benchmark can run without a
// screen.
QApplication& app() {
    static int argc = 1;
    static char name[] = "mervo_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Other benchmark files of this program may have made it already.
    static QApplication* a = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *a;
}

// This event filter restarts the caller's QElapsedTimer whenever the watched object receives a
// timer event. It returns false, so the event still reaches the object.
class TimerEventClock : public QObject {
public:
    explicit TimerEventClock(QElapsedTimer& t) : t_(t) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer)
            t_.start();
        return false;
    }

private:
    // This holds only a reference, so the caller's timer must outlive the filter.
    QElapsedTimer& t_;
};

// The sequence number in "... Feed line 123 ...", or -1.
long shownSequence(const QString& line) {
    if (line.isEmpty())
        return -1;
    int at = line.indexOf(QLatin1String("Feed line "));
    if (at < 0)
        return -1;
    return line.mid(at + 10).section(QLatin1Char(' '), 0, 0).toLong();
}

void BM_ConsoleWindowLag(benchmark::State& state) {
    // Without the variable the run lasts 30 seconds. A value that is set but not numeric reads as
    // 0.
    const int seconds = qEnvironmentVariableIsSet("MERVO_LAG_SECONDS")
                            ? qEnvironmentVariableIntValue("MERVO_LAG_SECONDS")
                            : 30;
    const int rate = 1000;
    app();
    auto file = std::filesystem::temp_directory_path() / "mervo-bench-lag-fsuipc6.log";
    // Removing any leftover file means the Console starts tailing an empty file.
    std::filesystem::remove(file);
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    mervo::eventLog().settings().luaEvents = true;
    mervo::eventLog().settings().level = 1;

    const bool live = state.range(0) != 0;
    for (auto _ : state) {
        mervo::ConsoleWindow console;
        console.setLiveReading(live);
        console.show();
        // The tail is opened before the writer thread exists, so every line written lands after
        // the Console has opened the file.
        console.openTail(file);
        std::atomic<long> written{0};
        std::atomic<bool> stop{false};
        // The stand-in's layout: milliseconds right-aligned in nine characters, CR LF.
        std::thread writer([&] {
            auto start = std::chrono::steady_clock::now();
            for (long i = 1; !stop; ++i) {
                std::this_thread::sleep_until(start +
                                              std::chrono::microseconds(i * 1000000 / rate));
                long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
                std::fprintf(out,
                             "%9ld LUA.0: MERVO:: [L] Feed line %ld [l]L:GEAR_HANDLE=%ld~ "
                             "button 06A307620:12\r\n",
                             ms, i, i % 2);
                std::fflush(out);
                // The count is raised only after the flush, so the measured lag counts only lines
                // that are already in the file.
                written = i;
            }
        });

        double maxLag = 0, sumLag = 0, maxAfterRead = 0, maxReadMs = 0, sumReadMs = 0;
        std::vector<double> lags;
        lags.reserve(static_cast<size_t>(seconds) * 100 + 100);
        long samples = 0, reads = 0;
        // The lag is the number of written but unshown lines, turned into milliseconds at the
        // rate: 5000 written and 4990 shown gives 10 ms. An empty or unmatched last block counts
        // as no lag.
        auto lagMs = [&] {
            long shown = shownSequence(console.view()->document()->lastBlock().text());
            return shown < 0 ? 0.0 : double(written - shown) * 1000.0 / rate;
        };
        QTimer sampler;
        // Sampling every 10 ms gives 100 samples a second, which is what the reserve above allows
        // for.
        sampler.setInterval(10);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            double l = lagMs();
            lags.push_back(l);
            maxLag = std::max(maxLag, l);
            sumLag += l;
            ++samples;
        });
        // Each tick of the Console's own timer: the clock starts when the timer event arrives
        // and stops after the window's handler (connected first) has read the new lines.
        QElapsedTimer tick;
        TimerEventClock clock(tick);
        console.timer()->installEventFilter(&clock);
        QObject::connect(console.timer(), &QTimer::timeout, &console, [&] {
            // The filter started this timer when the timer event arrived, so the elapsed time here
            // is how long the window's read took.
            double ms = tick.nsecsElapsed() / 1e6;
            maxReadMs = std::max(maxReadMs, ms);
            sumReadMs += ms;
            ++reads;
            maxAfterRead = std::max(maxAfterRead, lagMs());
        });
        sampler.start();
        // exec returns when this single shot quits the loop, after the chosen number of seconds.
        QTimer::singleShot(seconds * 1000, [&] { QApplication::quit(); });
        auto t0 = std::chrono::steady_clock::now();
        // The GUI thread's processor time: the Console's cost, apart from the writer thread.
        rusage before{}, after{};
        // RUSAGE_THREAD measures only the calling thread, which is the GUI thread running exec.
        getrusage(RUSAGE_THREAD, &before);
        QApplication::exec();
        getrusage(RUSAGE_THREAD, &after);
        auto cpuSeconds = [](const rusage& u) {
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The writer runs until after exec returns; it is stopped and joined before the counters
        // are read, so written is final.
        stop = true;
        writer.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.counters["lines"] = static_cast<double>(written);
        state.counters["max_lag_ms"] = maxLag;
        std::sort(lags.begin(), lags.end());
        state.counters["p99_lag_ms"] =
            lags.empty() ? 0 : lags[std::min(lags.size() - 1, lags.size() * 99 / 100)];
        // The wall time was taken before the writer was stopped, so the join is not part of the
        // CPU percentage.
        state.counters["gui_cpu_percent"] = 100.0 * (cpuSeconds(after) - cpuSeconds(before)) / wall;
        state.counters["live_reads"] = console.liveReads();
        state.counters["mean_lag_ms"] = samples ? sumLag / samples : 0;
        state.counters["max_lag_after_read_ms"] = maxAfterRead;
        state.counters["max_read_ms"] = maxReadMs;
        state.counters["mean_read_ms"] = reads ? sumReadMs / reads : 0;
    }
    std::fclose(out);
    std::filesystem::remove(file);
}
BENCHMARK(BM_ConsoleWindowLag)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
