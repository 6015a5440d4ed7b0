// Replacing the working folder's content by a restore or an install, laid out so that an
// interruption at any point leaves the old content or the new: the source is copied into a
// staging folder beside the working folder, a journal beside it says how far the work came,
// the old content is moved aside (never deleted) until the new content is in, and the next
// start finishes the work or rolls it back.
#pragma once

#include "maintenance/maintenance.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::maintenance {

namespace fs = std::filesystem;

struct SwapPlan {
    std::string kind; // "restore" or "install"
    fs::path source;  // the backup, or the distribution's install root
    fs::path working;
    // Folders cleared before the move-in, with RemoveDirAll's keep rules; none: the source
    // goes over the existing files.
    std::vector<fs::path> clear;
    fs::path program; // where the source's mervo.exe goes; "" when it is not taken
    // Compare what was read against the source's manifest (a backup's).
    bool verifyManifest = false;
};

// Runs the plan. A backup folder found inside a cleared folder is kept, and named in the
// outcome's `kept`.
Outcome runSwap(const SwapPlan& plan, MaintenanceJob* job);

// Beside the working folder: the staged copy, the old content moved aside, the journal.
fs::path stagingFolder(const fs::path& working);
fs::path asideFolder(const fs::path& working);
fs::path journalFile(const fs::path& working);

// How far a restore or install came, kept beside the working folder until it is done.
struct Journal {
    std::string kind;  // "restore" or "install"
    std::string phase; // "copying", "staged", "cleared", "moved"
    fs::path source;
    fs::path program;
    std::vector<fs::path> clear;
};
// The journal file's text, and the journal it holds; nullopt when it is not one of ours or
// names an unknown kind or phase.
std::string journalText(const Journal& j);
std::optional<Journal> parseJournal(std::string_view bytes);

// True when a restore or install was interrupted and waits for the next start.
bool interruptedWorkPending(const fs::path& working);

struct Recovery {
    bool found = false;
    bool finished = false; // else rolled back (or left alone, when nothing could be done)
    std::string logLine;
    std::string message; // for the user
};
// At start, before anything reads the working folder: finishes an interrupted restore or
// install whose copy was complete, else rolls it back. Logs what it did.
Recovery recoverInterruptedWork(const fs::path& working);

// Test seam: called with the name of each step reached ("staged", "cleared", "moved"); a
// test stops the work there as a kill would.
void setSwapStepHook(std::function<void(std::string_view)> hook);
// Test seam: every rename reports a move across devices, so the copy fall-back runs.
void setCrossDeviceMoves(bool on);

} // namespace mervo::maintenance
