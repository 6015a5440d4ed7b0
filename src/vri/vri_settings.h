// The VRInsight settings ("config-vri.lua": which panels exist, the MCP's type, COM ports and
// display delay), the check of those settings against the [VRInsight] section of FSUIPC's
// settings file, and the two summary lists the start page shows for it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace mervo {
class IniStore;
}

namespace mervo::vri {

inline constexpr int kMaxComPort = 32;
inline constexpr int kDelayCount = 8; // "5", "10" ... "40"

struct VriSettings {
    bool mcpEnabled = false;
    int type = 0;       // panel type 0..3
    int mcpPort = 0;    // 0 = not set
    int delayIndex = 5; // seconds = index * 5 + 5
    bool cduEnabled = false;
    int cduPort = 0;
    int delaySeconds() const { return delayIndex * 5 + 5; }
    bool operator==(const VriSettings&) const = default;
};

// Reads the lines of "config-vri.lua": keys in any case, blanks anywhere. A value that is not a
// number ends the reading; the lines before it stay applied (`error` says which line).
VriSettings parseVriSettings(const std::vector<std::string>& lines, VriSettings start = {},
                             std::string* error = nullptr);
// The six lines of the file, in order.
std::vector<std::string> vriSettingsLines(const VriSettings& s);

// The file in the system configuration folder: created from its template when missing (a
// failure ends the program), read; false when it cannot be read.
bool loadVriSettingsFile(VriSettings& out);
bool saveVriSettingsFile(const VriSettings& s);

// The values of [VRInsight] keys "1", "2" ... up to the first missing or empty one (at most
// eight), upper-cased. None without the file or the section.
std::vector<std::string> readVriEntries(const IniStore* fsuipcIni);
// Whether an entry names COM port `port` ("COM3", "com 3"; not "COM31").
bool entryNamesPort(const std::string& entry, int port);

// What the simulator line of the check needs to know about the link.
struct LinkFacts {
    bool linked = false;
    bool wrongVersion = false;
    std::string simName;       // "" or "0" when unknown
    std::string simVersion;    // "" when unknown
    std::string fsuipcMajor;   // "6"
    std::string fsuipcVersion; // version text, e.g. "6.1.0"
    bool synced = true;        // MERVO follows the simulator's aircraft
    bool fsuipcFilesFound = false;
};

struct SummaryLine {
    std::string text;
    bool problem = false; // drawn red
    bool operator==(const SummaryLine&) const = default;
};

struct SetupCheck {
    bool fileHealthy = true;
    bool entriesFound = true;
    bool mcpPortSet = true;
    bool cduPortSet = true;
    bool mcpPortListed = true;
    bool typeSet = true;
    bool ok = true;    // the check's result
    bool simOk = true; // the simulator list has no problem
    bool needsAttention = false;
    bool vriSummaryOk = true;          // MCP disabled, or the file healthy and the port listed
    std::vector<SummaryLine> simLines; // "Flt Sim / FSUIPC configs"
    std::vector<SummaryLine> vriLines; // "VRinsight MCP Combo"
    // MERVO's and FSUIPC's settings agree: the VRI summary says "Everything is ok!".
    bool vriOk() const;
};

SetupCheck runSetupCheck(const VriSettings& s, const std::vector<std::string>& entries,
                         const LinkFacts& link);

inline constexpr const char* kEverythingOk = "Everything is ok!";
inline constexpr const char* kSetupRequired = "\u2192 Setup required!";
inline constexpr const char* kActionRequired = "\u2192 Action required!";

// "Make changes for you?": writes "com" + port to the first free key 1..9 of [VRInsight].
// False (and the warning shown) when all nine are taken or the file cannot be written.
bool addVriEntry(IniStore& fsuipcIni, int mcpPort);

// `mervo --vri-check`: prints both lists for the FSUIPC folder; 0 when the settings agree.
int runVriCheck(const std::filesystem::path& folder, std::ostream& out);

} // namespace mervo::vri
