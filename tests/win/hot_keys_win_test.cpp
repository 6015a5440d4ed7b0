// The six hot keys registered with the system under Wine: their atoms are the identifiers, a
// key another program holds gives its warning, unregistering frees every key again, and a
// press reaches the program through Qt's event dispatcher.
#include "platform/win/hot_keys_win.h"

#include <QCoreApplication>

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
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

// Keys registered for the GUI thread: WM_HOTKEY is a thread message that Qt's event
// dispatcher hands to the native event filter, both for a key pressed on the keyboard and for
// one posted as the system posts it.
TEST(WinHotKeys, APressOfARegisteredKeyRunsItsActionThroughTheEventLoop) {
    int argc = 1;
    char name[] = "mervo_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<HotKeyAction> pressed;
    std::unique_ptr<HotKeys> keys;
    WindowsHotKeys backend([&](uint32_t id) { keys->dispatch(id); });
    keys = std::make_unique<HotKeys>(backend, [&](HotKeyAction a) { pressed.push_back(a); });
    std::vector<std::string> warnings;
    keys->registerAll([&](const std::string& w) { warnings.push_back(w); });
    ASSERT_TRUE(warnings.empty());

    // Shift+Ctrl+Alt+F3 on the keyboard.
    std::vector<INPUT> in;
    for (WORD vk : {WORD(VK_SHIFT), WORD(VK_CONTROL), WORD(VK_MENU), WORD(VK_F3)}) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        in.push_back(i);
    }
    for (WORD vk : {WORD(VK_F3), WORD(VK_MENU), WORD(VK_CONTROL), WORD(VK_SHIFT)}) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
    // As the system posts it, for F10; a message for a key not ours is left alone.
    PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, GlobalFindAtomA("HotKeyLVars"), 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, 0x7ABC, 0);
    for (int i = 0; i < 50 && pressed.size() < 2; ++i) {
        QCoreApplication::processEvents();
        Sleep(10);
    }
    EXPECT_EQ(pressed,
              (std::vector<HotKeyAction>{HotKeyAction::PanelTitles, HotKeyAction::LvarToggle}));
    keys.reset();
}

} // namespace
} // namespace mervo
