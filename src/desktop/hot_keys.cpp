/*
 * Registers each key in kHotKeys through the backend and keeps the identifier it returns in ids_
 * at the key's index, where 0 means not registered. dispatch maps an identifier back to that
 * index's action.
 */
#include "desktop/hot_keys.h"

namespace mervo {

std::string hotKeyWarning(int functionKey) {
    return "Unable to assign Ctrl+Alt+Shift+F" + std::to_string(functionKey) + " as hotkey.";
}

void HotKeys::registerAll(const std::function<void(const std::string&)>& warn) {
    for (size_t i = 0; i < kHotKeys.size(); ++i) {
        // Keys already registered are skipped, so calling this again retries only the ones that
        // failed.
        if (ids_[i] != 0)
            continue;
        ids_[i] = backend_.registerKey(kHotKeys[i]);
        if (ids_[i] == 0 && warn)
            warn(hotKeyWarning(kHotKeys[i].functionKey));
    }
}

void HotKeys::unregisterAll() {
    for (uint32_t& id : ids_) {
        if (id != 0)
            backend_.unregisterKey(id);
        id = 0;
    }
}

void HotKeys::dispatch(uint32_t id) {
    // Identifier 0 could match every unregistered slot, so it is dropped first.
    if (id == 0)
        return;
    for (size_t i = 0; i < kHotKeys.size(); ++i)
        if (ids_[i] == id) {
            if (actions_)
                actions_(kHotKeys[i].action);
            return;
        }
}

} // namespace mervo
