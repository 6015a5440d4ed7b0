/*
 * Carries out backup, restore, install and export of the working folder, plus the path checks
 * these rely on. runBackup counts the tree and copies it under the partial ending. It then writes
 * the manifest there and only afterwards renames the folder to its final name. runRestore and
 * runInstall fill a SwapPlan and leave staging and moving to runSwap. exportCore builds a
 * distribution step by step, marking the outcome incomplete on a failed step instead of stopping.
 */
#include "maintenance/maintenance.h"

#include "maintenance/backup_manifest.h"
#include "maintenance/tree_copy.h"
#include "maintenance/tree_swap.h"

#include "log/event_log.h"
#include "util/files.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>
#include <vector>

namespace mervo::maintenance {
namespace {

std::string u8(const fs::path& p) {
    return text::pathToUtf8(p);
}

// The lower-cased file name is compared with `name` as given, so callers must pass names already
// in lower case.
bool sameName(const fs::path& p, const char* name) {
    return text::toLower(u8(p.filename())) == name;
}

// Returns the first entry whose name matches in any case. With no match, or a folder that cannot
// be listed, it returns folder/name, so the caller's existence or type test simply fails.
fs::path findIgnoringCase(const fs::path& folder, const char* name) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (sameName(e.path(), name))
            return e.path();
    return folder / name;
}

// Kept folders ("fonts" and complete installations) are skipped whole, and a link to a folder is
// removed as a file rather than followed. Removing each folder at the end fails when something was
// kept inside it, and that is only logged. Errors from the throwing directory_iterator reach
// RemoveDirAll's catch.
bool removeKeeping(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const fs::path p = e.path();
        std::error_code ec;
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            if (sameName(p, "fonts") || isCompleteInstallation(p))
                continue;
            removeKeeping(p);
            if (fs::exists(p, ec))
                _log("RemoveDirAll failed - " + u8(folder) + "/" + u8(p.filename()), logcat::Trace);
        } else {
            if (sameName(p, "mervo.exe") || sameName(p, "mervo2.log"))
                continue;
            if (!fs::remove(p, ec))
                _log("RemoveDirAll failed - " + u8(folder) + "/" + u8(p.filename()), logcat::Debug);
        }
    }
    std::error_code ec;
    if (!fs::remove(folder, ec))
        _log("RemoveDirAll - unable to delete " + u8(folder), logcat::Trace);
    return true;
}

void removeQuietly(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace

TreeSize countTree(const fs::path& folder) {
    TreeSize size;
    std::error_code ec;
    // The error_code form ends the walk at the first error instead of throwing, so totals may then
    // be short. A file whose size cannot be read counts as a file with no bytes.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && !it->is_symlink(fileEc)) {
            ++size.files;
            const auto bytes = it->file_size(fileEc);
            if (!fileEc)
                size.bytes += bytes;
        }
    }
    return size;
}

bool CopyAllSubFolders(const fs::path& source, const fs::path& target, MaintenanceJob* job,
                       uint64_t* failures) {
    _log("CopyAllSubFolders - from " + u8(source) + " to " + u8(target), logcat::Debug);
    // A copy into its own source would copy itself again at every level.
    if (isInside(target, source)) {
        _log("CopyAllSubFolders - " + u8(target) + " lies inside " + u8(source), logcat::Error);
        return false;
    }
    CopyReport report;
    const bool ok = copyTreeChecked(source, target, job, report);
    if (failures)
        *failures = report.failures;
    return ok;
}

// The throwing filesystem calls are used, so the first failure propagates; exportCore catches it.
// Links are removed, never followed.
void DeleteFolderTree(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.is_directory() && !e.is_symlink())
            DeleteFolderTree(e.path());
        else
            fs::remove(e.path());
    }
    fs::remove(folder);
}

bool RemoveDirAll(const fs::path& folder) {
    try {
        return removeKeeping(folder);
    } catch (const std::exception& e) {
        _log(std::string("RemoveDirAll - ") + e.what(), logcat::Error);
        return false;
    }
}

bool isCompleteInstallation(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(findIgnoringCase(folder, "mervo"), ec) &&
           fs::is_directory(findIgnoringCase(folder, "mervo-cfg"), ec) &&
           fs::is_regular_file(findIgnoringCase(folder, "mervo.exe"), ec);
}

std::string backupFolderName(const ProgramVersion& v, uint32_t fsuipcVersion,
                             const std::string& stamp) {
    std::string digits = v.longText();
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    return "MERVO-" + digits + "-" + (fsuipcVersion > 0x5FFFFFFF ? "64" : "32") + "-" + stamp;
}

std::string backupTargetField(const std::string& field) {
    // Cuts at the first "MERVO-" (case as written): "D:/Backups/MERVO-1234-64-x" becomes
    // "D:/Backups/". A field without it is returned unchanged.
    const auto at = field.find("MERVO-");
    return at == std::string::npos ? field : field.substr(0, at);
}

std::string restoredProgramName(const fs::path& backupFolder) {
    fs::path b = backupFolder;
    if (!b.has_filename())
        b = b.parent_path();
    const std::string name = u8(b.filename());
    // "MERVO-1234-64-x" gives "MERVO_1234.exe". With a single "-" the rest of the name is used as
    // the version; with none the version is empty, giving "MERVO_.exe".
    const auto first = name.find('-');
    std::string version;
    if (first != std::string::npos) {
        const auto second = name.find('-', first + 1);
        version = name.substr(first + 1,
                              second == std::string::npos ? std::string::npos : second - first - 1);
    }
    return "MERVO_" + version + ".exe";
}

bool isInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists, so a target reached through a link
    // into the source is still caught. If it fails, a purely lexical normalisation is used
    // instead.
    fs::path i = fs::weakly_canonical(fs::absolute(inner), ec);
    if (ec)
        i = fs::absolute(inner).lexically_normal();
    fs::path o = fs::weakly_canonical(fs::absolute(outer), ec);
    if (ec)
        o = fs::absolute(outer).lexically_normal();
    auto ii = i.begin();
    // Components are compared whole: "/a/bc" is not inside "/a/b", while "/a/b/c" and "/a/b"
    // itself are.
    for (auto oi = o.begin(); oi != o.end(); ++oi) {
        if (oi->empty())
            continue; // a trailing separator
        if (ii == i.end() || *ii != *oi)
            return false;
        ++ii;
    }
    return true;
}

Outcome runBackup(const fs::path& working, const fs::path& target, const std::string& folderName,
                  MaintenanceJob* job) {
    Outcome out;
    std::error_code ec;
    if (!fs::is_directory(target, ec)) {
        out.message = "The backup target " + u8(target) + " is not an existing folder.";
        return out;
    }
    // This is checked before anything is written, because copying the working folder into a folder
    // inside it would copy the growing backup into itself.
    if (isInside(target, working)) {
        out.message = "The backup target " + u8(target) +
                      " lies inside the folder being backed up.\r\nChoose a folder outside " +
                      u8(working) + ".";
        return out;
    }
    if (interruptedWorkPending(working)) {
        out.message = "Backup failed\r\n\r\nAn interrupted restore or install waits to be "
                      "finished; start MERVO again to finish it first.";
        return out;
    }
    // A second backup in the same minute goes beside the first.
    out.folder = target / text::utf8ToPath(folderName);
    // A dangling link also counts as a taken name. The loop tries name-2, name-3 and so on until a
    // name is free.
    for (int n = 2; fs::exists(fs::symlink_status(out.folder, ec)); ++n)
        out.folder = target / text::utf8ToPath(folderName + "-" + std::to_string(n));
    fs::path partial = out.folder;
    partial += kPartialEnding;
    // A partial folder left by an earlier failed run under this name is removed first, so its
    // leftovers cannot enter this backup.
    removeQuietly(partial);
    MaintenanceJob own;
    MaintenanceJob* counted = job ? job : &own;
    const TreeSize size = countTree(working);
    counted->totalFiles = size.files;
    counted->totalBytes = size.bytes;
    CopyReport report;
    const bool copied = copyTreeChecked(working, partial, counted, report);
    std::string failure;
    // Cancellation is checked before the copy result, so a cancelled copy is reported as cancelled
    // rather than as failed files.
    if (counted->cancelled()) {
        removeQuietly(partial);
        out.cancelled = true;
        out.message = "Backup cancelled";
        _log("Modules and MERVO backup failed to " + u8(out.folder), logcat::Error);
        return out;
    }
    if (!copied || report.failures) {
        failure = report.noSpace
                      ? "There is no space left in " + u8(target) + "."
                      : std::to_string(report.failures) + " files or folders could not be copied.";
        const std::string details = report.tally.summary();
        if (!details.empty())
            failure += "\r\n" + details;
    } else if (std::string error; !writeManifest(partial, report.written, &error)) {
        failure = "The list of the backup's files could not be written: " + error;
    } else {
        fs::rename(partial, out.folder, ec);
        if (ec)
            failure =
                "The finished backup could not be named " + u8(out.folder) + ": " + ec.message();
    }
    if (!failure.empty()) {
        // Nothing half-made is left to be offered for restore.
        removeQuietly(partial);
        _log("Modules and MERVO backup failed to " + u8(out.folder), logcat::Error);
        out.message = "Backup failed\r\n\r\n" + failure;
        return out;
    }
    _log("Modules and MERVO backup successful to\r\n" + u8(out.folder), logcat::Detail);
    // Links leading outside the working folder do not fail the backup; they are only listed in the
    // warning.
    if (!report.outsideLinks.empty()) {
        out.warning = "These links lead outside " + u8(working) + " and are not in the backup:";
        for (const auto& link : report.outsideLinks)
            out.warning += "\r\n" + link;
    }
    out.ok = true;
    return out;
}

Outcome runRestore(const fs::path& backup, const fs::path& working, bool wipe,
                   MaintenanceJob* job) {
    _log("Restore MERVO ...", logcat::Detail);
    // The program copy is named from the backup folder, e.g. working/MERVO_1234.exe for backup
    // MERVO-1234-64-x.
    const fs::path program = working / restoredProgramName(backup);
    _log("Restore MERVO - restoring " + u8(program.filename()), logcat::Detail);
    SwapPlan plan;
    plan.kind = "restore";
    plan.source = backup;
    plan.working = working;
    // A wipe clears the whole working folder here, whereas runInstall clears only the mervo and
    // mervo-cfg folders.
    if (wipe)
        plan.clear.push_back(working);
    plan.program = program;
    plan.verifyManifest = true;
    Outcome out = runSwap(plan, job);
    if (out.ok)
        _log("Restore MERVO - success ...", logcat::Detail);
    else
        _log("Restore MERVO - failed ", logcat::Error);
    return out;
}

NewMervo checkNewMERVO(const fs::path& root) {
    try {
        if (!fs::is_directory(root))
            return NewMervo::Missing;
        // This is stricter than isCompleteInstallation, since the two start scripts must also be
        // present. The throwing calls are used, and any error is reported as Incomplete through
        // the catch.
        const bool ok = fs::is_directory(findIgnoringCase(root, "mervo")) &&
                        fs::is_directory(findIgnoringCase(root, "mervo-cfg")) &&
                        fs::is_regular_file(findIgnoringCase(root, "mervo.exe")) &&
                        fs::is_regular_file(findIgnoringCase(root, "ipcready.lua")) &&
                        fs::is_regular_file(findIgnoringCase(root, "mervo.lua"));
        return ok ? NewMervo::Valid : NewMervo::Incomplete;
    } catch (const std::exception&) {
        _log("checkNewMERVO - error checking directory/file exists", logcat::Debug);
        return NewMervo::Incomplete;
    }
}

Outcome runInstall(const fs::path& root, const fs::path& working, bool wipe,
                   const std::string& programName, MaintenanceJob* job) {
    _log("Installing MERVO from " + u8(root), logcat::Detail);
    SwapPlan plan;
    plan.kind = "install";
    plan.source = root;
    plan.working = working;
    if (wipe)
        plan.clear = {working / "mervo", working / "mervo-cfg"};
    plan.program = working / programName;
    Outcome out = runSwap(plan, job);
    _log(out.ok ? "Install MERVO - success ..." : "Restoring MERVO folder",
         out.ok ? logcat::Trace : logcat::Error);
    return out;
}

Outcome exportCore(const fs::path& working, const fs::path& folder, const ProgramVersion& version,
                   MaintenanceJob* job) {
    Outcome out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        _log("Exporting Directory " + u8(folder) + " does not exist", logcat::Detail);
        out.message = "Exporting Directory " + u8(folder) + " does not exist";
        return out;
    }
    // An export folder inside the framework tree would receive a copy of itself, so it is refused
    // before anything is deleted or created.
    const fs::path tree = working / "mervo";
    if (isInside(folder, tree)) {
        out.message = "The export folder " + u8(folder) + " lies inside " + u8(tree) +
                      ", which the export copies.\r\nChoose a folder outside it.";
        _log("Exporting MERVO Core - " + out.message, logcat::Error);
        return out;
    }
    std::string v = version.longText();
    std::replace(v.begin(), v.end(), '.', '_');
    const fs::path e = folder / ("MERVO_" + v);
    _log("Exporting MERVO Core to " + u8(e), logcat::Detail);
    bool complete = true;
    // An earlier export of this name is deleted first. If that fails, the export is only marked
    // incomplete, and the new files are written over what was left.
    if (fs::exists(e, ec)) {
        _log("Folder " + u8(e) + " already exists.", logcat::Detail);
        try {
            DeleteFolderTree(e);
            _log("Existing folder " + u8(e) + " deleted.", logcat::Detail);
        } catch (const std::exception&) {
            _log("Problem deleting folder " + u8(e), logcat::Detail);
            complete = false;
        }
    }
    // Both helpers log a failure and clear `complete` but never stop the export, so later steps
    // still run.
    auto makeFolder = [&](const fs::path& f) {
        _log("Creating folder " + u8(f), logcat::Trace);
        std::error_code mk;
        fs::create_directories(f, mk);
        if (mk) {
            _log("Problem creating folder " + u8(f), logcat::Detail);
            complete = false;
        } else {
            _log("Folder " + u8(f) + " created.", logcat::Trace);
        }
    };
    auto copyFile = [&](const fs::path& from, const fs::path& to) {
        std::error_code cp;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, cp);
        if (cp) {
            _log("Problem copying " + u8(from) + " to " + u8(to), logcat::Detail);
            complete = false;
        }
    };
    const fs::path i = e / kInstallLocation;
    makeFolder(i);
    // Sources are found in any case, while targets get fixed spellings. A missing source makes
    // copy_file fail and the export incomplete.
    copyFile(findIgnoringCase(working, "mervo.exe"), i / "MERVO.exe");
    copyFile(findIgnoringCase(working, "mervo.lua"), i / "MERVO.lua");
    copyFile(findIgnoringCase(working, "ipcready.lua"), i / "ipcReady.lua");
    const fs::path defaults = i / "MERVO-CFG" / "aircrafts" / "FSX Default";
    makeFolder(i / "MERVO-CFG" / "system" / "backup");
    makeFolder(defaults / "backup");
    const fs::path fromDefaults = working / "mervo-cfg" / "aircrafts" / "FSX Default";
    for (const char* f : {"config-hid-saitek.lua", "config-mcp.default", "config-mcp2.default",
                          "config-mcp2a.default", "config-cdu2.default", "config-user.default"})
        copyFile(fromDefaults / f, defaults / f);
    const fs::path code = i / "MERVO";
    makeFolder(code);
    // Totals for the framework tree are set only when a job is given, and before the copy that
    // reports progress to it.
    if (job) {
        const TreeSize size = countTree(working / "mervo");
        job->totalFiles = size.files;
        job->totalBytes = size.bytes;
    }
    if (!CopyAllSubFolders(working / "mervo", code, job)) {
        // Cancellation is only looked at when the copy returned false. The half-made export folder
        // is then removed completely.
        if (job && job->cancelled()) {
            removeQuietly(e);
            out.cancelled = true;
            out.message = "Export cancelled";
            return out;
        }
        _log("Problem copying folders " + u8(working / "mervo") + " to " + u8(code),
             logcat::Detail);
        complete = false;
    } else {
        _log("Folders/files created in " + u8(code), logcat::Trace);
    }
    // The user's modules stay at home: only FSX Default goes out.
    const fs::path aircrafts = code / "aircrafts";
    // The whole copied aircrafts folder is deleted and then rebuilt with just two files of FSX
    // Default. A deletion error marks the export incomplete.
    try {
        if (fs::exists(aircrafts))
            DeleteFolderTree(aircrafts);
        _log("Folder " + u8(aircrafts) + " emptied.", logcat::Trace);
    } catch (const std::exception&) {
        _log("Problem deleting folder " + u8(aircrafts), logcat::Detail);
        complete = false;
    }
    makeFolder(aircrafts / "FSX Default");
    for (const char* f : {"actions.lua", "readme.txt"})
        copyFile(working / "mervo" / "aircrafts" / "FSX Default" / f,
                 aircrafts / "FSX Default" / f);
    _log(complete ? "Core MERVO installation export complete"
                  : "Core MERVO installation export incomplete",
         logcat::Detail);
    out.ok = complete;
    out.folder = e;
    if (!complete)
        out.message = "Problem exporting MERVO Core.\r\n\r\nCheck MERVO2.LOG for details.";
    return out;
}

int compareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& s) {
        std::vector<unsigned long long> v;
        std::stringstream in(s);
        std::string part;
        // Each part is read up to its first non-digit: "1.2.3b" gives 1, 2, 3, and an empty part
        // or one starting with a letter gives 0.
        while (std::getline(in, part, '.')) {
            unsigned long long n = 0;
            for (char c : part) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    break;
                n = n * 10 + static_cast<unsigned>(c - '0');
            }
            v.push_back(n);
        }
        v.resize(std::max<size_t>(v.size(), 4), 0);
        return v;
    };
    auto pa = parts(a), pb = parts(b);
    const size_t n = std::max(pa.size(), pb.size());
    pa.resize(n, 0);
    pb.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

std::optional<fs::path> safeRelative(const std::string& relative) {
    std::string r = relative;
    // Backslashes become "/" first, so forms such as ..\x or \x are caught by the checks below on
    // any platform.
    std::replace(r.begin(), r.end(), '\\', '/');
    if (r.empty() || r.front() == '/')
        return std::nullopt;
    // A colon as the second character rejects drive forms such as "C:x", which carry a drive
    // without being absolute.
    if (r.size() >= 2 && r[1] == ':')
        return std::nullopt;
    const fs::path rel(r);
    if (rel.is_absolute() || rel.has_root_name())
        return std::nullopt;
    for (const auto& part : rel)
        if (part == "..")
            return std::nullopt;
    return rel;
}

std::optional<fs::path> pathInside(const fs::path& root, const std::string& relative) {
    const auto rel = safeRelative(relative);
    if (!rel)
        return std::nullopt;
    // No link on the way may lead out.
    fs::path at = root;
    std::error_code ec;
    // Each prefix below root is tested with symlink_status, so any link on the way is refused,
    // even one pointing back inside. Parts that do not exist yet are not links, so paths for new
    // files pass.
    for (const auto& part : *rel) {
        if (part.empty() || part == ".")
            continue;
        at /= part;
        if (fs::is_symlink(fs::symlink_status(at, ec)))
            return std::nullopt;
    }
    return root / *rel;
}

} // namespace mervo::maintenance
