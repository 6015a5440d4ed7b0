/*
 * Keeps the logging level and the GUI and Lua event switches in the event log's settings. Each
 * change is saved to the GUI settings file when one is open, and the framework is told its debug
 * level where the change affects it. One shared instance is reached through loggingControls().
 * Every setter ends with notify(), which runs each listener registered by addListener, so every
 * copy of the controls follows the same values.
 */
#include "console/logging_controls.h"

#include "console/console_hooks.h"
#include "log/event_log.h"
#include "settings/settings_stores.h"

#include <vector>

namespace mervo {
namespace {

// frameworkDebugLevel derives the level from the whole settings, so it is resent after a change to
// either the level or the Lua events switch.
void sendDebugLevel() {
    sendConsoleCommand("DD:" + std::to_string(frameworkDebugLevel(eventLog().settings())));
}

} // namespace

LoggingControls& loggingControls() {
    // A function-local static, created on the first call and shared by every caller for the rest
    // of the program.
    static LoggingControls controls;
    return controls;
}

uint8_t LoggingControls::level() const {
    return eventLog().settings().level;
}
bool LoggingControls::guiEvents() const {
    return eventLog().settings().guiEvents;
}
bool LoggingControls::luaEvents() const {
    return eventLog().settings().luaEvents;
}

void LoggingControls::setLevel(uint8_t level) {
    eventLog().settings().level = level;
    if (auto* ini = guiIni())
        ini->writeInt("Logging", "MervoLogLevel", level);
    sendDebugLevel();
    notify();
}

void LoggingControls::setGuiEvents(bool on) {
    eventLog().settings().guiEvents = on;
    if (auto* ini = guiIni())
        ini->writeBool("Logging", "GUI", on);
    notify();
}

void LoggingControls::setLuaEvents(bool on) {
    eventLog().settings().luaEvents = on;
    if (auto* ini = guiIni())
        ini->writeBool("Logging", "LUA", on);
    sendDebugLevel();
    if (consoleTracerActive())
        sendConsoleCommand(on ? "GL:_resume_" : "GL:_pause_");
    notify();
}

int LoggingControls::addListener(std::function<void()> listener) {
    // Ids start at 1 and only grow, so a removed id is never handed out again and removing it
    // twice does nothing.
    int id = nextId_++;
    listeners_[id] = std::move(listener);
    return id;
}

void LoggingControls::removeListener(int id) {
    listeners_.erase(id);
}

void LoggingControls::notify() {
    // A listener that sets its controls may fire their handlers again: one round is enough.
    if (notifying_)
        return;
    // The guard clears notifying_ however notify returns, even when a listener throws, so later
    // changes still reach the listeners.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{notifying_};
    notifying_ = true;
    // Listeners are copied first, so one that adds or removes a listener while running does not
    // disturb the loop over listeners_.
    std::vector<std::function<void()>> copy;
    for (auto& [id, l] : listeners_)
        copy.push_back(l);
    for (auto& l : copy)
        l();
}

} // namespace mervo
