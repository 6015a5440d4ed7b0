/*
 * Keeps the flag in one atomic, so any thread may set or read it without a lock.
 */
#include "state/tree_work.h"

#include <atomic>

namespace mervo {
namespace {
std::atomic<bool> g_running{false};
} // namespace

bool treeWorkRunning() {
    return g_running.load();
}

void setTreeWorkRunning(bool running) {
    g_running = running;
}

} // namespace mervo
