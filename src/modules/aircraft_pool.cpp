/*
 * Gathers aircraft folder names into one pool. It first takes the sub-folders of SimObjects
 * Airplanes and Rotorcraft under the simulator root cut from the aircraft path. It then adds those
 * of the aircraft folder of each add-on package listed in an add-ons.cfg under each of three
 * settings roots. Folder names from the simulator's files are matched in any case, with
 * backslashes turned into the platform's separator, and a manifest's aircraft path must stay
 * inside its package. filterAircraftPool then narrows the pool with an IdentMatcher pattern.
 */
#include "modules/aircraft_pool.h"

#include "log/event_log.h"
#include "modules/ident.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace mervo {
namespace fs = std::filesystem;

namespace {

// The roots are looked up in this order, and log lines number them 1 to 3 to match.
constexpr std::array<const char*, 3> kRootVariables = {"APPDATA", "PROGRAMDATA", "LOCALAPPDATA"};

void addonLog(const std::string& text, uint8_t category = logcat::Trace) {
    _log(text, category);
}

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Paths in the simulator's files are written with backslashes.
std::string nativeSeparators(std::string s) {
#ifndef _WIN32
    // On Windows the text is returned as is.
    std::replace(s.begin(), s.end(), '\\', '/');
#endif
    return s;
}

// The entry of `folder` named `name` in any case: the simulator's files name folders in a case
// that a case-sensitive file system need not share. The exact name wins.
fs::path childNoCase(const fs::path& folder, const fs::path& name) {
    fs::path exact = folder / name;
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    const std::string wanted = text::toLower(text::pathToUtf8(name));
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (text::toLower(text::pathToUtf8(it->path().filename())) == wanted)
            return it->path();
    // With no match the exact path is returned; it does not exist, so the callers' checks on it
    // fail.
    return exact;
}

fs::path resolveNoCase(const fs::path& base, const fs::path& relative) {
    fs::path p = base;
    // Each part is looked up in turn below the last one found; empty and "." parts are skipped.
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".")
            continue;
        p = childNoCase(p, part);
    }
    return p;
}

// Names of the sub-folders of `folder`, sorted; nullopt when it cannot be listed.
std::optional<std::vector<std::string>> subFolders(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::vector<std::string> names;
    // An error part way through ends the list with the names found so far; only a failure to open
    // the folder gives nullopt.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_directory(ec2))
            names.push_back(text::pathToUtf8(it->path().filename()));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return text::toLower(a) < text::toLower(b);
    });
    return names;
}

// A path from a package manifest stays inside its package: relative, without "..".
bool staysInside(const fs::path& relative) {
    // Called after lexically_normal, which folds inner "..": "a/../../b" becomes "../b" and is
    // refused, while "SimObjects/Airplanes/x" is kept.
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory())
        return false;
    for (const fs::path& part : relative)
        if (part == "..")
            return false;
    return true;
}

std::string withSeparator(std::string s) {
    // An empty text stays empty; "C:/x" gets the platform separator appended.
    if (!s.empty() && s.back() != '/' && s.back() != '\\')
        s += static_cast<char>(fs::path::preferred_separator);
    return s;
}

// The aircraft path of a package's add-on.xml: the <path> of the last SimObjects component of
// airplanes or rotorcraft.
std::string manifestAircraftPath(const std::vector<std::string>& lines) {
    std::string found;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are cleaned and lowercased, so the returned path is lowercase; resolveNoCase still
        // finds the folder.
        const std::string line = text::toLower(cleanAddonLine(lines[i]));
        if (line.find("<category>simobjects</category>") == std::string::npos ||
            i + 1 >= lines.size())
            continue;
        // The line after a category line is consumed and never tested as a category line itself;
        // the last matching component wins, since found is overwritten.
        const std::string next = text::toLower(cleanAddonLine(lines[++i]));
        const auto open = next.find("<path>");
        if (open == std::string::npos || (next.find("airplanes") == std::string::npos &&
                                          next.find("rotorcraft") == std::string::npos))
            continue;
        // 6 is the length of "<path>"; without "</path>" the rest of the line is taken.
        const size_t from = open + 6;
        const auto close = next.find("</path>", from);
        found = next.substr(from, close == std::string::npos ? std::string::npos : close - from);
    }
    return found;
}

} // namespace

std::array<std::optional<fs::path>, 3> addonSettingsRoots() {
    std::array<std::optional<fs::path>, 3> roots;
    for (size_t i = 0; i < roots.size(); ++i) {
#ifdef _WIN32
        // The wide form: a user folder outside the ANSI code page keeps its name.
        const std::string name = kRootVariables[i];
        const std::wstring wide(name.begin(), name.end());
        // An empty variable counts as unset.
        if (const wchar_t* v = _wgetenv(wide.c_str()); v && *v)
            roots[i] = fs::path(v);
#else
        if (const char* v = std::getenv(kRootVariables[i]); v && *v)
            roots[i] = text::utf8ToPath(v);
#endif
    }
    return roots;
}

std::string cleanAddonLine(std::string_view line) {
    static constexpr std::string_view kKept = " ()-./:;<=>[\\]_";
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters and digits and the listed punctuation are kept. Quotes, tabs and
        // bytes of 128 and above are dropped, so a line Path="X" becomes Path=X.
        if ((u < 128 && std::isalnum(u)) || kKept.find(c) != std::string_view::npos)
            out += c;
    }
    return out;
}

void searchAddonAircraft(const AircraftPoolSources& s, std::vector<std::string>& pool) {
    addonLog("[ADDON] Starting Add-ons Search");
    for (size_t r = 0; r < s.settingsRoots.size(); ++r) {
        const std::string n = std::to_string(r + 1);
        addonLog("[ADDON] GetCurrentDir " + text::pathToUtf8(s.workingFolder));
        addonLog("[ADDON] Flt Sim Path " + s.simFolder);
        addonLog("[ADDON] FS Ver " + s.versionText);
        // With no version, every root is skipped and each logs why.
        if (s.versionText.empty()) {
            addonLog("[ADDON] No add-ons available - FS version not known");
            continue;
        }
        // Prepar3D v4 keeps its add-ons.cfg under "Prepar3D v4", v5 (and later) under "v5".
        const std::string vendor = s.versionText.starts_with("4") ? "lockheed martin\\prepar3d v4"
                                                                  : "lockheed martin\\prepar3d v5";
        addonLog("[ADDON] Roaming " + vendor);
        const fs::path vendorPath = text::utf8ToPath(nativeSeparators(vendor));
        if (!s.settingsRoots[r]) {
            // An unset variable names no folder; the bare vendor path would be the drive root.
            addonLog("[ADDON] Addon Path (" + n + ") = " + nativeSeparators("\\" + vendor) +
                     nativeSeparators("\\add-ons.cfg"));
            continue;
        }
        // The vendor folders and add-ons.cfg are each found in any case below the root.
        const fs::path cfg = resolveNoCase(*s.settingsRoots[r], vendorPath / "add-ons.cfg");
        addonLog("[ADDON] Addon Path (" + n + ") = " + text::pathToUtf8(cfg));
        std::error_code ec;
        if (!fs::is_regular_file(cfg, ec))
            continue;
        addonLog("[ADDON] Valid Path Found (" + n + ") = " + text::pathToUtf8(cfg), logcat::Debug);
        const auto lines = text::readTextLines(cfg);
        if (!lines)
            continue;
        for (size_t i = 0; i < lines->size(); ++i) {
            // A line holding "[Package." makes the next line the package entry; that line is
            // consumed, and its first five characters are dropped before the rest is read as a
            // path.
            if (cleanAddonLine((*lines)[i]).find("[Package.") == std::string::npos ||
                i + 1 >= lines->size())
                continue;
            const std::string value = cleanAddonLine((*lines)[++i]);
            if (value.size() <= 5)
                continue;
            const std::string packageText = nativeSeparators(value.substr(5));
            fs::path package = text::utf8ToPath(packageText);
            // A relative package path is taken from the folder of the add-ons.cfg naming it.
            if (package.is_relative())
                package = cfg.parent_path() / package;
            package = package.lexically_normal();
            if (packageText.find("BVAIP") != std::string::npos)
                continue;
            if (!isDir(package)) {
                addonLog("[ADDON] Package not found (" + n + ") = " + text::pathToUtf8(package));
                continue;
            }
            // The manifest name is matched in any case.
            const fs::path manifest = childNoCase(package, "add-on.xml");
            if (!fs::is_regular_file(manifest, ec))
                continue;
            addonLog("[ADDON] Processing XML Add-ons = " + text::pathToUtf8(manifest));
            const auto xml = text::readTextLines(manifest);
            // An unreadable manifest, or one with no SimObjects airplanes or rotorcraft path, adds
            // nothing.
            const std::string aircraftText = xml ? manifestAircraftPath(*xml) : std::string();
            if (aircraftText.empty())
                continue;
            const fs::path aircraftRelative =
                text::utf8ToPath(nativeSeparators(aircraftText)).lexically_normal();
            if (!staysInside(aircraftRelative)) {
                addonLog("[ADDON] Aircraft path outside its package (" + n + ") = " + aircraftText);
                continue;
            }
            // Each part of the aircraft path is found in any case inside the package, and its
            // sub-folders join the pool after the standard ones.
            const fs::path folder = resolveNoCase(package, aircraftRelative);
            if (!isDir(folder))
                continue;
            addonLog("[ADDON] Aircraft Dir found (" + n +
                     ") = " + withSeparator(text::pathToUtf8(folder)));
            auto names = subFolders(folder);
            if (!names)
                return;
            pool.insert(pool.end(), names->begin(), names->end());
        }
    }
    addonLog("[ADDON] Add-ons Search completed");
}

std::vector<std::string> gatherAircraftPool(const AircraftPoolSources& s) {
    std::vector<std::string> pool;
    // The root is the aircraft path up to "simobjects" in any case:
    // "C:\P3D\SimObjects\Airplanes\X" gives "C:\P3D\".
    const auto at = text::toLower(s.aircraftPath).find("simobjects");
    const std::string root = at == std::string::npos ? std::string() : s.aircraftPath.substr(0, at);
    addonLog("ac path=" + root);
    addonLog("[ADDON] Processing P3D SimObjects aircraft..." + root);
    // Without a root the pool stays empty and no add-on search runs.
    if (root.empty())
        return pool;
    const fs::path simRoot = text::utf8ToPath(root);
    const struct {
        const char* folder;
        const char* line;
    } standard[] = {
        {"Airplanes", "[ADDON] Processing P3D SimObjects/airplanes aircraft..."},
        {"Rotorcraft", "[ADDON] Processing P3D SimObjects/rotorcraft aircraft..."},
    };
    for (const auto& st : standard) {
        auto names = subFolders(resolveNoCase(simRoot, fs::path("SimObjects") / st.folder));
        addonLog(st.line);
        // A standard folder that cannot be listed ends the gather with the names found so far, and
        // no add-on search runs.
        if (!names)
            return pool;
        pool.insert(pool.end(), names->begin(), names->end());
    }
    searchAddonAircraft(s, pool);
    return pool;
}

std::vector<std::string> filterAircraftPool(const std::vector<std::string>& pool,
                                            std::string_view pattern) {
    // An empty pattern keeps the whole pool; otherwise the matching names keep their pool order.
    if (pattern.empty())
        return pool;
    const IdentMatcher matcher(pattern);
    std::vector<std::string> shown;
    for (const auto& name : pool)
        if (matcher.matches(name))
            shown.push_back(name);
    return shown;
}

} // namespace mervo
