/*
 * Reads a package folder to find its module and whether it is complete, compares version texts to
 * choose between import, upgrade, overwrite and downgrade, and installs or builds module packages.
 * An import lists the files of the package's two module folders as ImportFile records, writes each
 * beside its target, then renames them in, and uses the same records to undo the moves when a step
 * fails. An export first checks that the target lies outside every folder it copies. It then
 * copies the module's scripts, readme, listing, default settings and extras.txt entries into a
 * package folder with a free name. The extras.txt parser serves both that check and the extras
 * copy.
 */
#include "maintenance/module_package.h"

#include "log/event_log.h"
#include "maintenance/maintenance.h"
#include "modules/module_files.h"
#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

namespace mervo::maintenance {
namespace {

std::string u8(const fs::path& p) {
    return text::pathToUtf8(p);
}

// symlink_status makes a link never count as the file or folder it points to; any error yields
// false.
bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}
bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// Bytes are cast to unsigned char before tolower, because passing it a negative char value is
// undefined.
std::string lowerText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One file of an import: written beside its target first, moved in with the others.
struct ImportFile {
    // from is the package file, target its final place, staged the copy written beside it (name +
    // ".mervo-import"), and old where an existing target is set aside (name + ".mervo-old").
    fs::path from, target, staged, old;
    // hadOld is set once the existing target has been renamed to old, and moved once staged has
    // been renamed to target; rollBack reads both to know what to undo.
    bool hadOld = false, moved = false;
};

// Every regular file directly in `from`, bound for `to` (no sub-folders, no links).
bool listFilesOf(const fs::path& from, const fs::path& to, std::vector<ImportFile>& files) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(from, ec)) {
        // Links are logged and skipped rather than followed.
        if (fs::is_symlink(e.symlink_status(ec))) {
            _log("copyAircraftModule - link skipped " + u8(e.path()), logcat::Error);
            continue;
        }
        if (!e.is_regular_file(ec))
            continue;
        ImportFile f;
        f.from = e.path();
        f.target = to / e.path().filename();
        // Appending native strings adds the suffix to the whole file name: "ident.lua" is staged
        // as "ident.lua.mervo-import".
        f.staged = to / (e.path().filename().native() + fs::path(".mervo-import").native());
        f.old = to / (e.path().filename().native() + fs::path(".mervo-old").native());
        files.push_back(std::move(f));
    }
    // False when the folder could not be iterated, for example when it does not exist.
    return !ec;
}

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Puts back what the moves changed; the staged copies go.
void rollBack(std::vector<ImportFile>& files) {
    std::error_code ec;
    for (auto& f : files) {
        // For a moved file, the new target goes and the set-aside old file, if any, is renamed
        // back.
        if (f.moved) {
            fs::remove(f.target, ec);
            if (f.hadOld)
                fs::rename(f.old, f.target, ec);
        } else if (f.hadOld && !fs::exists(fs::symlink_status(f.target, ec))) {
            fs::rename(f.old, f.target, ec);
        }
        // The staged copy is removed for every record; for moved files that name is already gone
        // and the remove fails quietly.
        removeQuietly(f.staged);
    }
}

} // namespace

PackageInfo LoadModuleInfo(const fs::path& folder) {
    PackageInfo info;
    _log("LoadModuleInfo - folder = " + u8(folder), logcat::Trace);
    if (folder.empty() || !isFolder(folder)) {
        info.status = "Invalid Folder";
        if (!folder.empty())
            _log("LoadModuleInfo - Error aircraft module not found = " + u8(folder), logcat::Error);
        return info;
    }
    // A package may hold its tree under a "modules" sub-folder; root points at whichever level
    // holds it.
    info.root = isFolder(folder / "modules") ? folder / "modules" : folder;
    std::vector<fs::path> modules;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(info.root / "mervo" / "aircrafts", ec))
        if (isFolder(e.path()))
            modules.push_back(e.path());
    if (modules.empty()) {
        info.status = "No module found";
        return info;
    }
    // Sorting makes the choice stable when several module folders exist: the first name in path
    // order is taken.
    std::sort(modules.begin(), modules.end());
    info.module = u8(modules.front().filename());
    ReadModuleInfo(modules.front() / "readme.txt", info.header);
    info.found = true;
    info.status = info.module;
    const fs::path code = modules.front();
    info.complete = isFolder(info.root / "mervo-cfg" / "aircrafts" / info.module) &&
                    isFile(code / "actions.lua") && isFile(code / "ident.lua") &&
                    isFile(code / "readme.txt");
    return info;
}

double moduleVersionNumber(const std::string& version) {
    std::string t = version;
    if (std::count(t.begin(), t.end(), '.') >= 2)
        t.erase(t.rfind('.'), 1);
    std::istringstream in(t);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    // The whole text must be a number: "1.2b" or an empty text fails here, is logged and gives 0.
    if (in.fail() || !(in >> std::ws).eof()) {
        _log("StrToFloatWithDecimalPoint - '" + t + "' is not a valid floating point value " +
                 version,
             logcat::Error);
        return 0;
    }
    return v;
}

ImportPlan importPlan(const std::string& m, const std::string& vp, const std::string& vi) {
    const double p = moduleVersionNumber(vp), i = moduleVersionNumber(vi);
    // 0 means nothing usable is installed (installedVersion gives "0.0" then), so it is a plain
    // import whatever the package version.
    if (i == 0)
        return {ImportKind::Import, "Import " + m + " Module v" + vp};
    // Package "1.3" over installed "1.2.5" compares 1.3 with 1.23 and gives Upgrade; "1.20" over
    // "1.2" compares equal and gives Overwrite.
    if (p > i)
        return {ImportKind::Upgrade, "Upgrade " + m + " Module v" + vi + " to v" + vp};
    if (p == i)
        return {ImportKind::Overwrite, "Overwrite " + m + " Module with existing v" + vp};
    return {ImportKind::Downgrade, "Downgrade " + m + " Module from v" + vi + " to v" + vp};
}

std::string installedVersion(const fs::path& working, const std::string& module) {
    ModuleHeader h;
    const fs::path readme = working / "mervo" / "aircrafts" / module / "readme.txt";
    // "0.0" also when the readme exists but ReadModuleInfo reports failure, which importPlan then
    // reads as not installed.
    if (!isFile(readme) || !ReadModuleInfo(readme, h))
        return "0.0";
    return h.version;
}

bool importModule(const PackageInfo& package, const fs::path& working,
                  std::vector<std::string>* copied, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!package.found || !package.complete)
        return fail("the package is incomplete");
    // The module name becomes a folder name here: it must be one plain name.
    if (!pathInside(working, package.module) || fs::path(package.module).has_parent_path()) {
        // A name with a parent part such as "a/b", or one pathInside rejects against working,
        // stops the import before anything is written.
        _log("copyAircraftModule - unsafe module name skipped " + package.module, logcat::Error);
        return fail("unsafe module name " + package.module);
    }
    const fs::path code = working / "mervo" / "aircrafts" / package.module;
    const fs::path cfg = working / "mervo-cfg" / "aircrafts" / package.module;
    std::vector<ImportFile> files;
    // Code files come first in files, then settings files; both folders must be readable or
    // nothing is touched.
    if (!listFilesOf(package.root / "mervo" / "aircrafts" / package.module, code, files) ||
        !listFilesOf(package.root / "mervo-cfg" / "aircrafts" / package.module, cfg, files))
        return fail("cannot read the package " + u8(package.root));

    std::error_code ec;
    // Recorded before create_directories so that on failure only folders this call made are
    // removed, never ones that held an earlier install.
    const bool codeExisted = isFolder(code), cfgExisted = isFolder(cfg);
    // Folders this import made go again when it fails.
    auto removeMadeFolders = [&] {
        std::error_code rm;
        if (!codeExisted)
            fs::remove_all(code, rm);
        if (!cfgExisted)
            fs::remove_all(cfg, rm);
    };
    fs::create_directories(code, ec);
    if (ec) {
        _log("copyAircraftModule - error with acPathMervo = " + u8(code), logcat::Error);
        removeMadeFolders();
        return fail("cannot create " + u8(code) + ": " + ec.message());
    }
    fs::create_directories(cfg, ec);
    if (ec) {
        _log("copyAircraftModule - error with acPathMervoCfg = " + u8(cfg), logcat::Error);
        removeMadeFolders();
        return fail("cannot create " + u8(cfg) + ": " + ec.message());
    }

    // First every file is written whole beside its target; only then are they moved in.
    for (auto& f : files) {
        const auto data = text::readFileBytes(f.from);
        // why starts as the read failure text and is handed to writeFileAtomic to receive that
        // function's own reason.
        std::string why = "cannot read " + u8(f.from);
        if (!data || !writeFileAtomic(f.staged, *data, &why)) {
            _log("copyAircraftModule - " + why, logcat::Error);
            // No target has changed yet at this point, so rollBack only deletes the staged copies
            // written so far.
            rollBack(files);
            removeMadeFolders();
            return fail(why);
        }
    }
    // The throwing overloads send the first failing status check or rename to the catch, with
    // hadOld and moved recording everything done up to then.
    try {
        for (auto& f : files) {
            if (fs::exists(fs::symlink_status(f.target))) {
                // A leftover old file is cleared first so the rename below finds that name free.
                fs::remove(f.old, ec);
                fs::rename(f.target, f.old);
                f.hadOld = true;
            }
            fs::rename(f.staged, f.target);
            f.moved = true;
        }
    } catch (const std::exception& e) {
        _log(std::string("copyAircraftModule - ") + e.what(), logcat::Error);
        rollBack(files);
        removeMadeFolders();
        return fail(e.what());
    }
    // The set-aside old files are deleted only once every file is in place; copied gets paths
    // relative to working, such as "mervo/aircrafts/B737/ident.lua".
    for (const auto& f : files) {
        if (f.hadOld)
            removeQuietly(f.old);
        if (copied)
            copied->push_back(u8(f.target.lexically_relative(working)));
    }
    return true;
}

std::string packageName(const std::string& module, const std::string& version) {
    std::string m = module, v = version;
    // Only spaces in the module and dots in the version are replaced; other characters pass
    // through.
    std::replace(m.begin(), m.end(), ' ', '_');
    std::replace(v.begin(), v.end(), '.', '_');
    return m + "_v" + v;
}

namespace {

struct ExtrasEntry {
    // True for an "f=" line, false for a "d=" line.
    bool file = false;
    std::string path; // relative to the working folder
};

// The "f=" and "d=" lines of extras.txt, spaces and tabs removed; nullopt when it cannot be
// opened.
std::optional<std::vector<ExtrasEntry>> readExtras(const fs::path& extras) {
    std::ifstream in(extras, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<ExtrasEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        line.erase(std::remove_if(line.begin(), line.end(),
                                  [](char c) { return c == ' ' || c == '\t' || c == '\r'; }),
                   line.end());
        // A line containing "f=" anywhere is a file entry even if it also has "d="; the path is
        // what follows the first match, so "  f = gauges/a.lua" gives "gauges/a.lua".
        const auto f = line.find("f="), d = line.find("d=");
        const bool file = f != std::string::npos;
        if (!file && d == std::string::npos)
            continue;
        entries.push_back({file, line.substr((file ? f : d) + 2)});
    }
    return entries;
}

} // namespace

fs::path freePackagePath(const fs::path& folder, const std::string& name,
                         const std::string& extension) {
    for (int n = 1;; ++n) {
        // n starts at 1 so the plain name is tried first, then "name (2)"; the loop only ends on a
        // free name.
        const std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        const fs::path p = folder / text::utf8ToPath(candidate + extension);
        std::error_code ec;
        // symlink_status makes a dangling link count as taken too.
        if (!fs::exists(fs::symlink_status(p, ec)))
            return p;
    }
}

std::optional<std::string> exportTargetProblem(const std::string& module, const fs::path& target,
                                               const fs::path& working) {
    std::vector<fs::path> sources = {working / "mervo" / "aircrafts" / module,
                                     working / "mervo-cfg" / "aircrafts" / module};
    // Only "d=" entries that resolve inside working and exist as folders join the sources; when
    // extras.txt cannot be opened, only the module's two folders are checked.
    if (const auto extras = readExtras(sources[1] / "extras.txt"))
        for (const auto& e : *extras)
            if (!e.file)
                if (const auto folder = pathInside(working, e.path); folder && isFolder(*folder))
                    sources.push_back(*folder);
    for (const auto& source : sources)
        if (isFolder(source) && isInside(target, source))
            return "The target folder " + u8(target) + " lies inside " + u8(source) +
                   ", which the export copies.\r\nChoose a folder outside it.";
    return std::nullopt;
}

fs::path CreateAircraftModule(const std::string& module, const std::string& version,
                              const fs::path& target, const fs::path& working, std::string* error,
                              MaintenanceJob* job) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return fs::path();
    };
    // The text "-- aircrafts --" in any letter case, and an empty name, are refused before
    // anything is written.
    if (lowerText(module) == "-- aircrafts --" || module.empty())
        return fail("no module selected");
    _log("CreateAircraftModule - " + module + "=" + version + "=" + u8(target) + "=" + u8(working),
         logcat::Detail);
    // A package written inside what it copies would copy itself without end.
    if (const auto problem = exportTargetProblem(module, target, working)) {
        _log("CreateAircraftModule - " + *problem, logcat::Error);
        return fail(*problem);
    }
    // Silent: a module without a listing (or the fallback module) is exported without one.
    writeFunctionsList(Folders::build(working), module, false);
    // What is already there is the user's: a package of the same name gets a free name.
    const fs::path package = freePackagePath(target, packageName(module, version));
    const fs::path code = package / "mervo" / "aircrafts" / module;
    const fs::path cfg = package / "mervo-cfg" / "aircrafts" / module;
    std::error_code ec;
    fs::create_directories(code, ec);
    // The settings folder is created only when the code folder was.
    if (!ec)
        fs::create_directories(cfg, ec);
    if (ec)
        return fail("cannot create " + u8(package) + ": " + ec.message());

    const fs::path fromCode = working / "mervo" / "aircrafts" / module;
    const fs::path fromCfg = working / "mervo-cfg" / "aircrafts" / module;
    const std::string listing = lowerText(module + "-functions.txt");
    // From the code folder, only .lua files other than user.lua, the "<module>-functions.txt"
    // listing and readme.txt are copied; names compare in lower case, the extension exactly.
    for (const auto& e : fs::directory_iterator(fromCode, ec)) {
        if (!isFile(e.path()))
            continue;
        const std::string name = lowerText(u8(e.path().filename()));
        const bool lua = e.path().extension() == ".lua" && name != "user.lua";
        if (lua || name == listing || name == "readme.txt")
            fs::copy_file(e.path(), code / e.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        // The first failed copy ends the export at once.
        if (ec)
            return fail("cannot copy " + u8(e.path()) + ": " + ec.message());
    }
    // Set when iterating the code folder failed, which also ends the loop early.
    if (ec)
        return fail("cannot read " + u8(fromCode) + ": " + ec.message());
    std::error_code cfgEc;
    // cfgEc takes only iteration errors, so a missing settings folder is no failure; copy errors
    // for .default files go into ec and are reported further down.
    for (const auto& e : fs::directory_iterator(fromCfg, cfgEc))
        if (isFile(e.path()) && e.path().extension() == ".default")
            fs::copy_file(e.path(), cfg / e.path().filename(), fs::copy_options::overwrite_existing,
                          ec);
    const fs::path extras = fromCfg / "extras.txt";
    bool extrasOk = true;
    if (isFile(extras)) {
        _log("createAircraftModule - Extras.txt found", logcat::Debug);
        fs::copy_file(extras, cfg / "extras.txt", fs::copy_options::overwrite_existing, ec);
        // Entries resolve against working and land at the same relative path inside the package.
        extrasOk = CreateAircraftExtras(extras, working, package, job);
    }
    // Checked before the errors so a cancelled export removes its partial package and reports
    // "Export cancelled".
    if (job && job->cancelled()) {
        std::error_code rm;
        fs::remove_all(package, rm);
        return fail("Export cancelled");
    }
    if (ec)
        return fail(ec.message());
    if (!extrasOk)
        return fail("not every folder named in " + u8(extras) + " could be copied");
    return package;
}

bool CreateAircraftExtras(const fs::path& extras, const fs::path& source, const fs::path& target,
                          MaintenanceJob* job) {
    _log("CreateAircraftExtras - " + u8(extras) + " => " + u8(source) + " ==>> " + u8(target),
         logcat::Debug);
    const auto entries = readExtras(extras);
    if (!entries) {
        _log("CreateAircraftExtras - Error assigning and resetting file - " + u8(extras) +
                 " cannot open",
             logcat::Error);
        return false;
    }
    bool ok = true;
    for (const auto& [file, p] : *entries) {
        // Checked before each entry; the remaining entries are dropped and the caller reads the
        // cancellation from the job.
        if (job && job->cancelled())
            break;
        const auto from = pathInside(source, p);
        const auto to = pathInside(target, p);
        // An entry whose path escapes either root is skipped and leaves ok unchanged.
        if (!from || !to) {
            _log("CreateAircraftExtras - path outside the folder skipped - " + p, logcat::Error);
            continue;
        }
        std::error_code ec;
        if (file) {
            _log("CreateAircraftExtras - Copy File " + u8(source) + " => " + u8(target) + " - " + p,
                 logcat::Debug);
            // A missing source file is skipped silently, and file copy errors do not change ok.
            if (isFile(*from)) {
                _log("CreateAircraftExtras - File found = " + u8(*from), logcat::Debug);
                fs::create_directories(to->parent_path(), ec);
                fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
            }
        } else {
            _log("CreateAircraftExtras - Copy Folder " + u8(source) + " => " + u8(target) + " - " +
                     p,
                 logcat::Debug);
            if (isFolder(*from)) {
                _log("CreateAircraftExtras - Dir found = " + u8(*from), logcat::Debug);
                // A folder holding the package would copy the package into itself, so it is
                // refused and the result becomes false.
                if (isInside(target, *from)) {
                    _log("CreateAircraftExtras - the package lies inside " + u8(*from) +
                             ": not copied",
                         logcat::Error);
                    ok = false;
                    continue;
                }
                fs::create_directories(to->parent_path(), ec);
                // The copy is written before ok so an earlier failure does not stop later folders
                // from being copied.
                ok = CopyAllSubFolders(*from, *to, job) && ok;
            }
        }
    }
    return ok;
}

} // namespace mervo::maintenance
