#pragma once

#include <cstdint>

namespace mervo {

// Millisecond tick counter that wraps like the system's 32-bit tick count, and a sleep.
// The core takes time only from here, so tests can run long waits instantly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tickMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
};

class SystemClock final : public Clock {
public:
    uint32_t tickMs() override;
    void sleepMs(uint32_t ms) override;
};

// The process-wide clock (a SystemClock unless a test replaced it).
Clock& systemClock();

// Milliseconds from `since` to `now`, correct across one wrap of the counter.
inline uint32_t elapsedMs(uint32_t since, uint32_t now) {
    return now - since;
}

} // namespace mervo
