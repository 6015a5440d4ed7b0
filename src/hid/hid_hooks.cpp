#include "hid/hid_hooks.h"

#include "settings/gui_settings.h"
#include "settings/settings_stores.h"

namespace mervo::hid {
namespace {
// Until the GUI installs its hooks, the Dynamic HID setting still comes from the settings.
struct DefaultHooks final : HidHooks {
    bool dynamicHid() override { return guiIni() ? guiSettings().dynamicHid() : true; }
};
DefaultHooks defaultHooks;
HidHooks* current = nullptr;
} // namespace

HidHooks& hidHooks() {
    return current ? *current : defaultHooks;
}
void setHidHooks(HidHooks* hooks) {
    current = hooks;
}

} // namespace mervo::hid
