/*
 * Tests FpcUser against an IpcServerThread that listens on a local socket in a temporary folder,
 * with a FakeClock that records the pauses the client takes between attempts. Link builds the
 * server, the client and a 30 ms send timeout. Most tests open the link, queue reads and writes,
 * process them as one batch, and then check the ipcres code left in the out argument. The
 * parameterised cases check the handshake's verdict from the server's version, check pattern and
 * window class and from the simulator the caller requires.
 */
#include "link/fpc_user.h"
#include "link/ipc_local_socket.h"
#include "link/ipc_socket_server.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace mervo {
namespace {

using test::FakeClock;
using test::TempDir;

// A client against a stand-in server of its own, in this process.
struct Link {
    // The server is started before the client is built so that open finds the endpoint; the
    // options go only to the server, which lets a test change its identity, window class or
    // answer.
    explicit Link(IpcServerOptions options = {}) {
        server.emplace(std::move(options));
        server->start(dir / "ep");
        user = std::make_unique<FpcUser>(std::make_unique<LocalSocketIpcTransport>(dir / "ep"),
                                         &clock);
        // A short timeout keeps the failure tests fast; the pauses themselves go to the FakeClock,
        // where tests read them from clock.sleeps.
        user->setSendTimeoutMs(30);
    }
    TempDir dir;
    FakeClock clock;
    // Optional so that a test can reset it and leave the endpoint without a server, or replace it
    // with another.
    std::optional<IpcServerThread> server;
    std::unique_ptr<FpcUser> user;
};

TEST(FpcUser, OpensAndReadsTheVersions) {
    Link link;
    uint32_t r = 99;
    // r starts at 99, not at a real code, so the check shows that open wrote it.
    ASSERT_TRUE(link.user->open(0, r));
    EXPECT_EQ(r, ipcres::Ok);
    EXPECT_EQ(link.user->fsuipcVersion(), 0x60090000u);
    EXPECT_EQ(link.user->simVersion(), 12u); // low half only
    // One handshake pass; with both versions in, no pause follows it.
    EXPECT_TRUE(link.clock.sleeps.empty());
}

TEST(FpcUser, WriteThenReadInOneBatchSeesTheNewValueAndWritesAreCopiedAtOnce) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    char text[60] = "RS:";
    uint8_t flag = 1;
    // The text is overwritten right after it is queued, and the read in the same batch still
    // returns "RS:", so the bytes are taken at the time of the call.
    ASSERT_TRUE(link.user->queueWrite(0x7321, 60, text, r));
    std::strcpy(text, "changed afterwards");
    ASSERT_TRUE(link.user->queueWrite(0x735F, 1, &flag, r));
    char back[60] = {};
    uint8_t flagBack = 0;
    uint16_t version = 0;
    ASSERT_TRUE(link.user->queueRead(0x7321, 60, back, r));
    ASSERT_TRUE(link.user->queueRead(0x735F, 1, &flagBack, r));
    // 0x330A is the upper half of the 4-byte value at 0x3308; the handshake writes there, yet the
    // value still reads back as 0xFADE.
    ASSERT_TRUE(link.user->queueRead(0x330A, 2, &version, r));
    ASSERT_TRUE(link.user->process(r));
    EXPECT_STREQ(back, "RS:");
    EXPECT_EQ(flagBack, 1);
    EXPECT_EQ(version, 0xFADE) << "the check pattern is read-only";
    EXPECT_EQ(link.user->queuedBytes(), 0u);
}

TEST(FpcUser, QueueLimitIsTheUsableAreaWithTheTerminator) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    std::vector<uint8_t> big(0x7F00);
    // A read record is a 16-byte header plus its data, and the batch ends with a 4-byte
    // terminator, so 0x7F00 - 20 data bytes fill exactly 0x7F00 bytes; one byte more is refused.
    EXPECT_FALSE(link.user->queueRead(0, 0x7F00 - 20 + 1, big.data(), r));
    EXPECT_EQ(r, ipcres::Size);
    EXPECT_EQ(link.user->queuedBytes(), 0u) << "a refused request is not appended";
    EXPECT_TRUE(link.user->queueRead(0, 0x7F00 - 20, big.data(), r));
    // With the queue already full from that read, even a write with no data is refused with Size.
    EXPECT_FALSE(link.user->queueWrite(0, 0, big.data(), r));
    EXPECT_EQ(r, ipcres::Size);
    EXPECT_TRUE(link.user->process(r)) << r;
    // Huge sizes cannot wrap around the check.
    EXPECT_FALSE(link.user->queueWrite(0, 0xFFFFFFF8u, big.data(), r));
    EXPECT_EQ(r, ipcres::Size);
}

TEST(FpcUser, ProcessWithNothingQueuedSendsNothing) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    const uint64_t before = link.server->server().batches();
    // With an empty queue the call returns false with NoData, and the server's batch count is
    // checked to show that nothing went over the wire.
    EXPECT_FALSE(link.user->process(r));
    EXPECT_EQ(r, ipcres::NoData);
    EXPECT_EQ(link.server->server().batches(), before);
}

TEST(FpcUser, ReadWithoutDestinationIsAnsweredButNotCopied) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    uint32_t version = 0;
    // The first read has nowhere to go; the second read's data follows it in the same answer, and
    // the copy must match that data to the second read's destination.
    ASSERT_TRUE(link.user->queueRead(0x3304, 4, nullptr, r));
    ASSERT_TRUE(link.user->queueRead(0x3304, 4, &version, r));
    ASSERT_TRUE(link.user->process(r));
    EXPECT_EQ(version, 0x60090000u) << "the second read still finds its own destination";
}

TEST(FpcUser, OperationsOnAClosedLinkReport9) {
    FakeClock clock;
    TempDir dir;
    // The client is never opened, so each operation fails with NotOpen; closing twice in a row
    // must also be accepted.
    FpcUser user(std::make_unique<LocalSocketIpcTransport>(dir / "ep"), &clock);
    uint32_t r = 0, v = 0;
    EXPECT_FALSE(user.queueRead(0x3304, 4, &v, r));
    EXPECT_EQ(r, ipcres::NotOpen);
    EXPECT_FALSE(user.queueWrite(0x3304, 4, &v, r));
    EXPECT_EQ(r, ipcres::NotOpen);
    EXPECT_FALSE(user.process(r));
    EXPECT_EQ(r, ipcres::NotOpen);
    user.close();
    user.close();
}

TEST(FpcUser, NoServerReports2) {
    FakeClock clock;
    TempDir dir;
    // Nothing listens at dir / "ep", so the handshake finds no server at all.
    FpcUser user(std::make_unique<LocalSocketIpcTransport>(dir / "ep"), &clock);
    uint32_t r = 0;
    EXPECT_FALSE(user.open(0, r));
    EXPECT_EQ(r, ipcres::NoServer);
    EXPECT_FALSE(user.serverPresent());
}

TEST(FpcUser, SecondOpenReports1AndLeavesTheLinkUsable) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    // The failed second open must not tear down the first: a build read at 0x3124 still returns
    // 52.
    EXPECT_FALSE(link.user->open(0, r));
    EXPECT_EQ(r, ipcres::AlreadyOpen);
    uint8_t build = 0;
    ASSERT_TRUE(link.user->queueRead(0x3124, 1, &build, r));
    ASSERT_TRUE(link.user->process(r));
    EXPECT_EQ(build, 52);
}

TEST(FpcUser, ReopenAfterCloseWorks) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    link.user->close();
    EXPECT_FALSE(link.user->isOpen());
    EXPECT_TRUE(link.user->open(0, r)) << r;
}

struct VersionCase {
    uint32_t fsuipcVersion;
    uint16_t pattern;
    const char* windowClass;
    uint32_t requiredSim;
    uint32_t expected;
};

class FpcUserVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FpcUserVersions, HandshakeVerdict) {
    const VersionCase& c = GetParam();
    IpcServerOptions o;
    o.identity.fsuipcVersion = c.fsuipcVersion;
    o.identity.checkPattern = c.pattern;
    o.windowClass = c.windowClass;
    Link link(o);
    uint32_t r = 99;
    EXPECT_EQ(link.user->open(c.requiredSim, r), c.expected == ipcres::Ok);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(link.user->isOpen(), c.expected == ipcres::Ok) << "a failed open closes again";
}

// Under UIPCMAIN, any version below 0x60000000 or any check pattern other than 0xFADE gives
// Version; under FS98MAIN the low version gives Running instead. A required simulator of 0 accepts
// any simulator, 12 matches the server's simulator version, and 8 gives WrongSim.
INSTANTIATE_TEST_SUITE_P(
    Cases, FpcUserVersions,
    ::testing::Values(VersionCase{0x60000000, 0xFADE, "UIPCMAIN", 0, ipcres::Ok},
                      VersionCase{0x5FFFFFFF, 0xFADE, "UIPCMAIN", 0, ipcres::Version},
                      VersionCase{0x49740000, 0xFADE, "UIPCMAIN", 0, ipcres::Version},
                      VersionCase{0x60090000, 0x1234, "UIPCMAIN", 0, ipcres::Version},
                      VersionCase{0x5FFFFFFF, 0xFADE, "FS98MAIN", 0, ipcres::Running},
                      VersionCase{0x60090000, 0xFADE, "FS98MAIN", 0, ipcres::Ok},
                      VersionCase{0x60090000, 0xFADE, "UIPCMAIN", 12, ipcres::Ok},
                      VersionCase{0x60090000, 0xFADE, "UIPCMAIN", 8, ipcres::WrongSim}));

TEST(FpcUser, FallbackWindowDoesNotCountAsFsuipcPresent) {
    IpcServerOptions o;
    o.windowClass = "FS98MAIN";
    Link link(o);
    // With FS98MAIN as the window class, open can still succeed (see the cases above), but
    // serverPresent stays false.
    EXPECT_FALSE(link.user->serverPresent());
}

TEST(FpcUser, HungServerTimesOutAfterTenAttemptsWith11) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    // The answering server goes away, and a hung one then takes over the same path, so the open
    // client sends to a server that never replies.
    link.server.reset();
    IpcServerOptions hung;
    hung.hung = true;
    IpcServerThread stuck(hung);
    // The same endpoint, now served by a server that never answers.
    ASSERT_TRUE(stuck.start(link.dir / "ep"));
    link.clock.sleeps.clear();
    uint8_t b = 0;
    ASSERT_TRUE(link.user->queueRead(0x3124, 1, &b, r));
    EXPECT_FALSE(link.user->process(r));
    EXPECT_EQ(r, ipcres::Timeout);
    // Ten attempts, each followed by a recorded pause of 100 ms, before the call gives up with
    // Timeout.
    EXPECT_EQ(link.clock.sleeps, std::vector<uint32_t>(10, 100));
    EXPECT_TRUE(link.user->isOpen()) << "a failed process leaves the link open";
}

TEST(FpcUser, VanishedServerFailsWith12) {
    Link link;
    uint32_t r = 0;
    ASSERT_TRUE(link.user->open(0, r));
    // This time nothing replaces the server, so the send itself fails, and it fails on the first
    // attempt.
    link.server.reset();
    link.clock.sleeps.clear();
    uint8_t b = 0;
    ASSERT_TRUE(link.user->queueRead(0x3124, 1, &b, r));
    EXPECT_FALSE(link.user->process(r));
    EXPECT_EQ(r, ipcres::SendFailed);
    EXPECT_TRUE(link.clock.sleeps.empty()) << "a server that is gone is not asked again";
    EXPECT_FALSE(link.user->serverPresent());
}

TEST(FpcUser, AnswerOtherThanOneIs13) {
    IpcServerOptions o;
    // The server answers each batch with 0 instead of 1, so the handshake fails with BadData.
    o.answer = 0;
    Link link(o);
    uint32_t r = 0;
    EXPECT_FALSE(link.user->open(0, r));
    EXPECT_EQ(r, ipcres::BadData);
}

} // namespace
} // namespace mervo
