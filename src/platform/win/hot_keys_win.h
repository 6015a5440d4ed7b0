// The hot keys on Windows: a global atom per key's name as its identifier, registered with
// RegisterHotKey; WM_HOTKEY with that identifier reaches the program through Qt's native event
// filter, as the X11 key presses do on Linux.
#pragma once

#include "desktop/hot_keys.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace mervo {

class WindowsHotKeys final : public HotKeyBackend, public QAbstractNativeEventFilter {
public:
    // Keys registered for the GUI thread (window 0) or for one window; `pressed` hears each
    // WM_HOTKEY of a key registered here. The filter is installed while an application exists.
    explicit WindowsHotKeys(std::function<void(uint32_t)> pressed, uintptr_t window = 0);
    ~WindowsHotKeys() override;

    uint32_t registerKey(const HotKeyDef& key) override;
    void unregisterKey(uint32_t id) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    uintptr_t window_;
    std::function<void(uint32_t)> pressed_;
    std::set<uint32_t> ids_;
    bool filtering_ = false;
};

// Registration only (no dispatch), on the given window.
std::unique_ptr<HotKeyBackend> makeWindowsHotKeys(uintptr_t window);

} // namespace mervo
