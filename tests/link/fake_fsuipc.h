// FSUIPC played in the test's own thread: the client's batches run straight against an
// offset space, and a small framework takes mailbox commands when told to.
#pragma once

#include "link/fpc_user.h"
#include "link/ipc_server.h"
#include "link/ipc_transport.h"
#include "link/sim_link.h"

#include <memory>
#include <string>
#include <vector>

namespace mervo::test {

struct FakeFsuipc {
    OffsetSpace space;
    IpcServerKind kind = IpcServerKind::Uipc;
    bool failSends = false;
    bool frameworkTakes = true; // clears the flag and records the command
    std::vector<std::string> taken;
    struct Write {
        uint32_t offset;
        std::string bytes;
    };
    std::vector<Write> writes;
    int batches = 0;

    explicit FakeFsuipc(IpcServerIdentity id = {}) { applyIdentity(space, id); }

    std::vector<std::string> writesTo(uint32_t offset) const {
        std::vector<std::string> out;
        for (const auto& w : writes)
            if (w.offset == offset)
                out.push_back(w.bytes);
        return out;
    }
    // Texts written to an offset, each up to its first zero.
    std::vector<std::string> textsTo(uint32_t offset) const {
        std::vector<std::string> out;
        for (const auto& b : writesTo(offset))
            out.push_back(b.substr(0, b.find('\0')));
        return out;
    }

    void onWrite(const IpcWrite& w) {
        writes.push_back({w.offset, std::string(reinterpret_cast<const char*>(w.bytes), w.size)});
        if (frameworkTakes && w.offset == linkoff::MailboxFlag &&
            space.value(linkoff::MailboxFlag, 1) == 1) {
            taken.push_back(space.text(linkoff::Mailbox, linkoff::TextWidth));
            space.setValue(linkoff::MailboxFlag, 1, 0);
        }
    }
};

class FakeTransport final : public IpcTransport {
public:
    explicit FakeTransport(FakeFsuipc& f) : f_(f) {}
    IpcServerKind findServer() override { return f_.kind; }
    bool registerMessage() override { return true; }
    bool addAtom(const std::string&) override { return true; }
    bool createArea(const std::string&, size_t size) override {
        area_.assign(size, 0);
        return true;
    }
    uint8_t* mapView() override { return area_.data(); }
    IpcSendResult send(size_t used, uint32_t) override {
        if (f_.failSends || f_.kind == IpcServerKind::None)
            return {IpcSendStatus::Failed, 0, 2};
        ++f_.batches;
        uint32_t answer = processIpcBatch(std::span<uint8_t>(area_.data(), used), f_.space,
                                          [this](const IpcWrite& w) { f_.onWrite(w); });
        return {IpcSendStatus::Answered, answer, 0};
    }
    void close() override { area_.clear(); }
    uint32_t processId() override { return 4242; }

private:
    FakeFsuipc& f_;
    std::vector<uint8_t> area_;
};

} // namespace mervo::test
