/*
 * SystemClock truncates steady_clock milliseconds to 32 bits, so tickMs wraps about every 49.7
 * days; systemClock returns one shared instance.
 */
#include "util/clock.h"

#include <chrono>
#include <thread>

namespace mervo {

uint32_t SystemClock::tickMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace mervo
