#include "framework.h"

#include "standin.h"

namespace standin {

Framework::Framework(Standin& standin) : s_(standin) {}
Framework::~Framework() = default;

void Framework::log(const std::string& text) {
    s_.log().line("LUA.0: MERVO:: " + text);
}

void Framework::start() {
    running_ = true;
    log("*** STARTING MERVO ***");
    log("[S] Ready to go, Captain!");
}

void Framework::stop() {
    running_ = false;
}

void Framework::onWrite(const mervo::IpcWrite& w) {
    if (!running_)
        return;
    auto touches = [&](uint32_t o) { return w.offset <= o && o < uint64_t(w.offset) + w.size; };
    auto& space = s_.offsets();
    if (touches(offs::Reload) && space.value(offs::Reload, 1) == 1) {
        space.setValue(offs::Reload, 1, 0);
        log("[S] Configuration reloaded");
    }
    if (touches(offs::MailboxFlag) && space.value(offs::MailboxFlag, 1) == 1) {
        const std::string text = space.text(offs::Mailbox, offs::MailboxWidth);
        space.setValue(offs::MailboxFlag, 1, 0);
        runCommand(text);
    }
}

void Framework::tick() {}

void Framework::runCommand(const std::string& text) {
    log("[L] Command: " + text);
}

} // namespace standin
