// The IPC link's cost against the stand-in's server in this process, beside the floor: the
// same bytes there and back over the same kind of socket with nothing else done.
#include "link/fpc_user.h"
#include "link/ipc_local_socket.h"
#include "link/ipc_socket_server.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace mervo;

// Each benchmark gets its own link: a server started in a randomly named temporary folder, and an
// FpcUser connected to it over the local socket transport. The result of open is kept in ok.
struct BenchLink {
    BenchLink() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("mervo-bench-" + std::to_string(rd()));
        server.start(dir);
        user = std::make_unique<FpcUser>(std::make_unique<LocalSocketIpcTransport>(dir));
        uint32_t r = 0;
        ok = user->open(0, r);
    }
    ~BenchLink() {
        // The client is released before the server stops, and the folder is deleted only after
        // both are gone.
        user.reset();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    IpcServerThread server;
    std::unique_ptr<FpcUser> user;
    bool ok = false;
};

void BM_IpcRoundTripRead4(benchmark::State& state) {
    BenchLink link;
    if (!link.ok) {
        state.SkipWithError("no link");
        return;
    }
    uint32_t value = 0, r = 0;
    for (auto _ : state) {
        // Each iteration queues one read and processes it, which makes one round trip.
        link.user->queueRead(0x3304, 4, &value, r);
        if (!link.user->process(r)) {
            state.SkipWithError("process failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_IpcRoundTripRead4);

void BM_IpcRoundTripBatch100(benchmark::State& state) {
    BenchLink link;
    if (!link.ok) {
        state.SkipWithError("no link");
        return;
    }
    uint32_t values[50] = {};
    uint32_t r = 0;
    for (auto _ : state) {
        // Fifty writes and fifty reads make 100 queued entries sent in one process call. The write
        // offsets cycle through 16 slots, and the reads alternate between two.
        for (uint32_t i = 0; i < 50; ++i) {
            link.user->queueWrite(0x66C0 + 4 * (i % 16), 4, &i, r);
            link.user->queueRead(0x3304 + 4 * (i % 2), 4, &values[i], r);
        }
        if (!link.user->process(r)) {
            state.SkipWithError("process failed");
            break;
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_IpcRoundTripBatch100);

// One 4-byte read: 24 bytes out (record and terminator), 28 back (answer and area).
void BM_RawSocketPingPong(benchmark::State& state) {
    int fds[2];
    // SOCK_SEQPACKET keeps message boundaries, so each recv returns exactly one request.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    std::thread echo([fd = fds[1]] {
        uint8_t in[64];
        uint8_t out[64] = {};
        for (;;) {
            if (::recv(fd, in, sizeof in, 0) <= 0)
                return;
            // The echo answers every request with the same 28 zero bytes, whatever the request
            // contains.
            if (::send(fd, out, 28, MSG_NOSIGNAL) < 0)
                return;
        }
    });
    uint8_t req[24] = {1};
    uint8_t reply[64];
    for (auto _ : state) {
        ::send(fds[0], req, sizeof req, MSG_NOSIGNAL);
        benchmark::DoNotOptimize(::recv(fds[0], reply, sizeof reply, 0));
    }
    ::shutdown(fds[0], SHUT_RDWR);
    echo.join();
    ::close(fds[0]);
    ::close(fds[1]);
}
BENCHMARK(BM_RawSocketPingPong);

} // namespace
