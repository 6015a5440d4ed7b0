// The version query as timed passes, so that its pauses run on the caller's event loop (the GUI)
// or as plain sleeps (QueryVersions, for tools and tests).
#pragma once

#include <cstdint>
#include <optional>

namespace mervo {

// QueryVersions in passes: up to five while FSUIPC still answers a zero version, 100 ms apart.
class VersionQuery {
public:
    static constexpr int kPasses = 5;
    static constexpr uint32_t kPauseMs = 100;

    // Clears the versions and runs the first pass.
    void start();
    // Runs the next pass once the pause is over; the milliseconds until the one after, or
    // nothing once the query has finished (see ok and result).
    std::optional<uint32_t> advance();
    bool running() const { return running_; }
    bool ok() const { return ok_; }
    uint32_t result() const { return result_; }

private:
    void runPass();
    void finish();
    bool running_ = false;
    bool ok_ = false;
    uint32_t result_ = 0;
    int pass_ = 0;
    uint32_t lastPassMs_ = 0;
    uint32_t version_ = 0;
    uint32_t sim_ = 0;
    uint8_t build_ = 0;
};

} // namespace mervo
