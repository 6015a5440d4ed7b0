/*
 * Plays the framework's side of FSUIPC for the test server. At start it writes FSUIPC's log
 * header, puts the simulator folder and aircraft path into the offset space, and starts the
 * framework as a Lua launch would. Afterwards each stored client write is checked against a few
 * offsets: a screen message is logged at once, while Lua control, reload and mailbox requests
 * become work handed to post_. Nothing reacts before start succeeds, and posted reload and mailbox
 * work acts only while the framework runs.
 */
#include "framework_peer.h"

#include "offsets.h"

#include <algorithm>
#include <cctype>

namespace standin {

namespace fs = std::filesystem;

namespace {

// True when offset lies in [w.offset, w.offset + size); widening to 64 bits keeps a write near the
// top of the range from wrapping. A write at 0x100 of size 4 touches 0x103 but not 0x104.
bool touches(const mervo::IpcWrite& w, uint32_t offset) {
    return w.offset <= offset && offset < uint64_t(w.offset) + w.size;
}

} // namespace

FrameworkPeer::FrameworkPeer(mervo::OffsetSpace& space,
                             std::function<void(std::function<void()>)> post)
    : space_(space), post_(std::move(post)) {}

bool FrameworkPeer::start(const fs::path& folder, const fs::path& simRoot,
                          const std::string& aircraft, uint32_t fsuipcVersion, std::string* error) {
    folder_ = folder;
    if (!log_.open(folder / fsuipcLogName(fsuipcVersion), error))
        return false;
    log_.sessionHeader(fsuipcVersion, folder);
    log_.systemTime();
    std::string simFolder = simRoot.string();
    // Adds a separator only when one is missing, so "C:\Sim" becomes "C:\Sim\", and an empty root
    // stays empty.
    if (!simFolder.empty() && simFolder.back() != fs::path::preferred_separator)
        simFolder += fs::path::preferred_separator;
    space_.setText(offs::SimFolder, offs::PathWidth, simFolder);
    log_.line("FS UNC path = \"" + simFolder + "\"");
    if (!aircraft.empty()) {
        fs::path p(aircraft);
        // With an empty root a relative aircraft path is stored as given.
        if (p.is_relative() && !simRoot.empty())
            p = simRoot / p;
        space_.setText(offs::AircraftPath, offs::PathWidth, p.string());
        space_.setValue(offs::AircraftCounter, 2, space_.value(offs::AircraftCounter, 2) + 1);
        log_.line("Aircraft loaded: running normally now ...");
        // For "…\C172\aircraft.cfg" this logs "C172".
        log_.line("Aircraft=\"" + p.parent_path().filename().string() + "\"");
    }
    log_.line("-------------------- Starting everything now ----------------------");
    started_ = true;
    // Goes through the same path as a client's "Lua mervo", so startFramework sets running_.
    luaControl("Lua mervo");
    return true;
}

void FrameworkPeer::startFramework() {
    running_ = true;
    frameworkLog("*** STARTING MERVO ***");
    frameworkLog("[S] Ready to go, Captain!");
}

void FrameworkPeer::luaControl(const std::string& text) {
    // "Lua name", "LuaKill name" (a ':' may stand for the space), as the stand-in takes them.
    std::string t = text;
    // "Lua:mervo" parses like "Lua mervo"; text without a space gives an empty name, and a name of
    // only spaces trims to empty.
    std::replace(t.begin(), t.end(), ':', ' ');
    const size_t space = t.find(' ');
    const std::string control = t.substr(0, space);
    std::string name = space == std::string::npos ? "" : t.substr(space + 1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    // The name is compared case-insensitively, so "MERVO" also starts the framework.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string script = (folder_ / (name + ".lua")).string();
    if (control == "Lua") {
        log_.line("LUA.0: beginning \"" + script + "\"");
        if (lower == "mervo")
            startFramework();
    } else if (control == "LuaKill") {
        // A kill while not running logs nothing, so a repeated kill is silent.
        if (lower == "mervo" && running_) {
            running_ = false;
            log_.line("LUA.0: ended \"" + script + "\"");
        }
    } else if (!control.empty()) {
        log_.line("Lua control not handled: " + text);
    }
}

void FrameworkPeer::onWrite(const mervo::IpcWrite& w) {
    if (!started_)
        return;
    if (touches(w, offs::LuaControl)) {
        // The text is copied now, so the posted work sees it as written, not as later overwritten.
        const std::string text = space_.text(offs::LuaControl, 60);
        if (!text.empty())
            post_([this, text] { luaControl(text); });
    }
    if (touches(w, offs::MessageSeconds)) {
        const auto seconds = static_cast<int16_t>(space_.value(offs::MessageSeconds, 2));
        log_.line("Screen message (" + std::to_string(seconds) + " s): \"" +
                  space_.text(offs::MessageText, offs::MessageWidth) + "\"");
    }
    // The flag is cleared only inside the posted work; if the framework is not running it stays 1.
    if (touches(w, offs::Reload) && space_.value(offs::Reload, 1) == 1)
        post_([this] {
            if (!running_)
                return;
            space_.setValue(offs::Reload, 1, 0);
            frameworkLog("[S] Configuration reloaded");
        });
    if (touches(w, offs::MailboxFlag) && space_.value(offs::MailboxFlag, 1) == 1) {
        const std::string text = space_.text(offs::Mailbox, offs::MailboxWidth);
        post_([this, text] {
            if (!running_)
                return;
            space_.setValue(offs::MailboxFlag, 1, 0);
            // Every command that arrives is traced, so a journey can see what MERVO sent.
            frameworkLog("[S] Command: " + text);
        });
    }
}

} // namespace standin
