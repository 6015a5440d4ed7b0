// What the VRI and preset targets share: the folder table pointed at the demo, whose templates
// the readers and writers need.
#pragma once

#include "fuzz_support.h"

#include "state/folders.h"

namespace mervo::fuzz {

// Once per process.
inline void useDemoFolders() {
    static const bool ready = [] {
        programFolders() = Folders::build(MERVO_SHARE_DIR "/demo/Prepar3D v5/Modules");
        return true;
    }();
    (void)ready;
}

} // namespace mervo::fuzz
