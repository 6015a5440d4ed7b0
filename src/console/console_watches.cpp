/*
 * Stops and resends LVar and offset watches. Each entry point first defers to its Console hook
 * when one is set. Otherwise it sends framework commands and edits the global watch lists itself,
 * letting pending window messages run once after each single command.
 */
#include "console/console_watches.h"

#include "console/console_hooks.h"
#include "console/watch_lists.h"
#include "log/event_log.h"

#include <algorithm>

namespace mervo {
namespace {

void yieldOnce() {
    if (auto& y = consoleHooks().yieldOnce)
        y();
}

void eraseValue(std::vector<std::string>& list, const std::string& v) {
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
}

} // namespace

std::string withoutLastField(std::string_view entry) {
    // Cuts at the last ':', so the example above gives "0x0BC8:UW:DEC:*1/1".
    size_t at = entry.rfind(':');
    return std::string(at == std::string_view::npos ? entry : entry.substr(0, at));
}

void stopLvarWatches(const std::vector<std::string>& names) {
    if (auto& h = consoleHooks().stopLvars)
        return h(names);
    auto& watched = watchedLvars();
    for (const auto& n : names) {
        // The stop is sent before the name is removed, and every copy of the name leaves the list.
        sendConsoleCommand("DL:" + n);
        yieldOnce();
        eraseValue(watched, n);
    }
}

void stopAllLvarWatches() {
    if (auto& h = consoleHooks().stopAllLvars)
        return h();
    // One clear command stands for the whole list.
    sendConsoleCommand("GL:_clear_");
    watchedLvars().clear();
}

void stopOffsetWatches(const std::vector<std::string>& entries) {
    if (auto& h = consoleHooks().stopOffsets)
        return h(entries);
    auto& watched = watchedOffsets();
    for (const auto& e : entries) {
        // The command carries the entry without its last field, but the list entry is removed
        // whole.
        sendConsoleCommand("OD:" + withoutLastField(e));
        yieldOnce();
        eraseValue(watched, e);
    }
}

void stopAllOffsetWatches() {
    if (auto& h = consoleHooks().stopAllOffsets)
        return h();
    sendConsoleCommand("OD:_all_");
    watchedOffsets().clear();
}

void stopAllWatches() {
    if (auto& h = consoleHooks().stopAllWatches)
        return h();
    stopAllLvarWatches();
    stopAllOffsetWatches();
}

void resendWatches() {
    if (auto& h = consoleHooks().resendWatches)
        return h();
    // The loops run over copies, so changes to the global lists while messages run do not disturb
    // them.
    const auto lvars = watchedLvars();
    _log("Restarting LVar Watch List...", 3, 0);
    for (const auto& n : lvars) {
        sendConsoleCommand("GL:" + n);
        yieldOnce();
    }
    _log("LVar Watch List loaded (" + std::to_string(lvars.size()) + " items) ...", 3, 0);
    const auto offsets = watchedOffsets();
    _log("Restarting Offsets Watch List...", 3, 0);
    for (const auto& e : offsets) {
        // Offsets are resent with "OW:", cut to the same form as when they are stopped.
        sendConsoleCommand("OW:" + withoutLastField(e));
        yieldOnce();
    }
    _log("Offsets Watch List loaded (" + std::to_string(offsets.size()) + " items) ...", 3, 0);
}

bool stopWatchingLvar(const std::string& name) {
    const auto& list = lvarList();
    // Only a name present in the LVar list is stopped. The hook, when set, gets it as a
    // one-element list.
    if (name.empty() || std::find(list.begin(), list.end(), name) == list.end())
        return false;
    if (auto& h = consoleHooks().stopLvars) {
        h({name});
        return true;
    }
    sendConsoleCommand("DL:" + name);
    yieldOnce();
    eraseValue(watchedLvars(), name);
    return true;
}

} // namespace mervo
