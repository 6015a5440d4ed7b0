// One Saitek poll with all three panels live, against the stand-in's IPC server in this
// process; compare with BM_IpcRoundTripRead4 (one 4-byte read there and back).
#include "link/fpc_user.h"
#include "link/ipc_local_socket.h"
#include "link/ipc_socket_server.h"
#include "link/sim_link.h"
#include "saitek/saitek_runtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

namespace {

using namespace mervo;
using namespace mervo::saitek;

// Panels that take every report at once: the poll's own cost, as the GUI thread sees it with
// the writes handed to the worker.
struct TakingPanels final : SaitekPanels {
    bool present(Panel) override { return true; }
    uint64_t plugOf(Panel) override { return 1; }
    // Writes are only counted, so the time measured is building the reports, not delivering them.
    void write(Panel, std::vector<uint8_t>, int) override { ++reports; }
    void forget() override {}
    uint64_t reports = 0;
};

// A random suffix gives every run its own socket folder, so a folder left by an earlier run cannot
// clash with this one.
void BM_SaitekPoll(benchmark::State& state) {
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / ("mervo-bench-saitek-" + std::to_string(rd()));
    IpcServerThread server;
    server.start(dir);
    FpcUser user(std::make_unique<LocalSocketIpcTransport>(dir));
    uint32_t r = 0;
    // Without an open link there is nothing to poll, so the benchmark stops before changing the
    // shared link state.
    if (!user.open(0, r)) {
        state.SkipWithError("no link");
        return;
    }
    OffsetSpace& space = server.space();
    // The server's offset space is given non-zero values for power, lights, altitude, gear kind,
    // all three gear legs and both COM1 fields, so the panels have live values to report.
    space.setValue(soff::PanelPower, 1, 1);
    space.setValue(soff::ApLightsOn, 4, 1);
    space.setValue(soff::Altitude, 4, 3048u * 65536);
    space.setValue(soff::GearKind, 2, 1);
    for (uint32_t g : {soff::GearNose, soff::GearLeft, soff::GearRight})
        space.setValue(g, 4, soff::GearDown);
    space.setValue(soff::Com1, 2, 0x2280);
    space.setValue(soff::Com1Standby, 2, 0x1800);

    // The process-wide connected flag is set for the run and restored afterwards, since other
    // benchmarks in the process share it.
    const bool wasConnected = linkState().connected;
    linkState().connected = true;
    FsuipcSaitekSim sim(user);
    TakingPanels panels;
    Saitek saitek(sim, panels);
    saitek.setEnabled(true);
    // Each panel gets an initial input string of zeros of its own length before polling starts.
    saitek.panelInput(kSwitchPanelId, "0");
    saitek.panelInput(kMultiPanelId, std::string(20, '0'));
    saitek.panelInput(kRadioPanelId, std::string(24, '0'));
    const uint64_t tripsBefore = sim.roundTrips();
    double longestUs = 0;
    for (auto _ : state) {
        // Each poll is also timed with steady_clock to keep the longest one, which the average
        // would hide.
        const auto t0 = std::chrono::steady_clock::now();
        saitek.SaitekPoll();
        const auto t1 = std::chrono::steady_clock::now();
        longestUs = std::max(longestUs, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Round trips are counted from after setup and divided by at least 1, so zero iterations
    // cannot divide by zero; 300 trips over 100 polls gives 3.
    state.counters["round_trips_per_poll"] =
        double(sim.roundTrips() - tripsBefore) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["longest_poll_us"] = longestUs;
    linkState().connected = wasConnected;
    user.close();
    server.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaitekPoll);

} // namespace
