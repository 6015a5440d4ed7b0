// The program's global state: the folder table, the shared lists and the settings stores.
#pragma once

#include "app/folders.h"
#include "settings/ini_store.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mervo {

using StringMap = std::map<std::string, std::string>;
using StringList = std::vector<std::string>;

struct GlobalState {
    Folders folders;

    // Short-string dictionaries shared between subsystems; each owner documents its use.
    std::array<StringMap, 7> dictionaries;

    StringList commandQueue; // framework commands waiting for the mailbox
    StringList lvarList;     // LVars reported by the framework
    StringList watchedLvars;
    StringList watchedOffsets;
    StringList offsetFavourites;
    StringList simControlsByName;   // lines of fsx-alpha.lst
    StringList simControlsByNumber; // lines of fsx-numeric.lst

    std::unique_ptr<IniStore> guiIni;    // always present after initialise
    std::unique_ptr<IniStore> fsuipcIni; // only when the FSUIPC settings file existed at start
    bool sim64 = false;

    // Builds the folder table from `startFolder`, loads the control lists, creates the
    // configuration folders and opens the settings stores.
    void initialise(const std::filesystem::path& startFolder);
};

GlobalState& globalState();

} // namespace mervo
