/*
 * Holds the two process-wide settings stores in function-local statics, created on first use.
 * openSettingsStores fills them from a folder table, and a store replaced by a later open is
 * destroyed, so a pointer taken from guiIni or fsuipcIni is good only until then.
 */
#include "settings/settings_stores.h"

#include <system_error>

namespace mervo {
namespace {

std::unique_ptr<IniStore>& guiStore() {
    static std::unique_ptr<IniStore> store;
    return store;
}

std::unique_ptr<IniStore>& fsuipcStore() {
    static std::unique_ptr<IniStore> store;
    return store;
}

} // namespace

IniStore* guiIni() {
    return guiStore().get();
}

IniStore* fsuipcIni() {
    return fsuipcStore().get();
}

bool openSettingsStores(const Folders& folders) {
    guiStore() = std::make_unique<IniStore>(folders.guiSettingsFile);
    std::error_code ec;
    // A filesystem error counts as absent: the FSUIPC store is then cleared rather than kept from
    // an earlier open.
    if (std::filesystem::exists(folders.fsuipcIniFile, ec)) {
        fsuipcStore() =
            std::make_unique<IniStore>(folders.fsuipcIniFile, IniStore::Style::UserFile);
        return true;
    }
    fsuipcStore().reset();
    return false;
}

std::unique_ptr<IniStore> setGuiIni(std::unique_ptr<IniStore> store) {
    std::swap(store, guiStore());
    return store;
}

std::unique_ptr<IniStore> setFsuipcIni(std::unique_ptr<IniStore> store) {
    std::swap(store, fsuipcStore());
    return store;
}

} // namespace mervo
