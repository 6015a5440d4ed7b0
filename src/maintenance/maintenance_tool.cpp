/*
 * Runs the command-line forms of backup, module import and module export, turning each call's
 * outcome into text on the given streams and an exit code. The backup runs on a worker thread
 * while the calling thread redraws a progress line from the shared job counters. Import and export
 * run on the calling thread. Messages built for message boxes have their carriage returns removed
 * before printing.
 */
#include "maintenance/maintenance_tool.h"

#include "maintenance/maintenance.h"
#include "maintenance/module_package.h"
#include "maintenance/package_export.h"
#include "maintenance/package_import.h"
#include "maintenance/zip_package.h"
#include "state/version.h"
#include "util/text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace mervo::maintenance {
namespace {

// Messages are written for message boxes, with CR LF line ends.
std::string terminalLines(std::string text) {
    // Each hit erases only the CR and the search resumes at the same index, where the LF now sits,
    // so "a\r\nb" becomes "a\nb" and no character is skipped.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

} // namespace

uint32_t fsuipcVersionHere() {
    std::error_code ec;
    // Returns the fixed value 0x60000000 when fsuipc6.ini exists in the process's current folder,
    // and 0 otherwise; the error_code overload makes a filesystem error count as absent.
    return fs::exists(fs::current_path() / "fsuipc6.ini", ec) ? 0x60000000u : 0u;
}

bool outputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

int runBackupTool(const fs::path& working, const std::string& target, uint32_t fsuipcVersion,
                  std::ostream& out, std::ostream& err, bool progress) {
    const std::string name = backupFolderName(programVersion(), fsuipcVersion, timeStampText());
    const fs::path to = fs::path(backupTargetField(target));
    MaintenanceJob job;
    Outcome outcome;
    std::atomic<bool> done{false};
    // The worker writes outcome before setting done, and the join below orders that write before
    // the reads that follow it.
    std::thread worker([&] {
        outcome = runBackup(working, to, name, &job);
        done = true;
    });
    if (progress) {
        // One line, rewritten while the copy runs.
        auto line = [&] {
            // Sizes are whole MB by integer division, so 5,500,000 bytes shows as 5 MB; the
            // leading CR returns to the line start so each redraw overwrites the last.
            out << "\r" << job.files << " of " << job.totalFiles << " files, "
                << job.bytes / 1048576 << " of " << job.totalBytes / 1048576 << " MB" << std::flush;
        };
        while (!done) {
            line();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // One redraw after done shows the final counts, which the last poll may have missed.
        line();
        out << "\n";
    }
    // Joined whether or not progress was shown; without progress the caller simply waits here
    // until the backup ends.
    worker.join();
    if (!outcome.ok) {
        std::string message = outcome.message;
        std::erase(message, '\r');
        err << "mervo: " << message << "\n";
        return 1;
    }
    // On success the folder is printed even when a warning follows; the warning then makes the
    // exit code 2.
    out << text::pathToUtf8(outcome.folder) << "\n";
    if (!outcome.warning.empty()) {
        std::string warning = outcome.warning;
        std::erase(warning, '\r');
        err << "mervo: " << warning << "\n";
        return 2;
    }
    return 0;
}

int runImportTool(const fs::path& working, const std::string& package, bool force,
                  std::ostream& out, std::ostream& err) {
    bool refused = false;
    const ImportOutcome o =
        importPackage(fs::path(package), working, [&](const PackageInfo&, const ImportPlan& plan) {
            out << plan.caption << "\n";
            refused = plan.kind == ImportKind::Downgrade && !force;
            return !refused;
        });
    // Checked before o.ok so a declined downgrade is reported with the --force hint whatever o
    // holds.
    if (refused) {
        err << "mervo: refusing a downgrade; add --force to install the older version\n";
        return 1;
    }
    if (!o.ok) {
        err << "mervo: Failed to install Aircraft Module";
        // Version and module are added to the message only when the package's module was found.
        if (o.info.found)
            err << " v" << o.info.header.version << " for " << o.info.module;
        err << ": " << terminalLines(o.message) << "\n";
        return 1;
    }
    for (const auto& file : o.copied)
        out << "  " << file << "\n";
    out << "Aircraft Module for " << o.info.module << " v" << o.info.header.version
        << " installed\n";
    return 0;
}

int runExportTool(const fs::path& working, const std::string& module, const std::string& target,
                  bool zip, std::ostream& out, std::ostream& err) {
    if (!fs::is_directory(working / "mervo" / "aircrafts" / module)) {
        err << "mervo: no module \"" << module << "\" in " << text::pathToUtf8(working) << "\n";
        return 1;
    }
    if (!fs::is_directory(target)) {
        err << "mervo: the target " << target << " is not an existing folder\n";
        return 1;
    }
    ModuleHeader h;
    // The version in the module's readme.txt names the package and appears in the failure message.
    ReadModuleInfo(working / "mervo" / "aircrafts" / module / "readme.txt", h);
    const ExportOutcome o = exportModulePackage(module, h.version, target, working, zip);
    if (!o.ok) {
        err << "mervo: Failed to create new Aircraft Module v" << h.version << " for " << module
            << ": " << terminalLines(o.message) << "\n";
        return 1;
    }
    // When the usual package name was taken, the note saying which name was used comes before the
    // path.
    if (!o.renamed.empty())
        out << o.renamed << "\n";
    out << text::pathToUtf8(o.package) << "\n";
    return 0;
}

} // namespace mervo::maintenance
