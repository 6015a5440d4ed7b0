/*
 * Tests processIpcBatch, which runs a batch of little-endian records in place against an
 * OffsetSpace, and tests the wire records that FpcUser sends. Batch encodes the records. A read is
 * type 1, offset, size, a fourth word and zeroed room for its data; a write is type 2, offset,
 * size and its bytes; a zero word ends the batch. ScriptedTransport passes each sent area to a
 * test function. A test can therefore record what the client sent, or change the server's answer
 * before the client checks it against its queued requests.
 */
#include "link/fpc_user.h"
#include "link/ipc_server.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mervo {
namespace {

struct Batch {
    std::vector<uint8_t> bytes;
    // Least significant byte first.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    Batch& read(uint32_t offset, uint32_t size) {
        u32(1), u32(offset), u32(size), u32(0);
        // Zeroed room after the header, which the server fills with the offset's bytes.
        bytes.resize(bytes.size() + size, 0);
        return *this;
    }
    Batch& write(uint32_t offset, std::vector<uint8_t> data) {
        u32(2), u32(offset), u32(static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    Batch& end() {
        u32(0);
        return *this;
    }
};

TEST(IpcBatch, RunsRecordsInOrderAndReportsWrites) {
    OffsetSpace space;
    Batch b;
    b.write(0x7320, {1}).read(0x7320, 1).end();
    std::vector<uint32_t> written;
    EXPECT_EQ(
        processIpcBatch(b.bytes, space, [&](const IpcWrite& w) { written.push_back(w.offset); }),
        1u);
    // The write record is 12 header bytes plus 1 data byte, so the read's header starts at byte 13
    // and its data at 13 + 16.
    EXPECT_EQ(b.bytes[13 + 16], 1) << "the read sees the write before it";
    EXPECT_EQ(written, std::vector<uint32_t>{0x7320});
}

TEST(IpcBatch, BadBatchesAreRefusedWholeAndChangeNothing) {
    struct Case {
        const char* what;
        Batch batch;
    };
    // Each case begins with a valid write of 7 to 0x100, so a value of 0 there afterwards shows
    // that no record was applied before the fault was found.
    std::vector<Case> cases;
    {
        Batch b;
        b.write(0x100, {7}).read(0x200, 4); // no terminator
        cases.push_back({"truncated", b});
    }
    {
        Batch b;
        // The read claims 0x10000 data bytes, but the buffer ends right after its header.
        b.write(0x100, {7}).u32(1), b.u32(0x200), b.u32(0x10000), b.u32(0);
        cases.push_back({"record past the area", b});
    }
    {
        Batch b;
        b.write(0x100, {7}).u32(3), b.u32(0x200), b.u32(0), b.end();
        cases.push_back({"unknown type", b});
    }
    {
        Batch b;
        // Offset 0xFFFF plus 2 bytes reaches 0x10001, one past the 64 KiB offset space.
        b.write(0x100, {7}).write(0xFFFF, {1, 2}).end();
        cases.push_back({"beyond 64 KiB", b});
    }
    {
        Batch b;
        // Offset 0xFFFFFFFF plus 1 byte wraps to 0 in 32 bits.
        b.write(0x100, {7}).u32(2), b.u32(0xFFFFFFFF), b.u32(1), b.bytes.push_back(1), b.end();
        cases.push_back({"offset wraps", b});
    }
    cases.push_back({"empty", Batch{}});
    for (Case& c : cases) {
        OffsetSpace space;
        EXPECT_EQ(processIpcBatch(c.batch.bytes, space), 0u) << c.what;
        EXPECT_EQ(space.value(0x100, 1), 0u) << c.what << ": nothing may be applied";
    }
}

TEST(IpcBatch, ReadOnlyVersionOffsetsKeepTheirValue) {
    OffsetSpace space;
    applyIdentity(space, IpcServerIdentity{});
    Batch b;
    b.write(0x330A, {0xD5, 0x07}).end();
    // The batch is accepted (1), but the write of 0x07D5 (2005) leaves 0x3308 at 0xFADE000C.
    EXPECT_EQ(processIpcBatch(b.bytes, space), 1u);
    EXPECT_EQ(space.value(0x3308, 4), 0xFADE000Cu);
}

// A transport that answers by handing the area to a function.
class ScriptedTransport final : public IpcTransport {
public:
    // Called by send with the area and the number of bytes used; the test sets it, and its result
    // is the send result.
    std::function<IpcSendResult(uint8_t* area, size_t used)> answer;
    IpcServerKind findServer() override { return IpcServerKind::Uipc; }
    bool registerMessage() override { return true; }
    bool addAtom(const std::string&) override { return true; }
    bool createArea(const std::string& name, size_t size) override {
        areaName = name;
        area.assign(size, 0);
        return true;
    }
    uint8_t* mapView() override { return area.data(); }
    IpcSendResult send(size_t used, uint32_t) override { return answer(area.data(), used); }
    void close() override {}
    uint32_t processId() override { return 0x1A2B; }
    std::string areaName;
    std::vector<uint8_t> area;
};

IpcSendResult serveIdentity(uint8_t* area, size_t used) {
    // Static, so each call shares one space, set up with the default identity the first time it is
    // used.
    static OffsetSpace space = [] {
        OffsetSpace s;
        applyIdentity(s, IpcServerIdentity{});
        return s;
    }();
    IpcSendResult r;
    r.status = IpcSendStatus::Answered;
    r.answer = processIpcBatch(std::span<uint8_t>(area, used), space);
    return r;
}

TEST(FpcUserWire, AreaNameAndRecordLayout) {
    auto t = std::make_unique<ScriptedTransport>();
    ScriptedTransport* raw = t.get();
    std::vector<uint8_t> sent;
    raw->answer = [&](uint8_t* area, size_t used) {
        sent.assign(area, area + used);
        return serveIdentity(area, used);
    };
    test::FakeClock clock;
    FpcUser user(std::move(t), &clock);
    uint32_t r = 0;
    ASSERT_TRUE(user.open(0, r));
    // The process id 0x1A2B from processId appears in the name in upper-case hex.
    EXPECT_EQ(raw->areaName, "FsasmLib:IPC:1A2B:1");
    // Handshake batch: read 0x3304, read 0x3308, write 2005 to 0x330A, terminator.
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0, 0x04, 0x33, 0, 0, 4, 0, 0, 0, 1,    0,    0, 0, 0, 0, 0, 0, //
        1, 0, 0, 0, 0x08, 0x33, 0, 0, 4, 0, 0, 0, 2,    0,    0, 0, 0, 0, 0, 0, //
        2, 0, 0, 0, 0x0A, 0x33, 0, 0, 2, 0, 0, 0, 0xD5, 0x07,                   //
        0, 0, 0, 0};
    ASSERT_EQ(sent.size(), expected.size());
    // The sent copy was taken after the server filled the reads; compare the headers.
    for (size_t i : {0, 4, 8, 12, 20, 24, 28, 32, 40, 44, 48, 52, 54})
        EXPECT_EQ(sent[i], expected[i]) << "byte " << i;
}

TEST(FpcUserWire, HandshakeAnswerClaimingMoreThanWasAskedIsRefused) {
    auto t = std::make_unique<ScriptedTransport>();
    // The first read (4 bytes into the FSUIPC version) comes back claiming 30 bytes.
    t->answer = [](uint8_t* area, size_t used) {
        IpcSendResult res = serveIdentity(area, used);
        // Byte 8 is the low byte of the first read's size word; 0x1e makes it claim 30 bytes.
        area[8] = 0x1e;
        return res;
    };
    test::FakeClock clock;
    FpcUser user(std::move(t), &clock);
    uint32_t r = 0;
    EXPECT_FALSE(user.open(0, r));
    // A refused handshake leaves the client closed.
    EXPECT_EQ(r, ipcres::BadData);
    EXPECT_FALSE(user.isOpen());
}

// The version query's kind of batch: a 1-byte read of the build, then a 4-byte read. Each
// answer disagrees with the request; none of it reaches the destinations.
TEST(FpcUserWire, AnswersThatDisagreeWithTheRequestAreRefusedAndNothingIsCopied) {
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Byte 0 is the first record's type, byte 4 its offset and byte 8 its size. The 1-byte read
    // takes 16 + 1 = 17 bytes, so byte 17 begins the second record.
    const Case cases[] = {
        {"the build read claims 15 bytes", 8, {15, 0, 0, 0}},
        {"a size beyond the area", 8, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"another offset", 4, {0x04, 0x33, 0, 0}},
        {"a write where a read was", 0, {2, 0, 0, 0}},
        {"an unknown record type", 17, {7, 0, 0, 0}},
        {"the answer ends early", 17, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto t = std::make_unique<ScriptedTransport>();
        ScriptedTransport* raw = t.get();
        test::FakeClock clock;
        FpcUser user(std::move(t), &clock);
        uint32_t r = 0;
        raw->answer = serveIdentity;
        ASSERT_TRUE(user.open(0, r));
        raw->answer = [&c](uint8_t* area, size_t used) {
            IpcSendResult res = serveIdentity(area, used);
            std::memcpy(area + c.at, c.bytes.data(), c.bytes.size());
            return res;
        };
        uint8_t build[16];
        // A fill pattern, so that a copy of any size into build would show.
        std::memset(build, 0xAA, sizeof build);
        uint32_t version = 7;
        ASSERT_TRUE(user.queueRead(0x3124, 1, build, r));
        ASSERT_TRUE(user.queueRead(0x3304, 4, &version, r));
        EXPECT_FALSE(user.process(r)) << c.what;
        EXPECT_EQ(r, ipcres::BadData) << c.what;
        for (uint8_t b : build)
            EXPECT_EQ(b, 0xAA) << c.what;
        EXPECT_EQ(version, 7u) << c.what;
        EXPECT_TRUE(user.isOpen()) << "a failed process leaves the link open";
        // The next batch is answered properly again.
        raw->answer = serveIdentity;
        ASSERT_TRUE(user.queueRead(0x3124, 1, build, r));
        EXPECT_TRUE(user.process(r)) << c.what;
        // A 1-byte read copies only build[0]; the rest keeps the fill.
        EXPECT_EQ(build[1], 0xAA) << c.what;
    }
}

TEST(FpcUserWire, FailingSendTriesTenTimesThenReportsTheSystemError) {
    auto t = std::make_unique<ScriptedTransport>();
    ScriptedTransport* raw = t.get();
    test::FakeClock clock;
    FpcUser user(std::move(t), &clock);
    uint32_t r = 0;
    raw->answer = serveIdentity;
    ASSERT_TRUE(user.open(0, r));
    int calls = 0;
    raw->answer = [&](uint8_t*, size_t) {
        ++calls;
        IpcSendResult res;
        res.status = IpcSendStatus::Failed;
        res.systemError = 5;
        return res;
    };
    uint8_t b = 0;
    ASSERT_TRUE(user.queueRead(0x3124, 1, &b, r));
    EXPECT_FALSE(user.process(r));
    EXPECT_EQ(r, ipcres::SendFailed);
    // Exactly ten sends are attempted before the call gives up.
    EXPECT_EQ(calls, 10);
    // The failed batch is gone: the next one starts empty.
    EXPECT_EQ(user.queuedBytes(), 0u);
}

} // namespace
} // namespace mervo
