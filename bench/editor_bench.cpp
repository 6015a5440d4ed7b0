// Colouring a 1 MB framework-style Lua file line by line, beside Lua 5.4 compiling the same
// text (goal: the colourer at most half the compiler's time), opening that file in the editor
// window, and typing into a 4 MB file while the idle check runs (goal: no keystroke waits
// more than 50 ms).
#include "editor/syn_lua.h"
#include "editor/ui/editor_pane.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/syntax_checker.h"
#include "util/clock.h"
#include "util/text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Module code as the framework's aircraft files are written: headers, described functions,
// framework calls, strings, numbers and now and then a block comment.
std::string frameworkStyleLua(size_t bytes) {
    std::string s = "-- Benchmark module\r\n\r\n";
    for (int n = 0; s.size() < bytes; ++n) {
        const std::string i = std::to_string(n);
        if (n % 25 == 0)
            s += "-- ## Section " + i + " ###############\r\n\r\n";
        if (n % 40 == 0)
            s += "--[[ A longer note that runs\r\n     over two lines --]]\r\n";
        s += "-- $$ Group " + i +
             "\r\n"
             "function Switch_" +
             i +
             "_toggle ()\r\n"
             "    -- %% Toggles switch " +
             i +
             " }\r\n"
             "    local v = ipc.readLvar(\"L:SWITCH_" +
             i +
             "\")\r\n"
             "    if v == 0 then\r\n"
             "        ipc.writeLvar(\"L:SWITCH_" +
             i +
             "\", 1)\r\n"
             "        DspShow('SW" +
             i +
             "', 'on')\r\n"
             "    else\r\n"
             "        ipc.writeLvar(\"L:SWITCH_" +
             i +
             "\", 0)\r\n"
             "        DspShow('SW" +
             i +
             "', 'off')\r\n"
             "    end\r\n"
             "    ipc.control(66" +
             std::to_string(100 + n % 800) +
             ", math.floor(v * 0x1f + 2.5))\r\n"
             "end\r\n\r\n";
    }
    return s;
}

const std::string& benchText() {
    static const std::string text = frameworkStyleLua(1 << 20);
    return text;
}

void BM_SynLuaTokenize(benchmark::State& state) {
    const std::string& text = benchText();
    std::vector<std::u16string> lines;
    for (const std::string& l : mervo::text::splitLines(text))
        lines.push_back(mervo::text::utf8ToUtf16(l + "\r\n"));
    mervo::TSynLua h;
    size_t tokens = 0;
    for (auto _ : state) {
        h.resetRange();
        for (const auto& line : lines) {
            h.setLine(line, 0);
            for (; !h.getEol(); h.next())
                ++tokens;
            h.setRange(h.rangeForNextLine());
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SynLuaTokenize)->Unit(benchmark::kMillisecond);

void BM_LuaLoadOnly(benchmark::State& state) {
    const std::string& text = benchText();
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK)
            state.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LuaLoadOnly)->Unit(benchmark::kMillisecond);

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "mervo_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives to the end of the program
    }
}

// Opening the file in the editor offscreen: reading, loading the control, the first paint.
void BM_EditorOpenFile(benchmark::State& state) {
    ensureApplication();
    const auto file = std::filesystem::temp_directory_path() / "mervo-bench-editor.lua";
    std::ofstream(file, std::ios::binary) << benchText();
    for (auto _ : state) {
        mervo::EditorWindow w;
        w.show();
        w.openFile(QString::fromStdString(file.string()));
        w.repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.currentPane());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_EditorOpenFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// A large module: 163,000 lines, 4 MB, a function (an entry of the functions list) every five
// lines.
std::string largeModule() {
    std::string s;
    for (int n = 0; n < 32600; ++n) {
        const std::string i = std::to_string(n);
        s += "function Switch_" + i + "_toggle ()\r\n" + "    ipc.writeLvar(\"L:SWITCH_" + i +
             "\", 1 - ipc.readLvar(\"L:SWITCH_" + i + "\"))\r\n" + "    DspShow('SW" + i +
             "', 'toggled', 'now')\r\n" + "end\r\n" + "-- " + std::string(20, '-') + "\r\n";
    }
    return s;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct ManualClock : mervo::Clock {
    uint32_t now = 100000;
    uint32_t tickMs() override { return now; }
    void sleepMs(uint32_t ms) override { now += ms; }
};

// A keystroke, a pause of a second, the idle check's tick and the delivery of what it built
// (the functions list and the check's answer): each is time the GUI thread is held, and a key
// pressed meanwhile waits for it. The time reported is the longest of them.
void BM_EditorKeystrokeLarge(benchmark::State& state) {
    ensureApplication();
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "mervo-bench-keystroke";
    fs::create_directories(folder);
    const fs::path file = folder / "actions.lua";
    const std::string text = largeModule();
    std::ofstream(file, std::ios::binary) << text;
    // An interpreter that answers at once: its run is not the editor's wait.
    const fs::path interpreter = folder / "lua";
    std::ofstream(interpreter, std::ios::binary) << "#!/bin/sh\nexit 0\n";
    fs::permissions(interpreter, fs::perms::owner_all);

    ManualClock clock;
    mervo::EditorWindow w;
    w.setClock(&clock);
    mervo::SyntaxCheckSetup setup;
    setup.interpreter = interpreter;
    setup.systemFolder = folder;
    setup.workingFolder = folder;
    w.setCheckSetup(setup);
    w.show();
    w.openFile(QString::fromStdString(file.string()));
    w.timer()->stop();
    mervo::EditorPane* pane = w.currentPane();
    QWidget* editor = pane->editor()->viewport();
    pane->editor()->setFocus();
    QCoreApplication::processEvents();

    // Wall time is the wait; the GUI thread's own CPU time beside it tells the work from
    // the machine's load (a busy machine deschedules the thread too).
    struct Span {
        QElapsedTimer wall;
        double cpu0 = 0;
        void start() {
            wall.start();
            cpu0 = threadCpuMs();
        }
        double wallMs() const { return wall.nsecsElapsed() / 1e6; }
        double cpuMs() const { return threadCpuMs() - cpu0; }
    };
    double longest[3] = {0, 0, 0}, longestCpu[3] = {0, 0, 0};
    Span t;
    for (auto _ : state) {
        double wall[3] = {0, 0, 0}, cpu[3] = {0, 0, 0};
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(pane->editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(pane->editor(), &release);
        editor->repaint();
        wall[0] = t.wallMs();
        cpu[0] = t.cpuMs();

        clock.now += 1000;
        t.start();
        w.idleTick();
        wall[1] = t.wallMs();
        cpu[1] = t.cpuMs();

        // What the tick started comes back in events; each round of them holds the thread.
        QElapsedTimer all;
        all.start();
        bool waiting = true;
        while (waiting) {
            waiting = all.elapsed() < 5000 && (w.checkRunning(pane) || w.functionsPending());
            t.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            wall[2] = std::max(wall[2], t.wallMs());
            cpu[2] = std::max(cpu[2], t.cpuMs());
            if (waiting)
                QThread::msleep(1);
        }
        for (int i = 0; i < 3; ++i) {
            longest[i] = std::max(longest[i], wall[i]);
            longestCpu[i] = std::max(longestCpu[i], cpu[i]);
        }
        state.SetIterationTime(std::max({wall[0], wall[1], wall[2]}) / 1000.0);
    }
    const char* names[3] = {"key", "tick", "delivery"};
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string(names[i]) + "_ms"] = longest[i];
        state.counters[std::string(names[i]) + "_cpu_ms"] = longestCpu[i];
    }
    w.close();
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_EditorKeystrokeLarge)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
