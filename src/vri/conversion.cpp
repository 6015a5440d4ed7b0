#include "vri/conversion.h"

#include "log/event_log.h"
#include "state/folders.h"
#include "util/text.h"

#include <algorithm>
#include <map>
#include <ostream>

namespace mervo::vri {
namespace fs = std::filesystem;

namespace {

VRIMatch button(int b1, std::string key1, int b2, std::string key2) {
    // Mode 0: the entry holds for each of the three modes.
    return {true, false, uint8_t(b1), 0, std::move(key1), uint8_t(b2), 0, std::move(key2)};
}
VRIMatch knob(int b1, std::string name1, int b2, std::string name2) {
    return {true, true, uint8_t(b1), 0, std::move(name1), uint8_t(b2), 0, std::move(name2)};
}

std::string blockWord(Family f, int b) {
    return std::string(kVriBlocks[size_t(b - 1 + (f == Family::Airbus ? 4 : 0))]);
}

std::optional<size_t> byPlaceholder(Family f, int b, std::string_view placeholder) {
    const auto& defs = blockSlots(f, b);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].placeholder == placeholder)
            return i;
    return std::nullopt;
}

std::optional<size_t> byAirbusKey(int b, std::string_view key) {
    const auto& defs = blockSlots(Family::Airbus, b);
    for (size_t i = 0; i < defs.size(); ++i)
        if (!defs[i].isKnob() && !defs[i].hidden() && defs[i].keys[2] == key)
            return i;
    return std::nullopt;
}

std::optional<size_t> knobSlot(Family f, int b, std::string_view knobName, size_t keyIndex) {
    const auto& defs = blockSlots(f, b);
    const std::string tail(kKnobPlaceholderTails[keyIndex]);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].knob == knobName && defs[i].placeholder.ends_with(" " + tail + "}"))
            return i;
    return std::nullopt;
}

// One slot pair of the table: Boeing slot and Airbus slot of a block each.
struct Pair {
    int boeingBlock;
    size_t boeingSlot;
    int airbusBlock;
    size_t airbusSlot;
};

// The table as slot pairs; the FCU pulls, which have no Boeing source, apart.
struct Pairs {
    std::vector<Pair> pairs;
    std::vector<std::pair<int, size_t>> pulls;
};

const Pairs& pairs() {
    static const Pairs p = [] {
        Pairs out;
        for (const VRIMatch& m : vriMatchTable()) {
            if (!m.flag)
                continue;
            if (!m.knob) {
                auto from = byPlaceholder(Family::Boeing, m.Blk1, m.Key1);
                auto to = byAirbusKey(m.Blk2, m.Key2);
                if (from && to)
                    out.pairs.push_back({m.Blk1, *from, m.Blk2, *to});
                continue;
            }
            for (size_t k = 0; k < 6; ++k) {
                auto from = knobSlot(Family::Boeing, m.Blk1, m.Key1, k);
                auto to = knobSlot(Family::Airbus, m.Blk2, m.Key2, k);
                if (from && to)
                    out.pairs.push_back({m.Blk1, *from, m.Blk2, *to});
            }
            if (auto pull = knobSlot(Family::Airbus, m.Blk2, m.Key2, 6))
                out.pulls.emplace_back(m.Blk2, *pull);
        }
        return out;
    }();
    return p;
}

bool fileExists(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

bool assigned(std::string_view value) {
    return !isUnassignedText(value) && text::trim(value) != "empty";
}

void reportUnmatched(ConversionReport* report, Family f, int b, int mode, const SlotDef& d,
                     const std::string& value) {
    if (!report || !assigned(value))
        return;
    std::string line = blockWord(f, b);
    if (b != kRadios)
        line += " mode " + std::to_string(mode);
    report->unmatched.push_back(line + " " + d.label + ": " + value);
}

// The slots of the target type as its file holds them before the conversion, so that what the
// conversion does not carry keeps its value: the file, else its default, else the template.
// Without any of them the slots are what a new file holds (they may still hold another
// aircraft's values).
void loadTarget(VriConfig& c, int type) {
    c.setAircraftPaths(c.aircraft, type);
    const std::array<fs::path, 3> candidates = {c.paths.mcpFile, c.paths.mcpDefault,
                                                programFolders().configTemplatesFolder /
                                                    (std::string(mcpFileStem(type)) + ".lua")};
    for (const fs::path& p : candidates)
        if (fileExists(p)) {
            c.VRIConfigLoad(type, p, false);
            return;
        }
    c.resetSlots(type);
}

// Copies along the table: Boeing to Airbus or back. Slots of the source without a counterpart
// are reported.
void carry(VriConfig& c, bool toAirbus, int targetType, ConversionReport* report) {
    const Family from = toAirbus ? Family::Boeing : Family::Airbus;
    const Family to = toAirbus ? Family::Airbus : Family::Boeing;
    std::map<std::pair<int, size_t>, bool> matched;
    for (const Pair& p : pairs().pairs) {
        const auto [fb, fs_] = toAirbus ? std::pair(p.boeingBlock, p.boeingSlot)
                                        : std::pair(p.airbusBlock, p.airbusSlot);
        const auto [tb, ts] = toAirbus ? std::pair(p.airbusBlock, p.airbusSlot)
                                       : std::pair(p.boeingBlock, p.boeingSlot);
        const SlotDef& target = blockSlots(to, tb)[ts];
        if (!toAirbus && !target.onType(targetType))
            continue; // the lamp on the original panel: reported below
        matched[{fb, fs_}] = true;
        const auto& switchers = modeSwitchers(Family::Boeing);
        const bool switcher =
            !toAirbus && tb == kUser &&
            std::any_of(switchers.begin(), switchers.end(),
                        [slot = ts](const ModeSwitcher& s) { return s.slot == slot; });
        for (int m = 1; m <= kModes; ++m) {
            const std::string& value = c.slot(from, fb, m, fs_).value;
            // The Airbus panel switches modes on BTN 1-3: where its user button has nothing,
            // the Boeing file keeps its own mode switcher (a new file's, without a file).
            if (switcher && !assigned(value))
                continue;
            c.setSlot(c.slot(to, tb, m, ts), value, false);
        }
    }
    if (toAirbus)
        for (auto [b, s] : pairs().pulls)
            for (int m = 1; m <= kModes; ++m)
                c.slot(Family::Airbus, b, m, s).value = "empty";
    const int sourceType = toAirbus ? 2 : 3;
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(from, b);
        for (size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].hidden() || !defs[i].onType(sourceType) || matched.count({b, i}))
                continue;
            for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m)
                reportUnmatched(report, from, b, m, defs[i], c.slot(from, b, m, i).value);
        }
    }
}

bool saveAndReload(VriConfig& c, int type, ConversionReport* report) {
    // Saving with a backup: an existing target file is copied away before it is replaced.
    if (!c.VRIConfigSave(type, true))
        return false;
    if (report)
        report->written.push_back(c.paths.mcpFile);
    return true;
}

} // namespace

const std::array<VRIMatch, kVriMatchCount>& vriMatchTable() {
    static const std::array<VRIMatch, kVriMatchCount> table = [] {
        std::vector<VRIMatch> t = {
            button(kEfis, "{STA}", kEfis, "CSTR."),  button(kEfis, "{WPT}", kEfis, "WPT."),
            button(kEfis, "{ARPT}", kEfis, "ARPT."), button(kEfis, "{VOR1}", kEfis, "VOR1."),
            button(kEfis, "{ADF1}", kEfis, "ADF1."), button(kEfis, "{VOR2}", kEfis, "VOR2."),
            button(kEfis, "{ADF2}", kEfis, "ADF2."), button(kEfis, "{MTR}", kMcp, "MTR."),
            button(kMcp, "{CMDA}", kMcp, "AP1."),    button(kMcp, "{CMDB}", kMcp, "AP2."),
            button(kMcp, "{LOC}", kMcp, "LOC."),     button(kMcp, "{APP}", kMcp, "APPR."),
        };
        for (int i = 1; i <= 8; ++i)
            t.push_back(button(kUser, "{" + std::to_string(i) + "}", kUser,
                               "USR" + std::to_string(i) + "."));
        t.push_back(button(kUser, "{LAMP.}", kUser, "LAMP."));
        t.push_back(knob(kEfis, "BARO", kEfis, "BARO"));
        t.push_back(knob(kEfis, "CTR", kEfis, "NDM"));
        t.push_back(knob(kEfis, "TFC", kEfis, "NDR"));
        for (const char* k : {"SPD", "HDG", "ALT", "VVS"})
            t.push_back(knob(kMcp, k, kMcp, k));
        std::array<VRIMatch, kVriMatchCount> a{};
        std::copy(t.begin(), t.end(), a.begin());
        return a;
    }();
    return table;
}

bool convertBoeing(VriConfig& c, int from, int to, ConversionReport* report) {
    if ((from != 1 && from != 2) || (to != 1 && to != 2) || from == to)
        return false;
    if (text::toLower(text::pathToUtf8(c.paths.mcpFile)).find("-mcp2a") != std::string::npos)
        return false;
    const ModuleConfigPaths before = c.paths;
    c.setAircraftPaths(c.aircraft, from);
    if (!fileExists(c.paths.mcpFile)) {
        c.paths = before;
        return false;
    }
    const fs::path source = c.paths.mcpFile;
    // Slots only the target type has (the original panel's CRS knob, the MCP2's DME knob and
    // lamp) keep what the target file holds: the source file has nothing for them.
    std::vector<std::pair<Slot*, std::string>> kept;
    loadTarget(c, to);
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(Family::Boeing, b);
        for (size_t i = 0; i < defs.size(); ++i)
            if (!defs[i].hidden() && defs[i].onType(to) && !defs[i].onType(from))
                for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m) {
                    Slot& s = c.slot(Family::Boeing, b, m, i);
                    kept.emplace_back(&s, s.value);
                }
    }
    c.VRIConfigLoad(from, source, false);
    for (auto& [slot, value] : kept)
        slot->value = value;
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(Family::Boeing, b);
        for (size_t i = 0; i < defs.size(); ++i)
            if (!defs[i].hidden() && defs[i].onType(from) && !defs[i].onType(to))
                for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m)
                    reportUnmatched(report, Family::Boeing, b, m, defs[i],
                                    c.slot(Family::Boeing, b, m, i).value);
    }
    c.setAircraftPaths(c.aircraft, to);
    if (!saveAndReload(c, to, report))
        return false;
    c.VRIConfigLoad(to, c.paths.mcpFile, false);
    return true;
}

bool convertToAirbus(VriConfig& c, ConversionReport* report) {
    c.setAircraftPaths(c.aircraft, 2);
    if (!fileExists(c.paths.mcpFile))
        return false;
    const fs::path source = c.paths.mcpFile;
    loadTarget(c, 3);
    c.VRIConfigLoad(2, source, false);
    carry(c, true, 3, report);
    const bool done = saveAndReload(c, 3, report);
    c.setAircraftPaths(c.aircraft, 2);
    c.VRIConfigLoad(2, c.paths.mcpFile, false);
    return done;
}

// The way back, for users who move from the Airbus panel to a Boeing one: the same table read
// from right to left.
bool convertFromAirbus(VriConfig& c, int to, ConversionReport* report) {
    c.setAircraftPaths(c.aircraft, 3);
    if (!fileExists(c.paths.mcpFile) || (to != 1 && to != 2))
        return false;
    const fs::path source = c.paths.mcpFile;
    loadTarget(c, to);
    c.VRIConfigLoad(3, source, false);
    carry(c, false, to, report);
    c.setAircraftPaths(c.aircraft, to);
    if (!saveAndReload(c, to, report))
        return false;
    c.VRIConfigLoad(to, c.paths.mcpFile, false);
    return true;
}

bool convertType(VriConfig& c, int from, int to, ConversionReport* report) {
    if (!isPanelType(from) || !isPanelType(to) || from == to)
        return false;
    if (from == 3)
        return convertFromAirbus(c, to, report);
    if (to == 3) {
        // The Airbus conversion reads the MCP2 file: from the original panel it is made first.
        if (from == 1 && !convertBoeing(c, 1, 2, report))
            return false;
        return convertToAirbus(c, report);
    }
    return convertBoeing(c, from, to, report);
}

bool propagate(VriConfig& c, int type, const std::function<void(const std::string&)>& inform,
               bool* saved) {
    if (saved)
        *saved = false;
    if (!isPanelType(type))
        return false;
    // The conversions read the files: the page's edits go into this type's file first, or
    // they would be lost with the first read.
    c.setAircraftPaths(c.aircraft, type);
    // A failed save has been reported; converting the older file would spread it.
    if (!c.VRIConfigSave(type, true))
        return false;
    if (saved)
        *saved = true;
    bool converted = false;
    if (type == 1 || type == 2) {
        const int other = type == 1 ? 2 : 1;
        if (convertBoeing(c, type, other)) {
            converted = true;
            inform(type == 1 ? "Config saved as VRi MCP Combo II (Boeing) version!"
                             : "Config saved as VRi MCP Combo I (original) version!");
        }
        if (convertToAirbus(c)) {
            converted = true;
            inform("Config saved as VRi MCP Combo II (Airbus) version!");
        }
    }
    c.setAircraftPaths(c.aircraft, type);
    return converted;
}

bool createOtherTypeFiles(VriConfig& c, ConversionReport* report) {
    const int type = c.panelType;
    if (type != 1 && type != 2)
        return false;
    bool converted = convertBoeing(c, type, type == 1 ? 2 : 1, report);
    if (converted)
        converted = convertToAirbus(c, report);
    c.setAircraftPaths(c.aircraft, type);
    return converted;
}

int runVriConvert(const fs::path& folder, const std::string& module, const std::string& from,
                  const std::string& to, std::ostream& out, std::ostream& err) {
    auto type = [](const std::string& t) {
        return t.size() == 1 && t[0] >= '1' && t[0] <= '3' ? t[0] - '0' : 0;
    };
    if (from.empty() || to.empty()) {
        err << "Give the panel types after the module: --vri-convert MODULE FROM TO (1, 2 or 3).\n";
        return 1;
    }
    const int f = type(from), t = type(to);
    if (!f || !t) {
        err << "Panel types are 1 (MCP1 original), 2 (MCP2 Boeing) or 3 (FCU Airbus), not \""
            << (f ? to : from) << "\".\n";
        return 1;
    }
    if (f == t) {
        err << "Nothing to convert: FROM and TO are both type " << f << ".\n";
        return 1;
    }
    programFolders() = Folders::build(folder);
    const Folders& folders = programFolders();
    std::error_code ec;
    if (!fs::is_directory(folders.modulesFolder, ec)) {
        err << "No framework here: " << text::pathToUtf8(folders.modulesFolder)
            << " is missing. Run this in the simulator's FSUIPC folder.\n";
        return 1;
    }
    // The name becomes a folder name: one plain component, never a way out of the tree.
    const fs::path name = text::utf8ToPath(module);
    if (module.empty() || module.find_first_of("/\\:") != std::string::npos || module == "." ||
        module == ".." || !fs::is_directory(folders.modulesFolder / name, ec)) {
        err << "No aircraft module \"" << module << "\" in "
            << text::pathToUtf8(folders.modulesFolder) << ".\n";
        return 1;
    }
    VriConfig c;
    c.mcpEnabled = true;
    c.panelType = f;
    c.setAircraftPaths(module, f);
    if (!fileExists(c.paths.mcpFile)) {
        err << "Nothing to convert: " << text::pathToUtf8(c.paths.mcpFile) << " does not exist.\n";
        return 1;
    }
    ConversionReport report;
    if (!convertType(c, f, t, &report) || report.written.empty()) {
        err << "The conversion failed; see the event log.\n";
        return 1;
    }
    for (const auto& p : report.written)
        out << "Wrote " << text::pathToUtf8(p) << "\n";
    for (const auto& u : report.unmatched)
        out << "Not carried (no match on type " << t << "): " << u << "\n";
    return 0;
}

void registerBoeingConversion(VriConfig& config) {
    config.setBoeingConversion(
        [&config](int from, int to) { return convertBoeing(config, from, to); });
}

} // namespace mervo::vri
