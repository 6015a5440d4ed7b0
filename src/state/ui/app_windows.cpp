/*
 * Returns the one AppWindows table, created empty on first call.
 */
#include "state/ui/app_windows.h"

namespace mervo {

AppWindows& appWindows() {
    static AppWindows windows;
    return windows;
}

} // namespace mervo
