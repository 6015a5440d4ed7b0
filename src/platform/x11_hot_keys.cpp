/*
 * Grabs Shift+Ctrl+Alt+F<n> on the X11 root window and reports presses through Qt's native event
 * filter. registerKey maps the function key to a key code, takes the X atom of the key's name as
 * the identifier, and grabs the code under all four Caps Lock and Num Lock combinations. keycodes_
 * maps identifier to key code for the filter, unregisterKey and the destructor. A refused grab
 * comes back as an asynchronous error, so registerKey syncs around the grabs while a temporary
 * handler sets a file-level flag.
 */
#ifndef _WIN32

#include "platform/x11_hot_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace mervo {
namespace {

constexpr unsigned kModifiers = ShiftMask | ControlMask | Mod1Mask;
// The same keys with Caps Lock and Num Lock on, which X counts as modifiers.
constexpr unsigned kIgnored[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// A grab that another client holds fails asynchronously with BadAccess.
bool g_grabFailed = false;
// Only BadAccess is recorded; any other error during the grab is ignored.
int grabError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess)
        g_grabFailed = true;
    return 0;
}

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

} // namespace

std::unique_ptr<X11HotKeys> X11HotKeys::create(std::function<void(uint32_t)> pressed) {
    // qGuiApp is null without a GUI application, and the X11 interface is null on other platforms;
    // both cases give nullptr.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    return std::unique_ptr<X11HotKeys>(new X11HotKeys(x11->display(), std::move(pressed)));
}

X11HotKeys::X11HotKeys(void* display, std::function<void(uint32_t)> pressed)
    : display_(display), root_(DefaultRootWindow(dpy(display))), pressed_(std::move(pressed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    for (const auto& [id, keycode] : keycodes_)
        grab(keycode, false);
    // Xlib buffers requests, so the flush sends the ungrabs to the server before the filter is
    // removed.
    XFlush(dpy(display_));
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11HotKeys::grab(unsigned keycode, bool on) {
    for (unsigned ignored : kIgnored) {
        if (on)
            XGrabKey(dpy(display_), static_cast<int>(keycode), kModifiers | ignored, root_, False,
                     GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(dpy(display_), static_cast<int>(keycode), kModifiers | ignored, root_);
    }
}

uint32_t X11HotKeys::registerKey(const HotKeyDef& key) {
    Display* d = dpy(display_);
    const unsigned keycode = XKeysymToKeycode(d, static_cast<KeySym>(XK_F1 + key.functionKey - 1));
    if (keycode == 0)
        return 0;
    const auto id = static_cast<uint32_t>(XInternAtom(d, key.atomName, False));
    // The first sync lets errors from earlier requests arrive before the flag is reset and the
    // handler swapped, so they are not taken for this grab. The second sync waits until the server
    // has answered all four grabs.
    XSync(d, False);
    g_grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(grabError);
    grab(keycode, true);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (g_grabFailed || id == 0) {
        grab(keycode, false); // the combinations that did succeed
        XFlush(d);
        return 0;
    }
    keycodes_[id] = keycode;
    return id;
}

void X11HotKeys::unregisterKey(uint32_t id) {
    auto it = keycodes_.find(id);
    if (it == keycodes_.end())
        return;
    grab(it->second, false);
    XFlush(dpy(display_));
    keycodes_.erase(it);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The mask drops the bit that marks events sent by another client.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Extra state bits such as Lock or Mod2 are allowed, matching the extra grabs.
    if ((press->state & kModifiers) != kModifiers || press->event != root_)
        return false;
    for (const auto& [id, keycode] : keycodes_)
        if (keycode == press->detail) {
            if (pressed_)
                pressed_(id);
            return true;
        }
    return false;
}

} // namespace mervo

#endif
