// Colouring a 1 MB framework-style Lua file line by line, beside Lua 5.4 compiling the same
// text (goal: the colourer at most half the compiler's time), and opening that file in the
// editor window.
#include "editor/syn_lua.h"
#include "editor/ui/editor_pane.h"
#include "editor/ui/editor_window.h"
#include "util/text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <lua.hpp>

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

// Opening the file in the editor offscreen: reading, loading the control, the first paint.
void BM_EditorOpenFile(benchmark::State& state) {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "mervo_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives to the end of the program
    }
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

} // namespace
