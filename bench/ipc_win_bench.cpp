// The Windows IPC transport's round trip against the Win32 test server in a second process,
// beside a bare SendMessage round trip to the same window (the floor). Built only for Windows
// and run under Wine; Google Benchmark is not to be had for MinGW here, so a small timer of
// our own reports in its manner (the median of five runs, per iteration).
#ifdef _WIN32

#include "link/fpc_user.h"

#include "win-test-server/server_process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double nsPerIteration(const std::function<void()>& body, int iterations) {
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i)
            body();
        const std::chrono::duration<double, std::nano> spent =
            std::chrono::steady_clock::now() - start;
        runs.push_back(spent.count() / iterations);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

struct Result {
    double ipc = 0, bare = 0;
};

// Both round trips against one server started with `serverArgs`.
bool measure(const std::wstring& serverArgs, Result& out) {
    using namespace mervo;
    test::WinTestServer server(serverArgs);
    if (!server.running()) {
        std::fprintf(stderr, "ipc_win_bench: the test server did not start\n");
        return false;
    }
    FpcUser user(makePlatformIpcTransport());
    uint32_t r = 0;
    if (!user.open(0, r)) {
        std::fprintf(stderr, "ipc_win_bench: open failed with %u\n", r);
        return false;
    }
    constexpr int kIterations = 2000;
    uint32_t value = 0;
    out.ipc = nsPerIteration(
        [&] {
            user.queueRead(0x3304, 4, &value, r);
            user.process(r);
        },
        kIterations);
    HWND window = FindWindowA("UIPCMAIN", nullptr);
    WPARAM n = 0;
    out.bare = nsPerIteration(
        [&] {
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(window, WM_APP, ++n, 0, SMTO_BLOCK, 2000, &answer);
        },
        kIterations);
    return value == 0x60090000u;
}

void report(const char* name, const Result& r) {
    std::printf("%-48s %10.0f ns\n", name, r.ipc);
    std::printf("%-48s %10.0f ns\n", "BM_BareSendMessageRoundTrip", r.bare);
    std::printf("ratio %.2f (goal: within 1.5)\n", r.ipc / r.bare);
}

} // namespace

int main() {
    Result opened, kept;
    // The server opens and maps the client's area for every batch, as an FSUIPC may.
    if (!measure(L"", opened))
        return 1;
    report("BM_IpcRoundTripRead4", opened);
    // The server keeps the view: what remains is the transport's own cost.
    if (!measure(L"--keep-mapping", kept))
        return 1;
    report("BM_IpcRoundTripRead4/server_keeps_mapping", kept);
    return 0;
}

#endif
