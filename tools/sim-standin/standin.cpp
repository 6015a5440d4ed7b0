/*
 * Ties together the log, the offset space, the IPC server, the event loop and the framework. start
 * opens the log, the IPC endpoint and a control socket, fills in the simulator folder and aircraft
 * offsets, schedules the framework's tick, and starts the framework through the same "Lua mervo"
 * control a client would send. It then runs the registered start hooks. Every offset write,
 * whether from a client through the write hook or from writeOffset, passes through onWrite.
 * onWrite logs the write, reacts to the Lua control and screen-message offsets, and passes it to
 * the framework and then to each listener.
 */
#include "standin.h"

#include "control.h"
#include "control_names.h"
#include "framework.h"
#include "link/fpc_user.h"
#include "link/ipc_endpoint.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace standin {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so registrars in other files can add hooks during
// static initialization whatever order the files are initialized in.
std::vector<std::function<void(Standin&)>>& startHooks() {
    static std::vector<std::function<void(Standin&)>> hooks;
    return hooks;
}

} // namespace

void registerStartHook(std::function<void(Standin&)> hook) {
    startHooks().push_back(std::move(hook));
}

Standin::Standin(StandinOptions options)
    : options_(std::move(options)), ipc_(loop_, space_, options_.ipc) {
    // Created in the body, once the members are built, since Framework keeps a reference to this
    // Standin.
    framework_ = std::make_unique<Framework>(*this);
}

Standin::~Standin() = default;

fs::path Standin::endpointDir() const {
    return options_.endpointDir.empty() ? mervo::ipcEndpointDir() : options_.endpointDir;
}

bool Standin::start(std::string* error) {
    const uint32_t version = options_.ipc.identity.fsuipcVersion;
    // The log is opened first so the session header comes before every other line; on failure open
    // has already filled in error.
    if (!log_.open(options_.folder / fsuipcLogName(version), error))
        return false;
    log_.sessionHeader(version, options_.folder);

    const fs::path dir = endpointDir();
    if (!mervo::ensurePrivateDir(dir, error))
        return false;
    // The hook is set before ipc_.start, so every client write goes through onWrite.
    ipc_.setWriteHook([this](const mervo::IpcWrite& w) { onWrite(w); });
    if (!ipc_.start(dir, error))
        return false;
    // Control requests arrive as text on "standin-control" in the endpoint folder, and the reply
    // is the output of runControlRequest.
    if (!loop_.listen(
            dir / "standin-control", 64 * 1024,
            [this](mervo::LocalRequest& r, std::vector<uint8_t>& reply) {
                reply = runControlRequest(
                    *this,
                    std::string(reinterpret_cast<const char*>(r.data.data()), r.data.size()));
                return true;
            },
            error))
        return false;

    log_.systemTime();
    std::string simFolder = options_.simRoot.string();
    // A separator is added unless one is already there, so "/sim" becomes "/sim/"; an empty root
    // stays empty.
    if (!simFolder.empty() && simFolder.back() != fs::path::preferred_separator)
        simFolder += fs::path::preferred_separator;
    space_.setText(offs::SimFolder, offs::PathWidth, simFolder);
    log_.line("FS UNC path = \"" + simFolder + "\"");

    const std::string aircraft =
        options_.aircraft.empty() ? findFirstAircraft() : options_.aircraft;
    if (!aircraft.empty())
        loadAircraft(aircraft);
    log_.line("-------------------- Starting everything now ----------------------");
    loop_.addTimer(100, [this] { framework_->tick(); });
    if (options_.framework)
        luaControl("Lua mervo");
    // Only a restart fails, never the first start.
    failNextStart_ = options_.restartFails;
    // Hooks run last, so the offsets they set replace anything written above, and they find the
    // framework already started.
    for (auto& hook : startHooks())
        hook(*this);
    return true;
}

std::string Standin::findFirstAircraft() const {
    if (options_.simRoot.empty())
        return {};
    std::error_code ec;
    const fs::path planes = options_.simRoot / "SimObjects" / "Airplanes";
    std::vector<fs::path> found;
    // Any iteration error, such as a missing Airplanes folder, ends the scan and keeps whatever
    // was found up to that point.
    for (fs::recursive_directory_iterator it(planes, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) &&
            (it->path().extension() == ".air" || it->path().filename() == "aircraft.cfg"))
            found.push_back(it->path());
    }
    if (found.empty())
        return {};
    // Sorting makes the choice independent of directory order. Given a/aircraft.cfg, a/a.air and
    // b/b.air, the result is a/a.air; with no .air file, the first aircraft.cfg in sorted order is
    // used.
    std::sort(found.begin(), found.end());
    // The .air file of a folder wins over its aircraft.cfg, as the simulator names the model.
    for (const fs::path& p : found)
        if (p.extension() == ".air")
            return p.string();
    return found.front().string();
}

void Standin::loadAircraft(const std::string& path) {
    fs::path p(path);
    if (p.is_relative() && !options_.simRoot.empty())
        p = options_.simRoot / p;
    space_.setText(offs::AircraftPath, offs::PathWidth, p.string());
    // Each load raises the 2-byte aircraft counter by one.
    space_.setValue(offs::AircraftCounter, 2, space_.value(offs::AircraftCounter, 2) + 1);
    log_.line("Aircraft loaded: running normally now ...");
    // The logged name is the containing folder: ".../Airplanes/Foo/Foo.air" logs "Foo".
    log_.line("Aircraft=\"" + p.parent_path().filename().string() + "\"");
}

void Standin::luaControl(const std::string& text) {
    // "Lua name", "LuaKill name" (a ':' may stand for the space).
    std::string t = text;
    // "Lua:MERVO" becomes "Lua MERVO", giving control "Lua", name "MERVO", lower "mervo" and
    // script "<folder>/MERVO.lua". Colons inside the name also become spaces.
    std::replace(t.begin(), t.end(), ':', ' ');
    const size_t space = t.find(' ');
    const std::string control = t.substr(0, space);
    std::string name = space == std::string::npos ? "" : t.substr(space + 1);
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const std::string script = (options_.folder / (name + ".lua")).string();
    if (control == "Lua") {
        // Only mervo starts the framework; for any other script, the beginning line is just
        // logged.
        if (lower != "mervo") {
            log_.line("LUA.0: beginning \"" + script + "\"");
            return;
        }
        // The failure is used up here, so the next "Lua mervo" succeeds.
        if (failNextStart_) {
            failNextStart_ = false;
            log_.line("*** LUA Error: cannot open : Invalid argument");
            return;
        }
        // A running framework is stopped first, so "Lua mervo" always restarts it from scratch.
        if (framework_->running())
            framework_->stop();
        log_.line("LUA.0: beginning \"" + script + "\"");
        framework_->start();
    } else if (control == "LuaKill") {
        // Killing a framework that is not running logs nothing.
        if (lower == "mervo" && framework_->running()) {
            framework_->stop();
            log_.line("LUA.0: ended \"" + script + "\"");
        }
    } else if (!control.empty()) {
        log_.line("Lua control not handled: " + text);
    }
}

void Standin::sendControl(int32_t control, int32_t param) {
    // Controls are only logged; with control logging off, this call does nothing.
    if (!logControls_)
        return;
    char buf[160];
    const std::string name = controlName(control);
    std::snprintf(buf, sizeof buf, "*** EVENT: Cntrl= %d (0x%08x), Param= %d (0x%08x) %s", control,
                  static_cast<uint32_t>(control), param, static_cast<uint32_t>(param),
                  name.empty() ? (" <" + std::to_string(control) + ">").c_str() : name.c_str());
    log_.line(buf);
}

void Standin::addWriteListener(std::function<void(const mervo::IpcWrite&)> listener) {
    listeners_.push_back(std::move(listener));
}

void Standin::writeOffset(uint32_t offset, uint32_t size, const void* bytes) {
    // Listeners hear only of writes the space accepts; such a write is reported with client pid 0.
    if (!space_.write(offset, size, bytes))
        return;
    onWrite(mervo::IpcWrite{offset, size, static_cast<const uint8_t*>(bytes), 0});
}

namespace {

bool touches(const mervo::IpcWrite& w, uint32_t offset) {
    // Widened to 64 bits so offset plus size cannot wrap. For example, 8 bytes written at 0x0D6C
    // cover 0x0D70, since 0x0D6C ≤ 0x0D70 < 0x0D74.
    return w.offset <= offset && offset < uint64_t(w.offset) + w.size;
}

} // namespace

void Standin::onWrite(const mervo::IpcWrite& w) {
    if (logIpcWrites_) {
        char buf[96];
        std::snprintf(buf, sizeof buf,
                      "WRITE0[%d]  %04X, %3u bytes:", static_cast<int>(w.clientPid), w.offset,
                      w.size);
        std::string line = buf;
        // Shows at most the first 16 bytes and adds " ..." when there are more.
        for (uint32_t i = 0; i < w.size && i < 16; ++i) {
            std::snprintf(buf, sizeof buf, " %02X", w.bytes[i]);
            line += buf;
        }
        if (w.size > 16)
            line += " ...";
        log_.line(line);
    }
    // FSUIPC acts when the control text arrives; its parameter (0x0D6C) is not used by the
    // Lua and LuaKill controls.
    if (touches(w, offs::LuaControl)) {
        const std::string text = space_.text(offs::LuaControl, 60);
        if (!text.empty())
            loop_.post([this, text] { luaControl(text); });
    }
    // The message text is read when the seconds are written, so text written to 0x3380 after that
    // is not in this line.
    if (touches(w, offs::MessageSeconds)) {
        const auto seconds = static_cast<int16_t>(space_.value(offs::MessageSeconds, 2));
        log_.line("Screen message (" + std::to_string(seconds) + " s): \"" +
                  space_.text(offs::MessageText, offs::MessageWidth) + "\"");
    }
    // The framework sees each write before the listeners, which are called in the order they were
    // added.
    framework_->onWrite(w);
    for (auto& l : listeners_)
        l(w);
}

} // namespace standin
