// Faults that the journeys ask the real program for through its environment, as a full disk
// or a killed process would cause them: MERVO_TEST_DISK_FULL_AFTER=N lets N more files of a
// backup, restore or install be written and fails every one after; MERVO_TEST_STOP_AT=STEP
// ends the process at once when a restore or install reaches STEP ("staged", "cleared",
// "moved"), as a kill would. Without the variables nothing changes.
#pragma once

namespace mervo {

void installTestHooksFromEnvironment();

} // namespace mervo
