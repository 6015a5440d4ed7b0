/*
 * Reads the two test variables and passes each one that is set to the maintenance code. The number
 * becomes the copy write fault, and the step name becomes a swap hook that ends the process on a
 * match.
 */
#include "app/test_hooks.h"

#include "maintenance/tree_copy.h"
#include "maintenance/tree_swap.h"

#include <cstdlib>
#include <string>

namespace mervo {

void installTestHooksFromEnvironment() {
    if (const char* n = std::getenv("MERVO_TEST_DISK_FULL_AFTER"); n && *n)
        maintenance::setCopyWriteFault(std::atoll(n));
    if (const char* at = std::getenv("MERVO_TEST_STOP_AT"); at && *at) {
        const std::string stopAt = at;
        maintenance::setSwapStepHook([stopAt](std::string_view step) {
            if (step == stopAt)
                std::_Exit(137); // no clean-up of any kind, as after kill -9
        });
    }
}

} // namespace mervo
