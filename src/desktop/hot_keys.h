// The six system-wide hot keys (Shift+Ctrl+Alt with F10, F11, F12, F1, F2, F3): their atoms,
// warning texts and dispatch. The platform registers them (HotKeyBackend); the program gives
// the actions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace mervo {

enum class HotKeyAction { LvarToggle, OffsetSet, Control, SavePanels, SimTitle, PanelTitles };

struct HotKeyDef {
    int functionKey; // 1 to 12: F1 to F12
    const char* atomName;
    HotKeyAction action;
};

// In the order of registration.
inline constexpr std::array<HotKeyDef, 6> kHotKeys{{
    {10, "HotKeyLVars", HotKeyAction::LvarToggle},
    {11, "HotKeyOffsets", HotKeyAction::OffsetSet},
    {12, "HotKeyControls", HotKeyAction::Control},
    {1, "HotKeyFSX2D", HotKeyAction::SavePanels},
    {2, "HotKeyFSXtitle", HotKeyAction::SimTitle},
    {3, "HotKeyFSX2Dtitle", HotKeyAction::PanelTitles},
}};

// "Unable to assign Ctrl+Alt+Shift+F10 as hotkey."
std::string hotKeyWarning(int functionKey);

// Global key registration of the platform. An identifier is what the platform's hot-key
// message will carry (on Windows the global atom of the key's name).
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    // Registers Shift+Ctrl+Alt+F<n>; 0 when it cannot (another program holds the key).
    virtual uint32_t registerKey(const HotKeyDef& key) = 0;
    virtual void unregisterKey(uint32_t id) = 0;
};

class HotKeys {
public:
    using Actions = std::function<void(HotKeyAction)>;
    HotKeys(HotKeyBackend& backend, Actions actions)
        : backend_(backend), actions_(std::move(actions)) {}
    ~HotKeys() { unregisterAll(); }

    // Registers all six; each one that fails is handed to `warn` with its warning text, and
    // the others are still registered.
    void registerAll(const std::function<void(const std::string&)>& warn);
    void unregisterAll();
    // The platform's hot-key message; unknown identifiers are ignored.
    void dispatch(uint32_t id);

private:
    HotKeyBackend& backend_;
    Actions actions_;
    std::array<uint32_t, kHotKeys.size()> ids_{};
};

} // namespace mervo
