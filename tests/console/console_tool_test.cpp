/*
 * Runs the command-line console tool in a temporary folder and checks that it prints a log file
 * the way the console shows it and reports bad use through exit codes. The helper writes the GUI
 * settings file the tool reads and switches the working directory for the call. Afterwards it
 * restores both the directory and the shared log settings.
 */
#include "console/console_tool.h"

#include "log/event_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace mervo;

namespace {

// Runs the tool in a folder whose GUI settings file says `luaEvents`.
struct ToolRun {
    int code = -1;
    std::string out, err;
};

ToolRun run(const test::TempDir& dir, std::vector<std::string> args, bool luaEvents) {
    std::filesystem::create_directories(dir / "mervo-cfg" / "system");
    std::ofstream(dir / "mervo-cfg" / "system" / "mervo-gui.ini")
        << "[Logging]\nLUA=" << (luaEvents ? 1 : 0) << "\nFullControl=1\n";
    LogSettings saved = eventLog().settings();
    auto cwd = std::filesystem::current_path();
    // The settings file lives under dir, so the call runs with dir as the working directory.
    std::filesystem::current_path(dir.path());
    std::ostringstream out, err;
    // "--console" is put before every argument list.
    args.insert(args.begin(), "--console");
    ToolRun r;
    r.code = runConsoleTool(args, out, err);
    std::filesystem::current_path(cwd);
    // runConsoleTool may change the shared event log settings, so they are put back before the
    // next run.
    eventLog().settings() = saved;
    r.out = out.str();
    r.err = err.str();
    return r;
}

} // namespace

TEST(ConsoleTool, PrintsTheLogAsTheConsoleShowsIt) {
    test::TempDir dir;
    std::ofstream(dir / "fsuipc6.log", std::ios::binary)
        << "********* FSUIPC6, Version 6.0.9 *********\r\n"
        << "   1000 LUA.0: MERVO:: [L] Module loaded\r\n"
        << "   1001 *** EVENT: Cntrl= 66093 (0x0001022d), Param= 0 (0x00000000) AP_AIRSPEED_ON\r\n"
        << "   1002 WRITE0 3BFA\r\n";
    const std::string log = (dir / "fsuipc6.log").string();

    ToolRun shown = run(dir, {log}, true);
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.out, "********* FSUIPC6, Version 6.0.9 *********\n"
                         "[L] Module loaded\n"
                         "[C] Control: 66093  (0x0001022d) - 0          (0x00000000) = "
                         "AP_AIRSPEED_ON\n"
                         "WRITE0 3BFA\n");
    // Framework lines follow "Log Lua events"; filters from the command line.
    ToolRun filtered = run(dir, {log, "--hide", "write0"}, false);
    EXPECT_EQ(filtered.out.find("Module loaded"), std::string::npos);
    EXPECT_EQ(filtered.out.find("WRITE0"), std::string::npos);
    EXPECT_NE(filtered.out.find("[C] Control"), std::string::npos);
}

TEST(ConsoleTool, BadUse) {
    test::TempDir dir;
    // Exit code 2 means no file was given or an option is unknown; 1 means the file could not be
    // opened.
    EXPECT_EQ(run(dir, {}, false).code, 2);
    EXPECT_EQ(run(dir, {"a.log", "--bogus"}, false).code, 2);
    ToolRun missing = run(dir, {(dir / "none.log").string()}, false);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}
