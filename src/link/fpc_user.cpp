#include "link/fpc_user.h"

#include <cstdio>
#include <cstring>

namespace mervo {

namespace {

void putU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

FpcUser::FpcUser(std::unique_ptr<IpcTransport> transport, Clock* clock)
    : transport_(transport ? std::move(transport) : makePlatformIpcTransport()),
      clock_(clock ? clock : &systemClock()) {}

FpcUser::~FpcUser() {
    close();
}

void FpcUser::setTransport(std::unique_ptr<IpcTransport> transport) {
    close();
    transport_ = std::move(transport);
}

bool FpcUser::fail(uint32_t& result, uint32_t code) {
    result = code;
    return false;
}

bool FpcUser::failClosing(uint32_t& result, uint32_t code) {
    close();
    result = code;
    return false;
}

bool FpcUser::serverPresent() {
    return transport_->findServer() == IpcServerKind::Uipc;
}

bool FpcUser::open(uint32_t requiredSim, uint32_t& result) {
    if (view_)
        return fail(result, ipcres::AlreadyOpen);
    fsuipcVersion_ = 0;
    simVersion_ = 0;

    const IpcServerKind kind = transport_->findServer();
    if (kind == IpcServerKind::None)
        return fail(result, ipcres::NoServer);
    const bool fallback = kind == IpcServerKind::Fs98;
    if (!transport_->registerMessage())
        return fail(result, ipcres::RegisterMessage);

    // The attempt counter is 1 on every open: a closed link releases its area, so the name
    // is free again.
    char name[64];
    std::snprintf(name, sizeof name, "%s:%X:%X", "FsasmLib:IPC", transport_->processId(), 1u);
    if (!transport_->addAtom(name))
        return failClosing(result, ipcres::Atom);
    if (!transport_->createArea(name, ipcwire::AreaSize))
        return failClosing(result, ipcres::Mapping);
    uint8_t* view = transport_->mapView();
    if (!view)
        return failClosing(result, ipcres::View);
    view_ = view;
    used_ = 0;
    queued_.clear();

    for (int pass = 0; pass < ipcwire::HandshakePasses && (fsuipcVersion_ == 0 || simVersion_ == 0);
         ++pass) {
        uint32_t r = 0;
        bool ok = queueRead(ipcwire::VersionOffset, 4, &fsuipcVersion_, r) &&
                  queueRead(ipcwire::SimVersionOffset, 4, &simVersion_, r);
        if (ok && pass == 0) {
            const uint16_t lib = ipcwire::LibVersion;
            ok = queueWrite(ipcwire::LibVersionOffset, 2, &lib, r);
        }
        if (ok)
            ok = process(r);
        if (!ok)
            return failClosing(result, r);
        // The pause spaces the passes; once both versions are in there is no next pass to
        // space, and the caller (the GUI thread) would only wait.
        if (fsuipcVersion_ == 0 || simVersion_ == 0)
            clock_->sleepMs(ipcwire::PauseMs);
    }

    if (fsuipcVersion_ < ipcwire::MinFsuipcVersion ||
        (simVersion_ >> 16) != ipcwire::SimCheckPattern)
        return failClosing(result, fallback ? ipcres::Running : ipcres::Version);
    simVersion_ &= 0xFFFF;
    if (requiredSim != 0 && requiredSim != simVersion_)
        return failClosing(result, ipcres::WrongSim);
    result = ipcres::Ok;
    return true;
}

bool FpcUser::queueRead(uint32_t offset, uint32_t size, void* destination, uint32_t& result) {
    if (!view_)
        return fail(result, ipcres::NotOpen);
    // 64-bit sums so that a huge size cannot wrap past the check.
    if (uint64_t(used_) + 4 + ipcwire::ReadHeader + size > ipcwire::MaxUsed)
        return fail(result, ipcres::Size);
    uint8_t* p = view_ + used_;
    queued_.push_back({ipcwire::ReadId, offset, size, destination});
    putU32(p, ipcwire::ReadId);
    putU32(p + 4, offset);
    putU32(p + 8, size);
    // The wire field is 32 bits wide; the real destinations stay in queued_.
    putU32(p + 12, destination ? static_cast<uint32_t>(queued_.size()) : 0);
    std::memset(p + ipcwire::ReadHeader, 0, size);
    used_ += ipcwire::ReadHeader + size;
    result = ipcres::Ok;
    return true;
}

bool FpcUser::queueWrite(uint32_t offset, uint32_t size, const void* source, uint32_t& result) {
    if (!view_)
        return fail(result, ipcres::NotOpen);
    if (uint64_t(used_) + 4 + ipcwire::WriteHeader + size > ipcwire::MaxUsed)
        return fail(result, ipcres::Size);
    uint8_t* p = view_ + used_;
    queued_.push_back({ipcwire::WriteId, offset, size, nullptr});
    putU32(p, ipcwire::WriteId);
    putU32(p + 4, offset);
    putU32(p + 8, size);
    if (size)
        std::memcpy(p + ipcwire::WriteHeader, source, size);
    used_ += ipcwire::WriteHeader + size;
    result = ipcres::Ok;
    return true;
}

bool FpcUser::process(uint32_t& result) {
    if (!view_)
        return fail(result, ipcres::NotOpen);
    if (used_ == 0)
        return fail(result, ipcres::NoData);
    putU32(view_ + used_, 0);
    const uint32_t sent = used_ + 4;
    used_ = 0;
    std::vector<Queued> queued;
    queued.swap(queued_);

    IpcSendResult answer;
    for (int attempt = 0; attempt < ipcwire::SendAttempts; ++attempt) {
        answer = transport_->send(sent, sendTimeoutMs_);
        if (answer.status == IpcSendStatus::Answered)
            break;
        // FSUIPC's window is gone: no retry can reach it, and each one would hold the caller.
        if (transport_->findServer() == IpcServerKind::None)
            break;
        clock_->sleepMs(ipcwire::PauseMs);
    }
    if (answer.status != IpcSendStatus::Answered)
        return fail(result, answer.systemError == 0 ? ipcres::Timeout : ipcres::SendFailed);
    if (answer.answer != 1)
        return fail(result, ipcres::BadData);

    // FSUIPC answers in place: the records come back as they were sent, with the values of
    // the reads filled in. An answer whose records differ (type, offset or size) is not one
    // we can trust, and its sizes must never decide how much lands in a destination; so the
    // whole answer is checked before anything is copied.
    uint32_t pos = 0;
    for (const Queued& q : queued) {
        const uint32_t header =
            q.type == ipcwire::ReadId ? ipcwire::ReadHeader : ipcwire::WriteHeader;
        if (getU32(view_ + pos) != q.type || getU32(view_ + pos + 4) != q.offset ||
            getU32(view_ + pos + 8) != q.size)
            return fail(result, ipcres::BadData);
        pos += header + q.size;
    }
    pos = 0;
    for (const Queued& q : queued) {
        if (q.type == ipcwire::ReadId) {
            if (q.destination && q.size)
                std::memcpy(q.destination, view_ + pos + ipcwire::ReadHeader, q.size);
            pos += ipcwire::ReadHeader + q.size;
        } else {
            pos += ipcwire::WriteHeader + q.size;
        }
    }
    result = ipcres::Ok;
    return true;
}

void FpcUser::close() {
    used_ = 0;
    queued_.clear();
    view_ = nullptr;
    if (transport_)
        transport_->close();
}

FpcUser& fpcUser() {
    static FpcUser user;
    return user;
}

bool IpcOpen(uint32_t requiredSim, uint32_t& result) {
    return fpcUser().open(requiredSim, result);
}

bool IpcQueueRead(uint32_t offset, uint32_t size, void* destination, uint32_t& result) {
    return fpcUser().queueRead(offset, size, destination, result);
}

bool IpcQueueWrite(uint32_t offset, uint32_t size, const void* source, uint32_t& result) {
    return fpcUser().queueWrite(offset, size, source, result);
}

bool IpcProcess(uint32_t& result) {
    return fpcUser().process(result);
}

void IpcClose() {
    fpcUser().close();
}

} // namespace mervo
