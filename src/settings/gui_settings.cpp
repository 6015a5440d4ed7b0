/*
 * Implements the GuiSettings accessors that touch more than one key or need to know whether a key
 * exists, plus guiSettings(), which creates the shared GUI store on first use. Each multi-key
 * setter tries every write even after one has failed and reports true only when all of them
 * succeeded.
 */
#include "settings/gui_settings.h"

#include "settings/settings_stores.h"
#include "state/folders.h"
#include "util/text.h"

namespace mervo {

// The presence test comes first so that a missing key gives nullopt rather than readInt's default;
// a key that is present but not a whole number still reads as 0.
std::optional<long> GuiSettings::hotKey() const {
    if (!ini_.read(guikey::General, "HotKey"))
        return std::nullopt;
    return ini_.readInt(guikey::General, "HotKey", 0);
}

bool GuiSettings::setMainPosition(long top, long left) {
    // The write call comes before "&& ok", so a failed earlier write never short-circuits the
    // later ones.
    bool ok = ini_.writeInt(guikey::Windows, "MainTop", top);
    return ini_.writeInt(guikey::Windows, "MainLeft", left) && ok;
}

bool GuiSettings::setConsoleGeometry(long top, long left, long width, long height) {
    bool ok = ini_.writeInt(guikey::Windows, "ConsoleTop", top);
    ok = ini_.writeInt(guikey::Windows, "ConsoleLeft", left) && ok;
    ok = ini_.writeInt(guikey::Windows, "ConsoleWidth", width) && ok;
    return ini_.writeInt(guikey::Windows, "ConsoleHeight", height) && ok;
}

bool GuiSettings::setEditorGeometry(long top, long left, long width, long height) {
    bool ok = ini_.writeInt(guikey::Windows, "EditorTop", top);
    ok = ini_.writeInt(guikey::Windows, "EditorLeft", left) && ok;
    ok = ini_.writeInt(guikey::Windows, "EditorWidth", width) && ok;
    return ini_.writeInt(guikey::Windows, "EditorHeight", height) && ok;
}

std::string GuiSettings::tracerWatchList(std::string_view module) const {
    // The module name is trimmed, so " A320 " and "A320" read and write the same key.
    return ini_.readString(guikey::Tracer, text::trim(module), "");
}

bool GuiSettings::setTracerWatchList(std::string_view module, std::string_view flags) {
    return ini_.writeString(guikey::Tracer, text::trim(module), flags);
}

GuiSettings::PanelRect GuiSettings::panelPosition(std::string_view module,
                                                  std::string_view panelTitle) const {
    const std::string t(panelTitle);
    PanelRect r;
    // Keys are "<title> #Left" and so on, in a section named by the untrimmed module; each missing
    // side reads as 0.
    r.left = ini_.readInt(module, t + " #Left", 0);
    r.top = ini_.readInt(module, t + " #Top", 0);
    r.right = ini_.readInt(module, t + " #Right", 0);
    r.bottom = ini_.readInt(module, t + " #Bottom", 0);
    return r;
}

bool GuiSettings::setPanelPosition(std::string_view module, std::string_view panelTitle,
                                   const PanelRect& r) {
    const std::string t(panelTitle);
    bool ok = ini_.writeInt(module, t + " #Left", r.left);
    ok = ini_.writeInt(module, t + " #Top", r.top) && ok;
    ok = ini_.writeInt(module, t + " #Right", r.right) && ok;
    return ini_.writeInt(module, t + " #Bottom", r.bottom) && ok;
}

GuiSettings guiSettings() {
    // The store is created over the program folder's GUI settings file only when none has been
    // set; the returned object refers to that shared store.
    if (!guiIni())
        setGuiIni(std::make_unique<IniStore>(programFolders().guiSettingsFile));
    return GuiSettings(*guiIni());
}

} // namespace mervo
