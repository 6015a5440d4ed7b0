#include "app/program_state.h"

#include "link/sim_link.h"
#include "modules/sim_control_lists.h"
#include "settings/settings_stores.h"
#include "state/folders.h"

namespace mervo {

void initialiseProgramState(const std::filesystem::path& startFolder) {
    namespace fs = std::filesystem;
    Folders& folders = programFolders();
    folders = Folders::build(startFolder);
    loadSimControlLists(folders);

    // Errors here stay silent; the configuration check reports missing files later.
    std::error_code ec;
    for (const auto& dir : {folders.configFolder, folders.systemConfigFolder,
                            folders.configBackupFolder, folders.aircraftConfigFolder}) {
        if (!fs::exists(dir, ec))
            fs::create_directory(dir, ec);
    }

    // The FSUIPC settings file's presence is the first guess at a 64-bit simulator, until the
    // link reads FSUIPC's version.
    linkState().sim64 = openSettingsStores(folders);
}

} // namespace mervo
