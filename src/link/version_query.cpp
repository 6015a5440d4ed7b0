/*
 * Reads the FSUIPC and simulator versions in timed passes. start resets the values and runs the
 * first pass. advance runs each later pass once kPauseMs has passed since the previous one. A pass
 * queues three reads, plus a library-version write on the first pass only, and processes them
 * together. The query ends on a failed pass, on both versions being nonzero, or after kPasses
 * passes; the last two cases go through finish, which stores the values in linkState.
 */
#include "link/version_query.h"

#include "link/fpc_user.h"
#include "link/sim_link.h"
#include "log/event_log.h"

namespace mervo {

void VersionQuery::start() {
    version_ = 0;
    sim_ = 0;
    build_ = 0;
    pass_ = 0;
    ok_ = false;
    result_ = ipcres::Ok;
    running_ = true;
    runPass();
}

std::optional<uint32_t> VersionQuery::advance() {
    if (!running_)
        return std::nullopt;
    const uint32_t since = elapsedMs(lastPassMs_, linkClock().tickMs());
    // Example: the last pass ran at 1000 ms and now is 1030 ms, so advance returns 70 without
    // running a pass.
    if (since < kPauseMs)
        return kPauseMs - since;
    runPass();
    if (!running_)
        return std::nullopt;
    return kPauseMs;
}

void VersionQuery::runPass() {
    const uint16_t lib = 2005;
    uint32_t& r = result_;
    // The && chain stops at the first failure, so nothing after it is queued and IpcProcess is
    // skipped.
    const bool ok = IpcQueueRead(linkoff::FsuipcVersion, 4, &version_, r) &&
                    IpcQueueRead(linkoff::SimVersion, 4, &sim_, r) &&
                    IpcQueueRead(linkoff::BuildByte, 1, &build_, r) &&
                    (pass_ > 0 || IpcQueueWrite(linkoff::LibVersion, 2, &lib, r)) && IpcProcess(r);
    ++pass_;
    lastPassMs_ = linkClock().tickMs();
    if (!ok) {
        // The connected flag stays as it is: the next LinkPoll opens the IPC link again.
        IpcClose();
        running_ = false;
        return;
    }
    // The pause spaces the passes; after the last one nothing is waiting for it.
    if (pass_ >= kPasses || (version_ != 0 && sim_ != 0))
        finish();
}

void VersionQuery::finish() {
    LinkState& s = linkState();
    s.fsuipcVersion = version_;
    s.simNumber = static_cast<uint16_t>(sim_ & 0xFFFF);
    s.simName = simName(s.simNumber);
    s.buildByte = build_;
    s.simBuildText = simBuildText(build_);
    s.fsuipcVersionText = fsuipcVersionText(version_);
    _log("FSUIPC Version = " + s.fsuipcVersionText, logcat::Debug, 1);
    // This is true when the top nibble, the first digit of the version text, is 6 or more.
    s.sim64 = version_ >= 0x60000000u;
    ok_ = true;
    running_ = false;
}

} // namespace mervo
