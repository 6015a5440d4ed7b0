/*
 * Reads and writes the Console's window keys in section Windows. Applies one logging check box by
 * sending its set or clear command and storing its value in section Logging.
 */
#include "console/console_settings.h"

#include "console/console_hooks.h"
#include "settings/ini_store.h"

namespace mervo {

ConsoleWindowKeys ConsoleWindowKeys::load(const IniStore& ini) {
    ConsoleWindowKeys k;
    k.top = static_cast<int>(ini.readInt("Windows", "ConsoleTop", k.top));
    k.left = static_cast<int>(ini.readInt("Windows", "ConsoleLeft", k.left));
    k.width = static_cast<int>(ini.readInt("Windows", "ConsoleWidth", k.width));
    k.height = static_cast<int>(ini.readInt("Windows", "ConsoleHeight", k.height));
    // The flags are stored as 0 or 1, and any nonzero value reads as true; missing size keys keep
    // the struct's defaults.
    k.open = ini.readInt("Windows", "ConsoleOpen", 0) != 0;
    k.watches = ini.readInt("Windows", "ConsoleWatches", 0) != 0;
    k.panel = ini.readInt("Windows", "ConsolePanel", 0) != 0;
    return k;
}

void ConsoleWindowKeys::save(IniStore& ini) const {
    ini.writeInt("Windows", "ConsoleTop", top);
    ini.writeInt("Windows", "ConsoleLeft", left);
    ini.writeInt("Windows", "ConsoleWidth", width);
    ini.writeInt("Windows", "ConsoleHeight", height);
    ini.writeInt("Windows", "ConsoleOpen", open ? 1 : 0);
    ini.writeInt("Windows", "ConsoleWatches", watches ? 1 : 0);
    ini.writeInt("Windows", "ConsolePanel", panel ? 1 : 0);
}

void applyFsuipcLogOption(IniStore* ini, FsuipcLogOption option, bool on) {
    for (const auto& info : kFsuipcLogOptions) {
        if (info.option != option)
            continue;
        // Full Control Log has no commands and only stores its key. A null ini sends the command
        // without storing anything.
        if (!info.setCommand.empty())
            sendConsoleCommand(std::string(on ? info.setCommand : info.clearCommand));
        if (ini)
            ini->writeBool("Logging", info.key, on);
    }
}

} // namespace mervo
