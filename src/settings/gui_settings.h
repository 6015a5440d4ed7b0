// The GUI's own settings in "mervo-gui.ini", one typed accessor per key. Each call reads or
// writes the file at once; nothing is kept here.
#pragma once

#include "settings/ini_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace mervo {

namespace guikey {
// Section names passed to the store as they stand.
inline constexpr std::string_view General = "General";
inline constexpr std::string_view Logging = "Logging";
inline constexpr std::string_view Windows = "Windows";
inline constexpr std::string_view Tracer = "Tracer";
inline constexpr std::string_view EditorFiles = "EditorFiles";
} // namespace guikey

// Holds only a reference to an IniStore, so copies share one store, and the store must outlive
// them. Each getter asks the store again, and its default applies both when the key is missing and
// when readBool or readInt cannot parse the value.
class GuiSettings {
public:
    explicit GuiSettings(IniStore& ini) : ini_(ini) {}
    IniStore& store() { return ini_; }

    // General
    bool displaySplash() const { return b(guikey::General, "DisplaySplash", true); }
    // Setters return the store's write result; writeBool stores booleans as "1" or "0".
    bool setDisplaySplash(bool v) { return w(guikey::General, "DisplaySplash", v); }
    bool startMinimised() const { return b(guikey::General, "StartMin", false); }
    bool setStartMinimised(bool v) { return w(guikey::General, "StartMin", v); }
    bool minimiseToTray() const { return b(guikey::General, "MinToTray", false); }
    bool setMinimiseToTray(bool v) { return w(guikey::General, "MinToTray", v); }
    // The activation shortcut's integer code; none when the key is missing.
    std::optional<long> hotKey() const;
    // The code is written as a decimal integer; hotKey() reads it back only when the key exists.
    bool setHotKey(long code) { return ini_.writeInt(guikey::General, "HotKey", code); }
    bool dynamicHid() const { return b(guikey::General, "DynamicHID", true); }
    bool setDynamicHid(bool v) { return w(guikey::General, "DynamicHID", v); }
    bool saitekEnabled() const { return b(guikey::General, "SaitekEnabled", false); }
    bool setSaitekEnabled(bool v) { return w(guikey::General, "SaitekEnabled", v); }
    bool baro() const { return b(guikey::General, "Baro", false); }
    bool setBaro(bool v) { return w(guikey::General, "Baro", v); }
    bool displayVas() const { return b(guikey::General, "DisplayVAS", false); }
    bool setDisplayVas(bool v) { return w(guikey::General, "DisplayVAS", v); }
    bool associateLua() const { return b(guikey::General, "AssociateLua", true); }
    bool setAssociateLua(bool v) { return w(guikey::General, "AssociateLua", v); }
    bool developer() const { return b(guikey::General, "Developer", false); }
    bool setDeveloper(bool v) { return w(guikey::General, "Developer", v); }

    // Logging. The defaults of GUI and LUA differ between the places that read them.
    long logLevel() const { return ini_.readInt(guikey::Logging, "MervoLogLevel", -1); }
    bool setLogLevel(long v) { return ini_.writeInt(guikey::Logging, "MervoLogLevel", v); }
    // The caller supplies the default, so two callers may disagree about a missing key.
    bool logGui(bool def) const { return b(guikey::Logging, "GUI", def); }
    bool setLogGui(bool v) { return w(guikey::Logging, "GUI", v); }
    bool logLua(bool def) const { return b(guikey::Logging, "LUA", def); }
    bool setLogLua(bool v) { return w(guikey::Logging, "LUA", v); }
    bool ipcWrites() const { return b(guikey::Logging, "IPCwrites", false); }
    bool setIpcWrites(bool v) { return w(guikey::Logging, "IPCwrites", v); }
    bool ipcControls() const { return b(guikey::Logging, "IPCcontrols", false); }
    bool setIpcControls(bool v) { return w(guikey::Logging, "IPCcontrols", v); }
    bool ipcVri() const { return b(guikey::Logging, "IPCvri", false); }
    bool setIpcVri(bool v) { return w(guikey::Logging, "IPCvri", v); }
    bool fullControl() const { return b(guikey::Logging, "FullControl", false); }
    bool setFullControl(bool v) { return w(guikey::Logging, "FullControl", v); }

    // Windows: main window
    long mainTop() const { return i(guikey::Windows, "MainTop", 200); }
    long mainLeft() const { return i(guikey::Windows, "MainLeft", 200); }
    bool setMainPosition(long top, long left);

    // Windows: Console
    long consoleTop() const { return i(guikey::Windows, "ConsoleTop", 0); }
    long consoleLeft() const { return i(guikey::Windows, "ConsoleLeft", 0); }
    long consoleWidth() const { return i(guikey::Windows, "ConsoleWidth", 675); }
    // The default height is larger than any screen, so the window presumably limits it; nothing
    // here clamps it.
    long consoleHeight() const { return i(guikey::Windows, "ConsoleHeight", 5000); }
    bool setConsoleGeometry(long top, long left, long width, long height);
    // Stored as an integer, and any non-zero value reads true. "2" reads true, while "yes" fails
    // readInt, falls back to 0 and reads false.
    bool consoleOpen() const { return i(guikey::Windows, "ConsoleOpen", 0) != 0; }
    bool setConsoleOpen(bool v) { return wi(guikey::Windows, "ConsoleOpen", v); }
    bool consoleWatches() const { return i(guikey::Windows, "ConsoleWatches", 0) != 0; }
    bool setConsoleWatches(bool v) { return wi(guikey::Windows, "ConsoleWatches", v); }
    bool consolePanel() const { return i(guikey::Windows, "ConsolePanel", 0) != 0; }
    bool setConsolePanel(bool v) { return wi(guikey::Windows, "ConsolePanel", v); }

    // Windows: editor (a size of 0 means "use the window's minimum")
    long editorTop() const { return i(guikey::Windows, "EditorTop", 100); }
    long editorLeft() const { return i(guikey::Windows, "EditorLeft", 100); }
    // Width and height default to 0.
    long editorWidth() const { return i(guikey::Windows, "EditorWidth", 0); }
    long editorHeight() const { return i(guikey::Windows, "EditorHeight", 0); }
    bool setEditorGeometry(long top, long left, long width, long height);
    bool setEditorOpen(bool v) { return wi(guikey::Windows, "EditorOpen", v); }

    // Tracer: the saved LVar watch list of a module ("1"/"0" per list entry).
    std::string tracerWatchList(std::string_view module) const;
    bool setTracerWatchList(std::string_view module, std::string_view flags);

    // 2D panel positions, one section per aircraft module.
    struct PanelRect {
        long left = 0, top = 0, right = 0, bottom = 0;
    };
    PanelRect panelPosition(std::string_view module, std::string_view panelTitle) const;
    bool setPanelPosition(std::string_view module, std::string_view panelTitle, const PanelRect& r);

private:
    // Thin forwarders that keep the one-line accessors short.
    bool b(std::string_view s, std::string_view k, bool def) const {
        return ini_.readBool(s, k, def);
    }
    long i(std::string_view s, std::string_view k, long def) const {
        return ini_.readInt(s, k, def);
    }
    bool w(std::string_view s, std::string_view k, bool v) { return ini_.writeBool(s, k, v); }
    // The bool converts to a long 1 or 0 and is written as an integer, so it reads back through
    // i() != 0.
    bool wi(std::string_view s, std::string_view k, bool v) { return ini_.writeInt(s, k, v); }
    // A reference member: the class cannot be copy-assigned, and the store must live longer than
    // this object.
    IniStore& ini_;
};

// The settings of the running program (over the global state's GUI store).
GuiSettings guiSettings();

} // namespace mervo
