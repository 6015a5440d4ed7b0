/*
 * Registers Shift+Ctrl+Alt+F<n> hot keys with Windows and reports when they are pressed.
 * registerKey takes a global atom for the key's name and uses it both as the RegisterHotKey
 * identifier and as its return value; unregisterKey releases both. Every method shares the set of
 * registered identifiers: only identifiers in it are unregistered or passed to the pressed
 * callback, and the destructor empties it.
 */
#include "platform/win/hot_keys_win.h"

#include <QCoreApplication>

#include <windows.h>

namespace mervo {

WindowsHotKeys::WindowsHotKeys(std::function<void(uint32_t)> pressed, uintptr_t window)
    : window_(window), pressed_(std::move(pressed)) {
    // Without an application there is no event loop to filter. filtering_ records the install, so
    // the destructor removes only a filter it added.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
}

WindowsHotKeys::~WindowsHotKeys() {
    // Iterates over a copy, because unregisterKey erases from ids_.
    for (uint32_t id : std::set<uint32_t>(ids_))
        unregisterKey(id);
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

uint32_t WindowsHotKeys::registerKey(const HotKeyDef& key) {
    const ATOM atom = GlobalAddAtomA(key.atomName);
    if (!atom)
        return 0;
    // The virtual-key codes of the function keys are consecutive, so functionKey 3 gives VK_F1 +
    // 2, which is F3.
    if (!RegisterHotKey(reinterpret_cast<HWND>(window_), atom, MOD_SHIFT | MOD_CONTROL | MOD_ALT,
                        VK_F1 + key.functionKey - 1)) {
        // Releases the atom reference just taken, so a failed registration returns 0 and keeps
        // nothing.
        GlobalDeleteAtom(atom);
        return 0;
    }
    ids_.insert(atom);
    return atom;
}

void WindowsHotKeys::unregisterKey(uint32_t id) {
    if (!ids_.erase(id))
        return;
    UnregisterHotKey(reinterpret_cast<HWND>(window_), static_cast<int>(id));
    GlobalDeleteAtom(static_cast<ATOM>(id));
}

// Keys registered for the thread arrive as thread messages, which only the event dispatcher
// sees; those of a window also pass its window procedure.
bool WindowsHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_HOTKEY || msg->hwnd != reinterpret_cast<HWND>(window_))
        return false;
    const auto id = static_cast<uint32_t>(msg->wParam);
    if (!ids_.count(id))
        return false;
    if (pressed_)
        pressed_(id);
    return true;
}

std::unique_ptr<HotKeyBackend> makeWindowsHotKeys(uintptr_t window) {
    return std::make_unique<WindowsHotKeys>(nullptr, window);
}

} // namespace mervo
