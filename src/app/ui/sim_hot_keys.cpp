/*
 * Wires the global hot keys to their actions. registerKeys builds the platform key backend and a
 * HotKeys dispatcher over it once, then registers all keys, reporting each failed key in the log
 * and in a warning box. Pressed ids go through keys_ to run, which sends tracer actions to the
 * tracer page and panel actions to PanelTools for the current module. The destructor unregisters
 * the keys.
 */
#include "app/ui/sim_hot_keys.h"

#include "console/ui/tracer_page.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "settings/ini_store.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "util/dialogs.h"

#ifdef _WIN32
#include "platform/win/hot_keys_win.h"
#else
#include "platform/x11_hot_keys.h"
#endif

namespace mervo {

namespace {
// The positions go to the GUI settings file; before it exists (tests) to a store of nothing.
IniStore& positionStore() {
    // A static store with an empty path lives for the whole program and is used whenever guiIni
    // returns null.
    static IniStore none{std::filesystem::path()};
    IniStore* gui = guiIni();
    return gui ? *gui : none;
}
} // namespace

SimHotKeys::SimHotKeys(TracerPage* tracer, QObject* parent)
    : QObject(parent), tracer_(tracer), windows_(makePlatformSimWindows()) {
    // PanelTools keeps references to *windows_ and the store; windows_ is declared before panels_,
    // so it is built first and destroyed after.
    panels_ = std::make_unique<PanelTools>(
        *windows_, positionStore(),
        [](std::string_view text, int16_t seconds) { ShowSimMessage(text, seconds); });
}

SimHotKeys::~SimHotKeys() {
    unregisterKeys();
}

void SimHotKeys::registerKeys() {
    if (!backend_) {
        // The backend exists before keys_ does, so a press arriving in between finds keys_ null
        // and is dropped.
        auto pressed = [this](uint32_t id) {
            if (keys_)
                keys_->dispatch(id);
        };
#ifdef _WIN32
        backend_ = std::make_unique<WindowsHotKeys>(pressed);
#else
        backend_ = X11HotKeys::create(pressed);
#endif
        // Only the X11 path can fail here; backend_ stays null, so a later registerKeys tries to
        // build it again.
        if (!backend_) {
            _log("Global hot keys need an X11 session; Ctrl+Alt+Shift+F1 to F12 are not assigned",
                 1, 1);
            return;
        }
        keys_ = std::make_unique<HotKeys>(*backend_, [this](HotKeyAction a) { run(a); });
    }
    // Later calls reuse the existing backend and dispatcher and only register the keys again.
    keys_->registerAll([](const std::string& warning) {
        _log(warning, 1, 1);
        dialogs().message(DialogKind::Warning, "MERVO", warning, ButtonOk);
    });
}

void SimHotKeys::unregisterKeys() {
    if (keys_)
        keys_->unregisterAll();
}

void SimHotKeys::mainTick(bool connected, bool consoleWanted) {
    if (consoleWanted)
        panels_->restorePositions(currentModule().moduleName);
    if (connected)
        panels_->prune();
}

void SimHotKeys::run(HotKeyAction action) {
    try {
        switch (action) {
        case HotKeyAction::LvarToggle:
            // Without a tracer page, the three tracer actions do nothing.
            if (tracer_)
                tracer_->hotKeyLvarToggle();
            break;
        case HotKeyAction::OffsetSet:
            if (tracer_)
                tracer_->hotKeyOffsetSet();
            break;
        case HotKeyAction::Control:
            if (tracer_)
                tracer_->hotKeyControl();
            break;
        case HotKeyAction::SavePanels:
            panels_->savePositions(currentModule().moduleName);
            break;
        case HotKeyAction::SimTitle:
            panels_->switchSimFrame();
            break;
        case HotKeyAction::PanelTitles:
            panels_->switchPanelTitles(currentModule().moduleName);
            break;
        }
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("HotKey - ") + e.what());
    }
}

} // namespace mervo
