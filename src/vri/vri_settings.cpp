/*
 * Reads and writes the panel settings file as lines of the form VRI["KEY"]=value, reads the FSUIPC
 * ini's [VRInsight] entries, and builds the setup summary for the simulator link and the MCP.
 * parseVriSettings starts from given settings and overrides only the keys it knows, and
 * vriSettingsLines writes them back in a fixed order. runSetupCheck combines the settings, the
 * entries from readVriEntries and the link facts into two lists of summary lines and their flags.
 * runVriCheck is a console check: it sets the program folders first, gathers these inputs itself,
 * prints both lists and returns an exit code.
 */
#include "vri/vri_settings.h"

#include "link/sim_link.h"
#include "log/event_log.h"
#include "settings/config_files.h"
#include "settings/ini_store.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace mervo::vri {
namespace fs = std::filesystem;

namespace {

// Drops spaces and tabs anywhere in the text, not only at the ends, so ‹VRI[ "TYPE" ] = 2› becomes
// ‹VRI["TYPE"]=2›.
std::string withoutBlanks(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t')
            r += c;
    return r;
}

void eraseFirst(std::string& s, std::string_view what) {
    if (const size_t at = s.find(what); at != std::string::npos)
        s.erase(at, what.size());
}

// std::stol skips leading whitespace, takes a sign and stops at the first non-digit; the length
// check turns a partial read such as "12;" into an invalid_argument, while "12" gives 12.
int number(const std::string& value) {
    size_t used = 0;
    const long n = std::stol(value, &used); // throws on text that is no number
    if (used != value.size())
        throw std::invalid_argument("'" + value + "' is not a valid integer value");
    return int(n);
}

} // namespace

// Lines without '=' are skipped and unknown keys are ignored. The first value that fails to
// convert stops the loop: later lines keep the values of `s`, earlier lines keep what they set,
// and `error` gets that line and the message.
VriSettings parseVriSettings(const std::vector<std::string>& lines, VriSettings s,
                             std::string* error) {
    for (const std::string& raw : lines) {
        std::string line = withoutBlanks(raw);
        // The prefix in any case: VRI["
        if (line.size() >= 5 && text::istartsWith(line, "VRI[\""))
            line.erase(0, 5);
        // Only the first ‹"]› is removed, the one that closes the key, so VRI["DELAY"]=10 becomes
        // DELAY=10; everything after '=' is kept as the value, and ENABLED and CDU compare it
        // exactly with "1".
        eraseFirst(line, "\"]");
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = text::toUpper(line.substr(0, eq));
        const std::string value = line.substr(eq + 1);
        // Worked DELAY values: 10 gives 10 / 5.0 = 2, index 1; 15 gives index 2; 0 gives -1,
        // clamped to index 0.
        try {
            if (key == "ENABLED")
                s.mcpEnabled = value == "1";
            else if (key == "TYPE")
                s.type = std::clamp(number(value), 0, 3);
            else if (key == "COMPORT")
                s.mcpPort = std::clamp(number(value), 0, kMaxComPort);
            else if (key == "DELAY")
                // Nearest whole number of 5-second steps, halves to the even one.
                s.delayIndex =
                    std::clamp(int(std::nearbyint(number(value) / 5.0)) - 1, 0, kDelayCount - 1);
            else if (key == "CDU")
                s.cduEnabled = value == "1";
            else if (key == "COMCDU")
                s.cduPort = std::clamp(number(value), 0, kMaxComPort);
        } catch (const std::exception& e) {
            // Reports the raw line, not the line with its blanks removed.
            if (error)
                *error = raw + ": " + e.what();
            break;
        }
    }
    return s;
}

// DELAY is written in seconds from delaySeconds(), not as the index, so parseVriSettings turns it
// back into an index when it is read.
std::vector<std::string> vriSettingsLines(const VriSettings& s) {
    return {"VRI[\"ENABLED\"]=" + std::string(s.mcpEnabled ? "1" : "0"),
            "VRI[\"TYPE\"]=" + std::to_string(s.type),
            "VRI[\"COMPORT\"]=" + std::to_string(s.mcpPort),
            "VRI[\"DELAY\"]=" + std::to_string(s.delaySeconds()),
            "VRI[\"CDU\"]=" + std::string(s.cduEnabled ? "1" : "0"),
            "VRI[\"COMCDU\"]=" + std::to_string(s.cduPort)};
}

// A missing file is first created from its template. False means it could not be created or read;
// a value that fails to parse is only logged, and the result still holds the keys read before it,
// over the starting values in `out`.
bool loadVriSettingsFile(VriSettings& out) {
    const fs::path file = programFolders().configVriFile;
    std::error_code ec;
    if (!fs::exists(file, ec) && !CreateFromTemplate(cfgtemplate::ConfigVri))
        return false;
    auto lines = text::readTextLines(file);
    if (!lines) {
        _log("Error Opening/Creating VRI MCP configuration ", 1);
        return false;
    }
    std::string error;
    out = parseVriSettings(*lines, out, &error);
    if (!error.empty())
        _log("VRI settings - Error reading config-vri.lua - " + error, 99);
    return true;
}

bool saveVriSettingsFile(const VriSettings& s) {
    std::string error;
    if (!text::writeAsciiLines(programFolders().configVriFile, vriSettingsLines(s), &error)) {
        _log("VRI settings - Error saving config-vri.lua - " + error, 99);
        return false;
    }
    return true;
}

// Keys "1" to "8" are read in order and the first missing or blank key ends the list, so an entry
// after a gap is not seen. Entries are trimmed and upper-cased.
std::vector<std::string> readVriEntries(const IniStore* ini) {
    std::vector<std::string> entries;
    if (!ini)
        return entries;
    for (int k = 1; k <= 8; ++k) {
        auto v = ini->read("VRInsight", std::to_string(k));
        if (!v || text::trim(*v).empty())
            break;
        entries.push_back(text::toUpper(text::trim(*v)));
    }
    return entries;
}

// Each occurrence is tried in turn; for port 1 the text "COM13,COM1" fails at index 0 because '3'
// follows, then matches at the end of the text. Upper-casing lets the lower-case "comN" written by
// addVriEntry match.
bool entryNamesPort(const std::string& entry, int port) {
    const std::string e = text::toUpper(withoutBlanks(entry));
    const std::string want = "COM" + std::to_string(port);
    for (size_t at = e.find(want); at != std::string::npos; at = e.find(want, at + 1)) {
        const size_t end = at + want.size();
        // "COM31" is another port than "COM3".
        if (end == e.size() || e[end] < '0' || e[end] > '9')
            return true;
    }
    return false;
}

bool SetupCheck::vriOk() const {
    return vriSummaryOk;
}

// Every line added through `sim` that marks a problem also clears simOk and ok; the MCP lines only
// report flags that were set before them.
SetupCheck runSetupCheck(const VriSettings& s, const std::vector<std::string>& entries,
                         const LinkFacts& link) {
    SetupCheck c;
    auto sim = [&](std::string t, bool problem = false) {
        c.simLines.push_back({std::move(t), problem});
        if (problem) {
            c.simOk = false;
            c.ok = false;
        }
    };
    if (link.linked) {
        // A simulator name of "0" counts as unknown, like an empty one.
        const bool known = !link.simName.empty() && link.simName != "0";
        sim(known ? "\u2022 " + link.simName + " and FSUIPC " + link.fsuipcMajor + " running"
                  : "\u2022 Flt Sim and FSUIPC running");
        if (known && !link.simVersion.empty())
            sim("\u2022 " + link.simName + " version " + link.simVersion + " running");
        else
            sim("\u2022 Flt Sim version unknown!", true);
        sim("\u2022 FSUIPC version (" + link.fsuipcVersion + ") is correct");
        if (!link.synced)
            sim("\u2022 MERVO not sync-ed to Flt Sim", true);
    } else {
        sim("\u2022 Flt Sim or FSUIPC not running", true);
        if (link.wrongVersion)
            sim("\u2022 Check FSUIPC Version", true);
    }
    if (link.fsuipcFilesFound)
        sim("\u2022 FSUIPC files found");
    else
        sim("\u2022 Some FSUIPC files not found!", true);

    const bool mcpOn = s.mcpEnabled && s.type != 0;
    if (s.mcpPort == 0)
        c.mcpPortSet = false, c.ok = false;
    if (s.cduPort == 0)
        c.cduPortSet = false, c.ok = false;
    if (s.type == 0)
        c.typeSet = false, c.ok = false;
    if (entries.empty())
        c.fileHealthy = false, c.entriesFound = false, c.ok = false;
    // The port-listing test runs only with the MCP enabled and a type chosen; otherwise
    // mcpPortListed keeps the value it had when `c` was created.
    if (mcpOn) {
        bool listed = false;
        for (const std::string& e : entries)
            listed = listed || entryNamesPort(e, s.mcpPort);
        if (!listed)
            c.mcpPortListed = false, c.fileHealthy = false, c.ok = false;
    }

    auto vri = [&](std::string ok, std::string bad, bool good) {
        c.vriLines.push_back({good ? std::move(ok) : std::move(bad), !good});
    };
    vri("\u2022 MCP Device enabled", "\u2022 MCP Device disabled!", s.mcpEnabled);
    vri("\u2022 CDU Device enabled", "\u2022 CDU Device disabled!", s.cduEnabled);
    vri("\u2022 MCP COM port assigned", "\u2022 MCP COM port not set!", c.mcpPortSet);
    vri("\u2022 CDU COM port assigned", "\u2022 CDU COM port not set!", c.cduPortSet);
    if (c.entriesFound && c.mcpPortListed)
        c.vriLines.push_back({"\u2022 FSUIPC setup done", false});
    if (!c.entriesFound)
        c.vriLines.push_back({"\u2022 No [VRINSIGHT] entry!", true});
    if (!c.mcpPortListed)
        c.vriLines.push_back({"\u2022 FSUIPC and MERVO port numbers do not match!", true});
    // With the MCP disabled the summary is good whatever the ports and entries are; unset CDU port
    // and type clear ok but not this summary.
    c.vriSummaryOk = !s.mcpEnabled || (c.fileHealthy && c.mcpPortListed);
    c.needsAttention = !c.vriSummaryOk || !c.simOk;
    return c;
}

// Writes "comN" into the first missing or blank key among "1" to "9". A failed write is logged and
// ends the search without trying later keys; with all nine keys in use the user is warned and
// nothing is written.
bool addVriEntry(IniStore& ini, int mcpPort) {
    for (int k = 1; k <= 9; ++k) {
        auto v = ini.read("VRInsight", std::to_string(k));
        if (v && !text::trim(*v).empty())
            continue;
        if (ini.writeString("VRInsight", std::to_string(k), "com" + std::to_string(mcpPort)))
            return true;
        _log("VRI settings - Error writing [VRInsight] to " + text::pathToUtf8(ini.file()), 99);
        return false;
    }
    dialogs().message(DialogKind::Warning, "MERVO",
                      "Too many devices in your config already (max 9).\r\nYou have to make "
                      "changes yourself...",
                      ButtonOk, ButtonOk);
    return false;
}

int runVriCheck(const fs::path& folder, std::ostream& out) {
    // Replaces the program-wide folders before anything is read, so every path below comes from
    // `folder`; with no settings file the defaults of VriSettings are checked.
    programFolders() = Folders::build(folder);
    const Folders& f = programFolders();
    VriSettings s;
    std::error_code ec;
    if (auto lines = text::readTextLines(f.configVriFile))
        s = parseVriSettings(*lines);
    else
        out << "config-vri.lua not found: " << text::pathToUtf8(f.configVriFile) << "\n";
    // The simulator's side as the program sees it, when FSUIPC runs; the tool has no
    // selection of its own, so whether MERVO follows the aircraft is not part of its check.
    LinkFacts link;
    uint32_t result = 0;
    // The link is closed whenever the poll succeeded, even if the version query failed; in that
    // case `link` stays at its unlinked defaults.
    if (LinkPoll(result)) {
        if (QueryVersions(result)) {
            const LinkState& ls = linkState();
            link.linked = true;
            link.simName = ls.simName;
            link.simVersion = ls.simBuildText;
            link.fsuipcVersion = ls.fsuipcVersionText;
            // The major version is the text before the first '.'; with no dot the whole version
            // text is taken.
            link.fsuipcMajor = ls.fsuipcVersionText.substr(0, ls.fsuipcVersionText.find('.'));
        }
        LinkDisconnect();
    }
    link.fsuipcFilesFound = fs::exists(f.fsuipcIniFile, ec) && fs::exists(f.fsuipcDllFile, ec);
    IniStore ini(f.fsuipcIniFile, IniStore::Style::UserFile);
    // The ini is read only when it exists; otherwise the check sees no entries.
    const SetupCheck c = runSetupCheck(
        s, fs::exists(f.fsuipcIniFile, ec) ? readVriEntries(&ini) : std::vector<std::string>{},
        link);
    // The list whose title starts with 'F' (the simulator list) reports action required, the MCP
    // list setup required.
    auto list = [&](const char* title, const std::vector<SummaryLine>& lines, bool ok) {
        out << title << ": "
            << (ok                ? kEverythingOk
                : title[0] == 'F' ? kActionRequired
                                  : kSetupRequired)
            << "\n";
        for (const SummaryLine& l : lines)
            out << (l.problem ? "! " : "  ") << l.text << "\n";
    };
    list("Flt Sim / FSUIPC configs", c.simLines, c.simOk);
    list("VRinsight MCP Combo", c.vriLines, c.vriOk());
    // The exit code follows only the MCP summary, so simulator problems are printed but still
    // return 0.
    return c.vriOk() ? 0 : 1;
}

} // namespace mervo::vri
