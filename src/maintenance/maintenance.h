// Backing up, restoring and installing the working folder (FSUIPC's modules folder with the
// framework in it). Long work reports to a `MaintenanceJob`, which may be watched and
// cancelled from another thread.
#pragma once

#include "state/version.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mervo::maintenance {

namespace fs = std::filesystem;

// Progress of one long piece of work. The worker writes, the GUI reads and may cancel.
struct MaintenanceJob {
    // A restore or install copies first, then moves the copy into place file by file; the
    // counts below restart for the move (files only, no bytes).
    enum Stage { Copying = 0, Moving = 1 };
    std::atomic<int> stage{Copying};
    std::atomic<uint64_t> totalFiles{0}, totalBytes{0};
    std::atomic<uint64_t> files{0}, bytes{0};
    std::atomic<uint64_t> failures{0}; // files or folders that could not be copied
    std::atomic<bool> cancel{false};
    bool cancelled() const { return cancel.load(); }
};

struct TreeSize {
    uint64_t files = 0;
    uint64_t bytes = 0;
};
// Files and bytes below `folder` (links are not followed).
TreeSize countTree(const fs::path& folder);

// Copies every entry of `source` into `target` (created when missing, one level), files over
// existing files. Single failures are counted in the job and skipped, with one log line per
// kind of failure; links are followed while they stay inside `source`. False only when the
// copy could not go on (or was cancelled); `failures` (when given) gets the failed count.
bool CopyAllSubFolders(const fs::path& source, const fs::path& target,
                       MaintenanceJob* job = nullptr, uint64_t* failures = nullptr);

// Deletes the folder with everything in it; throws the system error of the first failure.
void DeleteFolderTree(const fs::path& folder);

// Clears `folder` but keeps every folder named "fonts", the files mervo.exe and mervo2.log
// (any case) and every backup kept inside (a complete installation); the folder itself goes
// when nothing was kept.
bool RemoveDirAll(const fs::path& folder);

// mervo and mervo-cfg folders and mervo.exe (any case).
bool isCompleteInstallation(const fs::path& folder);

// "MERVO-<version without dots>-<64|32>-<yymmddhhmm>".
std::string backupFolderName(const ProgramVersion& version, uint32_t fsuipcVersion,
                             const std::string& stamp);
// The target field with a previous backup's folder name (from "MERVO-" on) cut off.
std::string backupTargetField(const std::string& field);
// "MERVO_<version>.exe" from a backup folder's name (the text between its first two "-").
std::string restoredProgramName(const fs::path& backupFolder);

// True when `inner` is `outer` or lies below it (both made absolute and normalised).
bool isInside(const fs::path& inner, const fs::path& outer);

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    fs::path folder;            // the backup folder, the program copy
    std::string message;        // for the user when not ok
    std::string warning;        // done, but something was left out (links leading outside)
    std::vector<fs::path> kept; // backups inside the working folder that a wipe kept
};

// Backs up the working folder into target/<backup folder name> (with "-2", "-3"... when that
// name is taken). The copy is built under a temporary name, every file checked, and renamed
// when complete with its manifest; any failed file fails the backup, and a failed or cancelled
// backup leaves nothing behind. A target inside the working folder is refused.
Outcome runBackup(const fs::path& working, const fs::path& target, const std::string& folderName,
                  MaintenanceJob* job = nullptr);

// Restores backup folder `backup` over `working`: the backup is first copied into a staging
// folder beside the working folder and checked against its manifest; only then is the
// working folder cleared (when `wipe`, with RemoveDirAll's keep rules, the old files moved
// aside until the new ones are in) and the staged content moved in (tree_swap.h). The
// backup's program is written as the program copy (`folder` of the outcome), never over the
// running program.
Outcome runRestore(const fs::path& backup, const fs::path& working, bool wipe,
                   MaintenanceJob* job = nullptr);

// The distribution's install root, "Install Location (FSUIPC6 or Modules)".
inline constexpr const char* kInstallLocation = "Install Location (FSUIPC6 or Modules)";
enum class NewMervo { Valid, Missing, Incomplete };
// A distribution's install root holds mervo, mervo-cfg, MERVO.exe, ipcReady.lua and mervo.lua.
NewMervo checkNewMERVO(const fs::path& root);
// Installs the distribution at `root` over `working` the same way a restore does (staged first).
Outcome runInstall(const fs::path& root, const fs::path& working, bool wipe,
                   const std::string& programName, MaintenanceJob* job = nullptr);

// Writes a clean distribution of the installed core into folder/MERVO_<version with "_">:
// the program, the start scripts, the framework tree without the user's modules (FSX Default
// only) and the FSX Default configuration files. An earlier export of that name is replaced.
// Failing steps are logged and make the outcome incomplete; the export goes on.
Outcome exportCore(const fs::path& working, const fs::path& folder, const ProgramVersion& version,
                   MaintenanceJob* job = nullptr);

// Four-part versions compared part by part as numbers: <0, 0, >0.
int compareVersions(const std::string& a, const std::string& b);

// `relative` (from a package or extras.txt, "\" or "/" separated) below `root`; nullopt when
// it would leave the root: "..", an absolute path, a drive letter, or a link on the way.
std::optional<fs::path> pathInside(const fs::path& root, const std::string& relative);
// The name checks of pathInside without a folder: nullopt for "..", absolute paths, drive
// letters.
std::optional<fs::path> safeRelative(const std::string& relative);

} // namespace mervo::maintenance
