// Copying a whole tree for a backup, a restore or an install: every write is checked, links
// that stay inside the copied folder are followed, and failures are counted by kind, so that a
// full disk gives one log line and a failed job instead of a folder of empty files.
#pragma once

#include "maintenance/backup_manifest.h"
#include "maintenance/maintenance.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace mervo::maintenance {

namespace fs = std::filesystem;

// Failures of one kind share a log line: the first name, and how many more there were.
class FailureTally {
public:
    // `kind` is the log text before the name ("CopyAllSubFolders - unable to copy file ").
    void add(const std::string& kind, const std::string& name);
    // One line per kind, in the order the kinds first came.
    void log(uint8_t category) const;
    uint64_t count() const;
    // "<kind><first name> (and N more)" for each kind, one per line, for a message.
    std::string summary() const;

private:
    struct Kind {
        std::string first;
        uint64_t count = 0;
    };
    std::vector<std::pair<std::string, Kind>> kinds_;
};

struct CopyReport {
    uint64_t failures = 0;                 // files and folders that could not be copied
    bool noSpace = false;                  // the target ran full; the copy stopped there
    std::vector<std::string> outsideLinks; // links leading out of the source, not followed
    Manifest written;                      // each file written, with the sum of what was read
    FailureTally tally;
    FailureTally sockets; // left out without a word to the user: they are not data
};

struct CopyOptions {
    // Names (lower case) at the top of the source that are not copied.
    std::set<std::string> skipTopLevel;
};

// Copies the entries of `source` into `target` (created when missing, one level). A file goes
// to a temporary name first and replaces an existing one only once it is complete. Single
// failures are counted and skipped; false when the copy could not go on (cancelled, the
// target cannot be made, or the target is full). Logs one line per kind of failure at the end.
bool copyTreeChecked(const fs::path& source, const fs::path& target, MaintenanceJob* job,
                     CopyReport& report, const CopyOptions& options = {});

// One file, read and written in full with every step checked, over `to` only when complete.
// The size and checksum of what was read go to `sum`; the reason of a failure to `error`.
bool copyFileChecked(const fs::path& from, const fs::path& to, FileSum* sum,
                     std::error_code* error);

// Test seam: after `okFiles` more files are written, every further file write fails as on a
// full disk. Negative: no fault.
void setCopyWriteFault(int64_t okFiles);

} // namespace mervo::maintenance
