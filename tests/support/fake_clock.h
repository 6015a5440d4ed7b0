#pragma once

#include "util/clock.h"

#include <vector>

namespace mervo::test {

// A clock that only moves when told to; sleeping moves it by the slept time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(uint32_t start = 0) : now_(start) {}
    uint32_t tickMs() override { return now_; }
    void sleepMs(uint32_t ms) override {
        sleeps.push_back(ms);
        now_ += ms;
    }
    void advance(uint32_t ms) { now_ += ms; }
    std::vector<uint32_t> sleeps;

private:
    uint32_t now_;
};

} // namespace mervo::test
