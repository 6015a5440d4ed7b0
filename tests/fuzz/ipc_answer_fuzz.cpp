// The IPC client's answer walk: whatever the server leaves in the area, the client copies at
// most what each caller asked for and stays inside the area. Destinations are heap blocks of
// exactly the requested size, so AddressSanitizer sees any byte written past one.
#include "fuzz_support.h"

#include "link/fpc_user.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace mervo;

namespace {

// A server that plays back the fuzzer's bytes as one answer (the handshake's first, or the
// first one after it) and answers every other exchange properly.
class ScriptedTransport : public IpcTransport {
public:
    ScriptedTransport(std::vector<uint8_t> answer, bool atHandshake)
        : answer_(std::move(answer)), playAt_(atHandshake ? 0 : 1) {}
    IpcServerKind findServer() override { return IpcServerKind::Uipc; }
    bool registerMessage() override { return true; }
    bool addAtom(const std::string&) override { return true; }
    bool createArea(const std::string&, size_t size) override {
        area_.assign(size, 0);
        return true;
    }
    uint8_t* mapView() override { return area_.data(); }
    IpcSendResult send(size_t used, uint32_t) override {
        if (sends_++ == playAt_) {
            if (!answer_.empty())
                std::memcpy(area_.data(), answer_.data(), std::min(answer_.size(), area_.size()));
        } else {
            answerProperly(used);
        }
        IpcSendResult r;
        r.status = IpcSendStatus::Answered;
        r.answer = 1;
        return r;
    }
    void close() override {}
    uint32_t processId() override { return 1; }

private:
    void answerProperly(size_t used) {
        for (size_t pos = 0; pos + 12 <= used;) {
            uint32_t type, offset, size;
            std::memcpy(&type, &area_[pos], 4);
            std::memcpy(&offset, &area_[pos + 4], 4);
            std::memcpy(&size, &area_[pos + 8], 4);
            if (type == ipcwire::ReadId && pos + 16 + size <= used) {
                const uint32_t value = offset == ipcwire::VersionOffset ? 0x60000000u : 0xFADE000Cu;
                std::memcpy(&area_[pos + 16], &value, std::min<uint32_t>(size, 4));
                pos += 16 + size;
            } else if (type == ipcwire::WriteId) {
                pos += 12 + size;
            } else {
                break;
            }
        }
    }
    std::vector<uint8_t> area_;
    std::vector<uint8_t> answer_;
    int playAt_;
    int sends_ = 0;
};

// The client pauses between handshake passes; the fuzzer has no one to wait for.
class NoWaitClock : public Clock {
public:
    uint32_t tickMs() override { return now_; }
    void sleepMs(uint32_t ms) override { now_ += ms; }

private:
    uint32_t now_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // Byte 0: bit 7 plays the fuzzer's answer to the version handshake, bits 0-2 the number of
    // requests; then two bytes per request (bit 0: read, size 1..64); the rest is the answer.
    const bool handshake = data[0] & 0x80;
    const size_t count = std::min<size_t>(data[0] & 0x07, (size - 1) / 2);
    struct Request {
        bool read;
        std::vector<uint8_t> bytes;
        std::unique_ptr<uint8_t[]> dest;
    };
    std::vector<Request> requests(count);
    for (size_t i = 0; i < count; ++i) {
        requests[i].read = data[1 + 2 * i] & 1;
        requests[i].bytes.assign(size_t(data[2 + 2 * i] % 64) + 1, 0x5A);
    }
    const size_t used = 1 + 2 * count;
    std::vector<uint8_t> answer(data + used, data + size);

    NoWaitClock clock;
    FpcUser user(std::make_unique<ScriptedTransport>(answer, handshake), &clock);
    uint32_t result = 0;
    if (!user.open(0, result))
        return 0; // a refused handshake is a closed link
    for (auto& r : requests) {
        r.dest = std::make_unique<uint8_t[]>(r.bytes.size());
        const bool queued =
            r.read ? user.queueRead(0x1000, uint32_t(r.bytes.size()), r.dest.get(), result)
                   : user.queueWrite(0x1000, uint32_t(r.bytes.size()), r.bytes.data(), result);
        if (!queued)
            fuzz::fail("queueing failed");
    }
    if (!requests.empty())
        user.process(result);
    return 0;
}
