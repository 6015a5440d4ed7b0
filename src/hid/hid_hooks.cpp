#include "hid/hid_hooks.h"

namespace mervo::hid {
namespace {
HidHooks defaultHooks;
HidHooks* current = nullptr;
} // namespace

HidHooks& hidHooks() {
    return current ? *current : defaultHooks;
}
void setHidHooks(HidHooks* hooks) {
    current = hooks;
}

} // namespace mervo::hid
