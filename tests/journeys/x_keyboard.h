// Key presses on the X server, as another program's keyboard input: what the global hot keys
// answer to.
#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <dlfcn.h>

namespace mervo::journey {

// Key presses through the XTEST extension, which, unlike a sent event, go through the
// server's grabs as a real keyboard's do. Debian ships libXtst without headers here.
class XKeyboard {
public:
    XKeyboard() {
        display_ = XOpenDisplay(nullptr);
        lib_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (lib_) {
            fake_ = reinterpret_cast<FakeKey>(dlsym(lib_, "XTestFakeKeyEvent"));
            motion_ = reinterpret_cast<FakeMotion>(dlsym(lib_, "XTestFakeMotionEvent"));
        }
    }
    ~XKeyboard() {
        if (display_)
            XCloseDisplay(display_);
        if (lib_)
            dlclose(lib_);
    }
    bool ready() const { return display_ && fake_; }

    // The pointer to a point of the screen: without a window manager the keyboard goes to the
    // window under it.
    void pointAt(int x, int y) {
        if (motion_)
            motion_(display_, -1, x, y, 0);
        XSync(display_, False);
    }

    // Shift+Ctrl+Alt+<key>, pressed and released.
    void pressWithShiftCtrlAlt(KeySym key) {
        const KeySym chord[] = {XK_Shift_L, XK_Control_L, XK_Alt_L, key};
        for (KeySym k : chord)
            fake_(display_, XKeysymToKeycode(display_, k), True, 0);
        for (int i = 3; i >= 0; --i)
            fake_(display_, XKeysymToKeycode(display_, chord[i]), False, 0);
        XSync(display_, False);
    }

private:
    using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    Display* display_ = nullptr;
    void* lib_ = nullptr;
    FakeKey fake_ = nullptr;
    FakeMotion motion_ = nullptr;
};

} // namespace mervo::journey
