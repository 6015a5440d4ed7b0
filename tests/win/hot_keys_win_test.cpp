// The six hot keys registered with the system under Wine: their atoms are the identifiers, a
// key another program holds gives its warning, and unregistering frees every key again.
#include "platform/win/hot_keys_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mervo {
namespace {

HWND makeWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MervoHotKeyTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

TEST(WinHotKeys, RegistersTheSixKeysUnderTheirAtomsAndWarnsForAKeyHeldElsewhere) {
    HWND window = makeWindow();
    HWND other = makeWindow();
    ASSERT_TRUE(window && other);
    // Another program holds Shift+Ctrl+Alt+F11.
    ASSERT_TRUE(RegisterHotKey(other, 0x7000, MOD_SHIFT | MOD_CONTROL | MOD_ALT, VK_F11));

    std::vector<HotKeyAction> pressed;
    auto backend = makeWindowsHotKeys(reinterpret_cast<uintptr_t>(window));
    std::vector<std::string> warnings;
    {
        HotKeys keys(*backend, [&](HotKeyAction a) { pressed.push_back(a); });
        keys.registerAll([&](const std::string& w) { warnings.push_back(w); });
        EXPECT_EQ(warnings,
                  std::vector<std::string>{"Unable to assign Ctrl+Alt+Shift+F11 as hotkey."});

        // The identifier of a key is its atom: WM_HOTKEY for "HotKeyFSX2Dtitle" means F3.
        const ATOM f3 = GlobalFindAtomA("HotKeyFSX2Dtitle");
        ASSERT_NE(f3, 0);
        keys.dispatch(f3);
        keys.dispatch(0xBEEF); // unknown: ignored
        EXPECT_EQ(pressed, std::vector<HotKeyAction>{HotKeyAction::PanelTitles});

        // The keys are taken while registered.
        EXPECT_FALSE(RegisterHotKey(other, 0x7001, MOD_SHIFT | MOD_CONTROL | MOD_ALT, VK_F10));
    }
    // Unregistered at the end: free for others again, and the atoms are gone.
    EXPECT_TRUE(RegisterHotKey(other, 0x7001, MOD_SHIFT | MOD_CONTROL | MOD_ALT, VK_F10));
    EXPECT_EQ(GlobalFindAtomA("HotKeyFSX2Dtitle"), 0);
    UnregisterHotKey(other, 0x7000);
    UnregisterHotKey(other, 0x7001);
    DestroyWindow(window);
    DestroyWindow(other);
}

} // namespace
} // namespace mervo
