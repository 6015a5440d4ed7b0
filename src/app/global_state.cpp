/*
 * globalState returns one function-local static that is created on first use. initialise rebuilds
 * the folders, reloads both control lists, creates the configuration folders when absent and
 * reopens the settings stores; a repeated call replaces everything.
 */
#include "app/global_state.h"

#include "util/text.h"

namespace mervo {

GlobalState& globalState() {
    static GlobalState state;
    return state;
}

void GlobalState::initialise(const std::filesystem::path& startFolder) {
    folders = Folders::build(startFolder);
    namespace fs = std::filesystem;
    std::error_code ec;

    // Cleared first, so a missing or unreadable list file leaves the list empty.
    simControlsByName.clear();
    simControlsByNumber.clear();
    if (fs::exists(folders.simControlsByNameFile, ec))
        simControlsByName =
            text::readTextLines(folders.simControlsByNameFile).value_or(StringList{});
    if (fs::exists(folders.simControlsByNumberFile, ec))
        simControlsByNumber =
            text::readTextLines(folders.simControlsByNumberFile).value_or(StringList{});

    // Errors here stay silent; the configuration check reports missing files later.
    for (const auto& dir : {folders.configFolder, folders.systemConfigFolder,
                            folders.configBackupFolder, folders.aircraftConfigFolder}) {
        // create_directory makes one level only, and the error code keeps failures from throwing.
        if (!fs::exists(dir, ec))
            fs::create_directory(dir, ec);
    }

    guiIni = std::make_unique<IniStore>(folders.guiSettingsFile);
    // sim64 and fsuipcIni depend only on whether the FSUIPC settings file exists.
    if (fs::exists(folders.fsuipcIniFile, ec)) {
        fsuipcIni = std::make_unique<IniStore>(folders.fsuipcIniFile, IniStore::Style::UserFile);
        sim64 = true;
    } else {
        fsuipcIni.reset();
        sim64 = false;
    }
}

} // namespace mervo
