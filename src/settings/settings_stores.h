// The two settings stores the program keeps open: its own "mervo-gui.ini" and FSUIPC's
// settings file. The settings subsystem owns them; everyone else asks here.
#pragma once

#include "settings/ini_store.h"
#include "state/folders.h"

#include <memory>

namespace mervo {

// "mervo-gui.ini"; nullptr until openSettingsStores (or a test) sets it.
IniStore* guiIni();
// FSUIPC's settings file; nullptr when it did not exist at start (until the next start).
IniStore* fsuipcIni();

// Opens both stores for the folder table; true when the FSUIPC settings file exists.
bool openSettingsStores(const Folders& folders);
// Replaces a store (tests); returns the one it replaced.
std::unique_ptr<IniStore> setGuiIni(std::unique_ptr<IniStore> store);
std::unique_ptr<IniStore> setFsuipcIni(std::unique_ptr<IniStore> store);

} // namespace mervo
