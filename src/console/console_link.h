// Puts the Console's hooks that are still empty on the link: framework commands, restarts,
// the connected flag and the mailbox flag that announces the LVar list.
#pragma once

namespace mervo {

void connectConsoleToLink();

} // namespace mervo
