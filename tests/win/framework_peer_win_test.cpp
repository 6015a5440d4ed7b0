// The Windows test server as the journeys' FSUIPC: given FSUIPC's folder it writes FSUIPC's
// log there, takes each mailbox command (flag back to 0, the command in the log), answers the
// reload request, and plugs the described devices where mervo.exe's stand-in backend looks.
#include "hid/hid_controller.h"
#include "link/fpc_user.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "win-test-server/server_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace mervo {
namespace {

namespace fs = std::filesystem;

// A file not written yet reads as an empty string.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Polls up to 200 times with 25 ms between tries, about five seconds in all.
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Quotes the path so a space in it stays one command-line argument.
std::wstring quoted(const fs::path& p) {
    return L"\"" + p.wstring() + L"\"";
}

TEST(WinTestServerPeer, TakesMailboxCommandsAnswersReloadsAndLogsThem) {
    test::TempDir dir;
    fs::create_directories(dir / "sim");
    std::ofstream(dir / "x52.json") << R"({"name": "X52", "vendor_id": "06A3",)"
                                    << R"( "product_id": "075C", "report_descriptor_hex": ""})";
    test::WinTestServer server(L"--folder " + quoted(dir.path()) + L" --sim-root " +
                               quoted(dir / "sim") + L" --aircraft Planes\\A320\\a.air --plug " +
                               quoted(dir / "x52.json"));
    ASSERT_TRUE(server.running());
    const fs::path log = dir / "fsuipc6.log";
    ASSERT_TRUE(
        waitFor([&] { return readAll(log).find("Ready to go, Captain!") != std::string::npos; }));
    EXPECT_TRUE(fs::exists(dir.path() / hid::kStandinHidFolder / hid::kDescribedDevicesFolder /
                           "x52.json"));

    test::FakeClock clock;
    FpcUser user(makePlatformIpcTransport(), &clock);
    uint32_t r = 0;
    ASSERT_TRUE(user.open(0, r)) << r;
    char path[256] = {};
    // The 256 bytes at this offset must hold the simulator root joined with the --aircraft
    // argument.
    ASSERT_TRUE(user.queueRead(0x3C00, 256, path, r));
    ASSERT_TRUE(user.process(r));
    EXPECT_EQ(std::string(path), (dir / "sim" / "Planes\\A320\\a.air").string());

    auto readFlag = [&](uint32_t offset) {
        // Starting at 0xFF means a failed read is never taken as a cleared flag.
        uint8_t flag = 0xFF;
        uint32_t result = 0;
        user.queueRead(offset, 1, &flag, result);
        user.process(result);
        return flag;
    };
    // The command text is queued before its flag in the same process() call. The zeroed buffer
    // pads it to 60 bytes. The server must clear the flag and log the command.
    for (const char* command : {"DD:2", "ST:"}) {
        char text[60] = {};
        std::snprintf(text, sizeof text, "%s", command);
        const uint8_t one = 1;
        ASSERT_TRUE(user.queueWrite(0x7321, 60, text, r));
        ASSERT_TRUE(user.queueWrite(0x735F, 1, &one, r));
        ASSERT_TRUE(user.process(r));
        EXPECT_TRUE(waitFor([&] { return readFlag(0x735F) == 0; })) << command;
        EXPECT_NE(readAll(log).find(std::string("LUA.0: MERVO:: [S] Command: ") + command),
                  std::string::npos)
            << command;
    }

    const uint8_t one = 1;
    // Setting this flag asks for a reload. The server clears it and logs "Configuration reloaded".
    ASSERT_TRUE(user.queueWrite(0x7320, 1, &one, r));
    ASSERT_TRUE(user.process(r));
    EXPECT_TRUE(waitFor([&] { return readFlag(0x7320) == 0; }));
    EXPECT_NE(readAll(log).find("[S] Configuration reloaded"), std::string::npos);
    user.close();
    server.stop();
}

} // namespace
} // namespace mervo
