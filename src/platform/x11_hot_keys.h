// The hot keys on Linux when the session is X11: Shift+Ctrl+Alt+F<n> grabbed on the root
// window, whatever window has the focus, so that they work while the simulator's stand-in or
// any other program is in front. The identifier of a key is the X atom of its name.
#pragma once

#ifndef _WIN32

#include "desktop/hot_keys.h"

#include <QAbstractNativeEventFilter>

#include <functional>
#include <map>
#include <memory>

namespace mervo {

class X11HotKeys final : public HotKeyBackend, public QAbstractNativeEventFilter {
public:
    // nullptr unless the application runs on X11.
    static std::unique_ptr<X11HotKeys> create(std::function<void(uint32_t)> pressed);
    ~X11HotKeys() override;

    uint32_t registerKey(const HotKeyDef& key) override;
    void unregisterKey(uint32_t id) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11HotKeys(void* display, std::function<void(uint32_t)> pressed);
    void grab(unsigned keycode, bool on);

    void* display_;
    unsigned long root_;
    std::function<void(uint32_t)> pressed_;
    std::map<uint32_t, unsigned> keycodes_; // identifier -> key code
};

} // namespace mervo

#endif
