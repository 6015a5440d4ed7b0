// Where the simulator cannot run there are no simulator windows to find.
#ifndef _WIN32

#include "desktop/panel_tools.h"

namespace mervo {

std::unique_ptr<SimWindows> makePlatformSimWindows() {
    return std::make_unique<NoSimWindows>();
}

} // namespace mervo

#endif
