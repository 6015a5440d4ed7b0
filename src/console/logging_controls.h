// The logging controls ("Log GUI events", "Log Lua events", the level list) exist on the main
// window and on the Console; both copies change the settings here and follow its listeners,
// so they always show the same values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace mervo {

class LoggingControls {
public:
    // Each stores its key in the GUI settings file (section Logging) and updates the event
    // log's settings; level and Lua events also send the framework its debug level ("DD:").
    void setLevel(uint8_t level);
    void setGuiEvents(bool on);
    // While the tracer is active, also pauses or resumes the watch reports.
    void setLuaEvents(bool on);

    uint8_t level() const;
    bool guiEvents() const;
    bool luaEvents() const;

    // Called after every change, whoever made it. Returns an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void notify();

private:
    std::map<int, std::function<void()>> listeners_;
    int nextId_ = 1;
    bool notifying_ = false;
};

LoggingControls& loggingControls();

// Level list entries in order: "Off", "Standard", "Detailed", "Verbose", "DEBUG".
inline constexpr const char* kLogLevelNames[5] = {"Off", "Standard", "Detailed", "Verbose",
                                                  "DEBUG"};

} // namespace mervo
