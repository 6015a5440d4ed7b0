#include "platform/win/hot_keys_win.h"

#include <windows.h>

namespace mervo {
namespace {

class WindowsHotKeys final : public HotKeyBackend {
public:
    explicit WindowsHotKeys(HWND window) : window_(window) {}

    uint32_t registerKey(const HotKeyDef& key) override {
        const ATOM atom = GlobalAddAtomA(key.atomName);
        if (!atom)
            return 0;
        if (!RegisterHotKey(window_, atom, MOD_SHIFT | MOD_CONTROL | MOD_ALT,
                            VK_F1 + key.functionKey - 1)) {
            GlobalDeleteAtom(atom);
            return 0;
        }
        return atom;
    }

    void unregisterKey(uint32_t id) override {
        UnregisterHotKey(window_, static_cast<int>(id));
        GlobalDeleteAtom(static_cast<ATOM>(id));
    }

private:
    HWND window_;
};

} // namespace

std::unique_ptr<HotKeyBackend> makeWindowsHotKeys(uintptr_t window) {
    return std::make_unique<WindowsHotKeys>(reinterpret_cast<HWND>(window));
}

} // namespace mervo
