#include "win-journeys/win_journey.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace mervo::journey {

namespace {

const fs::path kWinBuild = MERVO_WIN_BUILD_DIR;
// Wine starts a program in a few seconds once its prefix exists; creating it takes longer.
constexpr int kWineStartMs = 120000;

// The prefix lives in the build folder, so it is reused across runs. WINEDEBUG=-all silences
// Wine's debug output, and the empty override value disables the mscoree and mshtml DLLs.
std::map<std::string, std::string> wineEnv() {
    return {
        {"WINEPREFIX", (kWinBuild / "wineprefix").string()},
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml="},
    };
}

// Wine's launcher as found on the PATH (children are started without a shell or a search).
std::string wineProgram() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    // Testing from <= size also tries an empty last entry. min() turns npos into the string's end,
    // so "/a:/b" tries "/a/wine" and then "/b/wine", and from then passes the end.
    for (size_t from = 0; from <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', from), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(from, colon - from)) / "wine";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        from = colon + 1;
    }
    // Used when no PATH entry holds an executable wine.
    return "/usr/bin/wine";
}

std::vector<std::string> wine(const std::string& program) {
    return {wineProgram(), (kWinBuild / program).string()};
}

} // namespace

// For example, /tmp/x becomes Z:\tmp\x.
std::string winPath(const fs::path& path) {
    std::string p = fs::absolute(path).string();
    std::replace(p.begin(), p.end(), '/', '\\');
    return "Z:" + p;
}

bool WinServer::start(const fs::path& aircraft, const std::vector<std::string>& panels) {
    std::vector<std::string> args = wine("win-test-server.exe");
    for (const std::string& a :
         {std::string("--folder"), winPath(demo_.modules), std::string("--sim-root"),
          winPath(demo_.simRoot), std::string("--aircraft"), winPath(demo_.simRoot / aircraft)})
        args.push_back(a);
    std::vector<fs::path> devices;
    // Only .json device descriptions are plugged, sorted so the --plug order does not depend on
    // directory order.
    for (const auto& e : fs::directory_iterator(demo_.devices))
        if (e.path().extension() == ".json")
            devices.push_back(e.path());
    std::sort(devices.begin(), devices.end());
    for (const fs::path& d : devices) {
        args.push_back("--plug");
        args.push_back(winPath(d));
    }
    for (const std::string& title : panels) {
        args.push_back("--panel");
        args.push_back(title);
    }
    if (!process_.start(args, demo_.modules, wineEnv(), demo_.root / "win-test-server.out"))
        return false;
    // The wait also ends if the server exits. The final running() check turns that early exit into
    // a failed start.
    return waitUntil(
               [&] {
                   return !process_.running() ||
                          countIn(demo_.fsuipcLog(), "[S] Ready to go, Captain!") > 0;
               },
               kWineStartMs) &&
           process_.running();
}

void WinServer::stop() {
    process_.kill();
}

void WinJourneyTest::SetUp() {
    demo = std::make_unique<DemoCopy>();
    ASSERT_FALSE(demo->root.empty());
    // The server keeps a reference to the demo, so the demo must outlive it.
    server = std::make_unique<WinServer>(*demo);
}

Mervo& WinJourneyTest::startMervo(const std::string& label) {
    copies.push_back(std::make_unique<Mervo>(*demo, label));
    Mervo& m = *copies.back();
    auto env = wineEnv();
    env["MERVO_HID"] = "standin";
    // The probe's file (see Mervo) as the program names it.
    env["MERVO_PROBE"] = winPath(demo->sockets / ("probe-" + label));
    EXPECT_TRUE(m.launchWith(wine("mervo.exe"), env)) << label << " did not start";
    EXPECT_TRUE(m.waitReady(kWineStartMs)) << label << " did not come up; see " << demo->root;
    return m;
}

std::optional<int> WinJourneyTest::runSecondCopy(const fs::path& file) {
    ChildProcess p;
    auto env = wineEnv();
    env["MERVO_HID"] = "standin";
    // The running copy's instance name (see Mervo).
    env["MERVO_INSTANCE_SOCKET"] = (demo->sockets / "instance").string();
    std::vector<std::string> args = wine("mervo.exe");
    args.push_back(winPath(file));
    if (!p.start(args, demo->modules, env, demo->root / "mervo-second.out"))
        return std::nullopt;
    return p.waitExit(30000);
}

void WinJourneyTest::TearDown() {
    // A copy that answers the ping is asked to close first. It is killed in any case afterwards.
    for (auto& m : copies) {
        if (!m->running())
            continue;
        if (m->probe("ping", 2000) == "ok")
            m->close(30000);
        m->kill();
    }
    if (server)
        server->stop();
    if (demo) {
        // The framework files are checked only after the server has stopped.
        expectFrameworkFilesLoad(*demo);
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    for (auto& m : copies)
        if (m->startupLag.ms >= 0)
            std::printf("[ GUI lag  ] %s\t%s\tstart-up %.0f ms (%s)\n", info->name(),
                        m->label().c_str(), m->startupLag.ms, m->startupLag.where.c_str());
    // Copies go first, then the server, then the demo the server refers to.
    copies.clear();
    server.reset();
    demo.reset();
}

} // namespace mervo::journey
