// The Windows IPC transport against a real Win32 peer: win-test-server.exe, a second process
// with FSUIPC's hidden windows, the atom and the named file mapping.
#include "link/fpc_user.h"

#include "support/fake_clock.h"
#include "win-test-server/server_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace mervo {
namespace {

using test::FakeClock;
using test::WinTestServer;

// Members are built in declaration order and destroyed in reverse, so the clock outlives the
// FpcUser that holds a pointer to it; the server sits in an optional so that a test can end the
// peer process with reset().
struct Link {
    explicit Link(const std::wstring& serverArgs = L"") : server(std::in_place, serverArgs) {
        user = std::make_unique<FpcUser>(makePlatformIpcTransport(), &clock);
        // The short send timeout bounds how long a test waits on a peer that does not answer.
        user->setSendTimeoutMs(200);
    }
    FakeClock clock;
    std::optional<WinTestServer> server;
    std::unique_ptr<FpcUser> user;
};

TEST(WinIpc, OpensReadsTheVersionsAndRunsABatchThroughTheMapping) {
    Link link;
    ASSERT_TRUE(link.server->running());
    uint32_t r = 99;
    ASSERT_TRUE(link.user->open(0, r)) << r;
    EXPECT_EQ(r, ipcres::Ok);
    // A plain server reports these two versions; the table below relies on the sim version 12.
    EXPECT_EQ(link.user->fsuipcVersion(), 0x60090000u);
    EXPECT_EQ(link.user->simVersion(), 12u);
    EXPECT_TRUE(link.user->serverPresent());

    char text[60] = "RS:";
    uint8_t flag = 1;
    // Writes and reads go into one batch, and process() sends them together, so the reads see the
    // writes queued before them.
    ASSERT_TRUE(link.user->queueWrite(0x7321, 60, text, r));
    ASSERT_TRUE(link.user->queueWrite(0x735F, 1, &flag, r));
    char back[60] = {};
    uint8_t flagBack = 0;
    uint16_t pattern = 0;
    ASSERT_TRUE(link.user->queueRead(0x7321, 60, back, r));
    ASSERT_TRUE(link.user->queueRead(0x735F, 1, &flagBack, r));
    ASSERT_TRUE(link.user->queueRead(0x330A, 2, &pattern, r));
    ASSERT_TRUE(link.user->process(r)) << r;
    EXPECT_STREQ(back, "RS:");
    EXPECT_EQ(flagBack, 1);
    // 0x330A is written by the server itself, not by this test.
    EXPECT_EQ(pattern, 0xFADE);

    // The second process keeps what was written for the next batch and the next link.
    link.user->close();
    ASSERT_TRUE(link.user->open(0, r)) << r;
    char again[60] = {};
    ASSERT_TRUE(link.user->queueRead(0x7321, 60, again, r));
    ASSERT_TRUE(link.user->process(r));
    EXPECT_STREQ(again, "RS:");
}

// The serverless user lives in its own scope, so it is gone before Link starts a server.
TEST(WinIpc, NoServerReports2AndASecondOpenReports1) {
    {
        FakeClock clock;
        FpcUser user(makePlatformIpcTransport(), &clock);
        uint32_t r = 0;
        EXPECT_FALSE(user.open(0, r));
        EXPECT_EQ(r, ipcres::NoServer);
        EXPECT_FALSE(user.serverPresent());
    }
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    EXPECT_FALSE(link.user->open(0, r));
    EXPECT_EQ(r, ipcres::AlreadyOpen);
}

// The arguments for win-test-server, the sim version passed to open(), and the result code open()
// must report.
struct VersionCase {
    const wchar_t* serverArgs;
    uint32_t requiredSim;
    uint32_t expected;
};

class WinIpcVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WinIpcVersions, HandshakeVerdict) {
    const VersionCase& c = GetParam();
    Link link(c.serverArgs);
    ASSERT_TRUE(link.server->running());
    uint32_t r = 99;
    // open() succeeds only when the expected code is Ok, and isOpen() agrees with it.
    EXPECT_EQ(link.user->open(c.requiredSim, r), c.expected == ipcres::Ok);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(link.user->isOpen(), c.expected == ipcres::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinIpcVersions,
    ::testing::Values(VersionCase{L"", 0, ipcres::Ok},
                      VersionCase{L"--fsuipc-version 0x5FFFFFFF", 0, ipcres::Version},
                      VersionCase{L"--pattern 0x1234", 0, ipcres::Version},
                      VersionCase{L"--fs98 --fsuipc-version 0x5FFFFFFF", 0, ipcres::Running},
                      VersionCase{L"--fs98", 0, ipcres::Ok}, VersionCase{L"", 12, ipcres::Ok},
                      VersionCase{L"", 8, ipcres::WrongSim},
                      VersionCase{L"--answer 0", 0, ipcres::BadData}));

TEST(WinIpc, FallbackWindowDoesNotCountAsFsuipcPresent) {
    Link link(L"--fs98");
    ASSERT_TRUE(link.server->running());
    // The link opens against this window (see the table), but serverPresent() still reports false.
    EXPECT_FALSE(link.user->serverPresent());
}

TEST(WinIpc, HungServerTimesOutAfterTenAttemptsWith11) {
    Link link(L"--hung");
    ASSERT_TRUE(link.server->running());
    // With a 20 ms timeout per send, ten attempts stay short; the fake clock records each pause
    // instead of the test measuring time.
    link.user->setSendTimeoutMs(20);
    uint32_t r = 0;
    EXPECT_FALSE(link.user->open(0, r));
    EXPECT_EQ(r, ipcres::Timeout);
    // Each of the ten sends is followed by the 100 ms pause.
    EXPECT_EQ(link.clock.sleeps, std::vector<uint32_t>(10, 100));
}

TEST(WinIpc, ServerThatDisappearsFailsWith12AndIsNotAskedAgain) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    link.server.reset();
    // Only pauses taken during process() are recorded; an empty list shows that no retry was made
    // after the failed send.
    link.clock.sleeps.clear();
    uint8_t b = 0;
    ASSERT_TRUE(link.user->queueRead(0x3124, 1, &b, r));
    EXPECT_FALSE(link.user->process(r));
    EXPECT_EQ(r, ipcres::SendFailed);
    EXPECT_TRUE(link.clock.sleeps.empty());
    EXPECT_FALSE(link.user->serverPresent());
}

} // namespace
} // namespace mervo
