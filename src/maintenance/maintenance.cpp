#include "maintenance/maintenance.h"

#include "log/event_log.h"
#include "maintenance/framework_names.h"
#include "util/files.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>
#include <vector>

namespace mervo::maintenance {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string u8(const fs::path& p) {
    return text::pathToUtf8(p);
}

bool sameName(const fs::path& p, const char* name) {
    return lower(u8(p.filename())) == name;
}

fs::path findIgnoringCase(const fs::path& folder, const char* name) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (sameName(e.path(), name))
            return e.path();
    return folder / name;
}

// One file, counted in the job; false when it failed.
bool copyOne(const fs::path& from, const fs::path& to, MaintenanceJob* job) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    if (job) {
        ++job->files;
        std::error_code sizeEc;
        const auto size = fs::file_size(from, sizeEc);
        if (!sizeEc)
            job->bytes += size;
    }
    return true;
}

bool copyTree(const fs::path& source, const fs::path& target, MaintenanceJob* job) {
    std::error_code ec;
    fs::create_directory(target, ec);
    if (ec)
        throw fs::filesystem_error("cannot create folder", target, ec);
    for (const auto& e : fs::directory_iterator(source)) {
        if (job && job->cancelled())
            return false;
        const fs::path name = e.path().filename();
        std::error_code typeEc;
        const auto status = e.symlink_status(typeEc);
        if (fs::is_symlink(status)) {
            // A link could lead anywhere; a backup holds real files only.
            _log("CopyAllSubFolders - link skipped " + u8(e.path()), logcat::Trace);
            continue;
        }
        if (fs::is_directory(status)) {
            bool ok = false;
            try {
                ok = copyTree(e.path(), target / name, job);
            } catch (const std::exception&) {
            }
            if (job && job->cancelled())
                return false;
            if (!ok) {
                _log("CopyAllSubFolders - problem copying folder " + u8(name), logcat::Error);
                if (job)
                    ++job->failures;
            }
        } else if (!copyOne(e.path(), target / name, job)) {
            _log("CopyAllSubFolders - unable to copy file " + u8(name), logcat::Error);
            if (job)
                ++job->failures;
        }
    }
    return true;
}

bool removeKeeping(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const fs::path p = e.path();
        std::error_code ec;
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            if (sameName(p, "fonts"))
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

// Moves everything of `staged` into `target`, folder by folder; a file already there is
// replaced. `skip` (a top-level name) is left in the staging folder.
void moveIn(const fs::path& staged, const fs::path& target, const std::string& skip) {
    fs::create_directories(target);
    for (const auto& e : fs::directory_iterator(staged)) {
        const fs::path name = e.path().filename();
        if (!skip.empty() && lower(u8(name)) == skip)
            continue;
        // As Windows would: "MERVO" of a distribution goes into the existing "mervo".
        const fs::path to = fileIgnoringCase(target, name);
        std::error_code ec;
        if (e.is_directory() && fs::is_directory(to, ec)) {
            moveIn(e.path(), to, "");
            continue;
        }
        if (fs::exists(fs::symlink_status(to, ec)) && !fs::is_directory(to, ec))
            fs::remove(to);
        fs::rename(e.path(), to);
    }
}

fs::path stagingFolder(const fs::path& working) {
    fs::path w = fs::absolute(working).lexically_normal();
    if (!w.has_filename())
        w = w.parent_path();
    return w.parent_path() / (u8(w.filename()) + ".mervo-staging");
}

void removeQuietly(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Copies `source` to a staging folder, then clears `working` (when `wipe`) and moves the
// staged tree in. `program` is where the source's mervo.exe goes; "" when it is not taken.
Outcome stageAndMove(const fs::path& source, const fs::path& working,
                     const std::vector<fs::path>& wipe, const fs::path& program,
                     MaintenanceJob* job, const char* what) {
    Outcome out;
    const fs::path staging = stagingFolder(working);
    removeQuietly(staging);
    if (job) {
        const TreeSize size = countTree(source);
        job->totalFiles = size.files;
        job->totalBytes = size.bytes;
    }
    MaintenanceJob own;
    MaintenanceJob* j = job ? job : &own;
    const uint64_t failuresBefore = j->failures;
    if (!CopyAllSubFolders(source, staging, j) || j->failures != failuresBefore) {
        removeQuietly(staging);
        out.cancelled = j->cancelled();
        out.message = std::string(what) + " failed: not every file of " + u8(source) +
                      " could be read; the working folder was left as it was.";
        return out;
    }
    useFrameworkNames(staging);
    try {
        for (const auto& folder : wipe)
            if (fs::exists(folder))
                RemoveDirAll(folder);
        const fs::path stagedProgram = findIgnoringCase(staging, "mervo.exe");
        if (!program.empty() && fs::exists(stagedProgram)) {
            std::error_code ec;
            fs::remove(program, ec);
            fs::create_directories(program.parent_path());
            fs::rename(stagedProgram, program);
            out.folder = program;
        }
        // The running program is never overwritten.
        moveIn(staging, working, "mervo.exe");
        removeQuietly(staging);
    } catch (const std::exception& e) {
        _log(std::string(what) + " - " + e.what(), logcat::Error);
        out.message = std::string(what) + " failed: " + e.what() +
                      "\r\nThe complete copy is kept in " + u8(staging);
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace

TreeSize countTree(const fs::path& folder) {
    TreeSize size;
    std::error_code ec;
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

bool CopyAllSubFolders(const fs::path& source, const fs::path& target, MaintenanceJob* job) {
    _log("CopyAllSubFolders - from " + u8(source) + " to " + u8(target), logcat::Debug);
    // A copy into its own source would copy itself again at every level.
    if (isInside(target, source)) {
        _log("CopyAllSubFolders - " + u8(target) + " lies inside " + u8(source), logcat::Error);
        return false;
    }
    try {
        return copyTree(source, target, job);
    } catch (const std::exception& e) {
        _log(std::string("CopyAllSubFolders - ") + e.what(), logcat::Error);
        return false;
    }
}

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
    const auto at = field.find("MERVO-");
    return at == std::string::npos ? field : field.substr(0, at);
}

std::string restoredProgramName(const fs::path& backupFolder) {
    fs::path b = backupFolder;
    if (!b.has_filename())
        b = b.parent_path();
    const std::string name = u8(b.filename());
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
    fs::path i = fs::weakly_canonical(fs::absolute(inner), ec);
    if (ec)
        i = fs::absolute(inner).lexically_normal();
    fs::path o = fs::weakly_canonical(fs::absolute(outer), ec);
    if (ec)
        o = fs::absolute(outer).lexically_normal();
    auto ii = i.begin();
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
    if (isInside(target, working)) {
        out.message = "The backup target " + u8(target) +
                      " lies inside the folder being backed up.\r\nChoose a folder outside " +
                      u8(working) + ".";
        return out;
    }
    out.folder = target / folderName;
    if (job) {
        const TreeSize size = countTree(working);
        job->totalFiles = size.files;
        job->totalBytes = size.bytes;
    }
    const bool existed = fs::exists(out.folder, ec);
    const bool ok = CopyAllSubFolders(working, out.folder, job);
    if (!ok || (job && job->cancelled())) {
        out.cancelled = job && job->cancelled();
        if (!existed)
            removeQuietly(out.folder);
        out.message = out.cancelled ? "Backup cancelled" : "Backup failed";
        _log("Modules and MERVO backup failed to " + u8(out.folder), logcat::Error);
        return out;
    }
    _log("Modules and MERVO backup successful to\r\n" + u8(out.folder), logcat::Detail);
    out.ok = true;
    return out;
}

Outcome runRestore(const fs::path& backup, const fs::path& working, bool wipe,
                   MaintenanceJob* job) {
    _log("Restore MERVO ...", logcat::Detail);
    const fs::path program = working / restoredProgramName(backup);
    _log("Restore MERVO - restoring " + u8(program.filename()), logcat::Detail);
    std::vector<fs::path> clear;
    if (wipe)
        clear.push_back(working);
    Outcome out = stageAndMove(backup, working, clear, program, job, "Restore MERVO");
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
    std::vector<fs::path> clear;
    if (wipe)
        clear = {working / "mervo", working / "mervo-cfg"};
    Outcome out = stageAndMove(root, working, clear, working / programName, job, "Install MERVO");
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
    if (job) {
        const TreeSize size = countTree(working / "mervo");
        job->totalFiles = size.files;
        job->totalBytes = size.bytes;
    }
    if (!CopyAllSubFolders(working / "mervo", code, job)) {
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
    std::replace(r.begin(), r.end(), '\\', '/');
    if (r.empty() || r.front() == '/')
        return std::nullopt;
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
