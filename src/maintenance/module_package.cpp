#include "maintenance/module_package.h"

#include "log/event_log.h"
#include "maintenance/maintenance.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <fstream>
#include <locale>
#include <sstream>
#include <system_error>

namespace mervo::maintenance {
namespace {

std::string u8(const fs::path& p) {
    return text::pathToUtf8(p);
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}
bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

std::string lowerText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every regular file directly in `from` into `to` (no sub-folders, no links).
bool copyFilesOf(const fs::path& from, const fs::path& to, const fs::path& working,
                 std::vector<std::string>* copied) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(from, ec)) {
        if (fs::is_symlink(e.symlink_status(ec))) {
            _log("copyAircraftModule - link skipped " + u8(e.path()), logcat::Error);
            continue;
        }
        if (!e.is_regular_file(ec))
            continue;
        std::error_code copyEc;
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing,
                      copyEc);
        if (!copyEc && copied)
            copied->push_back(u8((to / e.path().filename()).lexically_relative(working)));
    }
    return !ec;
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
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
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
    if (i == 0)
        return {ImportKind::Import, "Import " + m + " Module v" + vp};
    if (p > i)
        return {ImportKind::Upgrade, "Upgrade " + m + " Module v" + vi + " to v" + vp};
    if (p == i)
        return {ImportKind::Overwrite, "Overwrite " + m + " Module with existing v" + vp};
    return {ImportKind::Downgrade, "Downgrade " + m + " Module from v" + vi + " to v" + vp};
}

std::string installedVersion(const fs::path& working, const std::string& module) {
    ModuleHeader h;
    const fs::path readme = working / "mervo" / "aircrafts" / module / "readme.txt";
    if (!isFile(readme) || !ReadModuleInfo(readme, h))
        return "0.0";
    return h.version;
}

bool importModule(const PackageInfo& package, const fs::path& working,
                  std::vector<std::string>* copied) {
    if (!package.found || !package.complete)
        return false;
    // The module name becomes a folder name here: it must be one plain name.
    if (!pathInside(working, package.module) || fs::path(package.module).has_parent_path()) {
        _log("copyAircraftModule - unsafe module name skipped " + package.module, logcat::Error);
        return false;
    }
    const fs::path code = working / "mervo" / "aircrafts" / package.module;
    const fs::path cfg = working / "mervo-cfg" / "aircrafts" / package.module;
    std::error_code ec;
    fs::create_directories(code, ec);
    if (ec) {
        _log("copyAircraftModule - error with acPathMervo = " + u8(code), logcat::Error);
        return false;
    }
    fs::create_directories(cfg, ec);
    if (ec) {
        _log("copyAircraftModule - error with acPathMervoCfg = " + u8(cfg), logcat::Error);
        return false;
    }
    bool ok =
        copyFilesOf(package.root / "mervo" / "aircrafts" / package.module, code, working, copied);
    const fs::path fromCfg = package.root / "mervo-cfg" / "aircrafts" / package.module;
    ok = copyFilesOf(fromCfg, cfg, working, copied) && ok;
    return ok;
}

std::string packageName(const std::string& module, const std::string& version) {
    std::string m = module, v = version;
    std::replace(m.begin(), m.end(), ' ', '_');
    std::replace(v.begin(), v.end(), '.', '_');
    return m + "_v" + v;
}

fs::path CreateAircraftModule(const std::string& module, const std::string& version,
                              const fs::path& target, const fs::path& working, std::string* error,
                              MaintenanceJob* job) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return fs::path();
    };
    if (lowerText(module) == "-- aircrafts --" || module.empty())
        return fail("no module selected");
    _log("CreateAircraftModule - " + module + "=" + version + "=" + u8(target) + "=" + u8(working),
         logcat::Detail);
    const fs::path package = target / packageName(module, version);
    const fs::path code = package / "mervo" / "aircrafts" / module;
    const fs::path cfg = package / "mervo-cfg" / "aircrafts" / module;
    std::error_code ec;
    fs::create_directories(code, ec);
    if (!ec)
        fs::create_directories(cfg, ec);
    if (ec)
        return fail("cannot create " + u8(package) + ": " + ec.message());

    const fs::path fromCode = working / "mervo" / "aircrafts" / module;
    const fs::path fromCfg = working / "mervo-cfg" / "aircrafts" / module;
    const std::string listing = lowerText(module + "-functions.txt");
    for (const auto& e : fs::directory_iterator(fromCode, ec)) {
        if (!isFile(e.path()))
            continue;
        const std::string name = lowerText(u8(e.path().filename()));
        const bool lua = e.path().extension() == ".lua" && name != "user.lua";
        if (lua || name == listing || name == "readme.txt")
            fs::copy_file(e.path(), code / e.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        if (ec)
            return fail("cannot copy " + u8(e.path()) + ": " + ec.message());
    }
    if (ec)
        return fail("cannot read " + u8(fromCode) + ": " + ec.message());
    std::error_code cfgEc;
    for (const auto& e : fs::directory_iterator(fromCfg, cfgEc))
        if (isFile(e.path()) && e.path().extension() == ".default")
            fs::copy_file(e.path(), cfg / e.path().filename(), fs::copy_options::overwrite_existing,
                          ec);
    const fs::path extras = fromCfg / "extras.txt";
    if (isFile(extras)) {
        _log("createAircraftModule - Extras.txt found", logcat::Debug);
        fs::copy_file(extras, cfg / "extras.txt", fs::copy_options::overwrite_existing, ec);
        CreateAircraftExtras(extras, working, package, job);
    }
    if (job && job->cancelled()) {
        std::error_code rm;
        fs::remove_all(package, rm);
        return fail("Export cancelled");
    }
    if (ec)
        return fail(ec.message());
    return package;
}

void CreateAircraftExtras(const fs::path& extras, const fs::path& source, const fs::path& target,
                          MaintenanceJob* job) {
    _log("CreateAircraftExtras - " + u8(extras) + " => " + u8(source) + " ==>> " + u8(target),
         logcat::Debug);
    std::ifstream in(extras, std::ios::binary);
    if (!in) {
        _log("CreateAircraftExtras - Error assigning and resetting file - " + u8(extras) +
                 " cannot open",
             logcat::Error);
        return;
    }
    std::string line;
    while (std::getline(in, line) && !(job && job->cancelled())) {
        line.erase(std::remove_if(line.begin(), line.end(),
                                  [](char c) { return c == ' ' || c == '\t' || c == '\r'; }),
                   line.end());
        const auto f = line.find("f="), d = line.find("d=");
        const bool file = f != std::string::npos;
        if (!file && d == std::string::npos)
            continue;
        const std::string p = line.substr((file ? f : d) + 2);
        const auto from = pathInside(source, p);
        const auto to = pathInside(target, p);
        if (!from || !to) {
            _log("CreateAircraftExtras - path outside the folder skipped - " + p, logcat::Error);
            continue;
        }
        std::error_code ec;
        if (file) {
            _log("CreateAircraftExtras - Copy File " + u8(source) + " => " + u8(target) + " - " + p,
                 logcat::Debug);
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
                fs::create_directories(to->parent_path(), ec);
                CopyAllSubFolders(*from, *to, job);
            }
        }
    }
}

} // namespace mervo::maintenance
