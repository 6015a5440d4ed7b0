// The hot keys on Windows: a global atom per key's name as its identifier, registered on one
// window of the program, which receives WM_HOTKEY with that identifier.
#pragma once

#include "desktop/hot_keys.h"

#include <cstdint>
#include <memory>

namespace mervo {

std::unique_ptr<HotKeyBackend> makeWindowsHotKeys(uintptr_t window);

} // namespace mervo
