#include "vri/vri_config.h"

#include "log/event_log.h"
#include "modules/action_storage.h"
#include "settings/config_backup.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/version.h"
#include "util/atomic_file.h"
#include "util/dialogs.h"
#include "util/lua_string.h"
#include "util/text.h"

#include <algorithm>
#include <stdexcept>

namespace mervo::vri {
namespace fs = std::filesystem;

namespace {

std::string withoutChars(std::string_view s, std::string_view chars) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (chars.find(c) == std::string_view::npos)
            r += c;
    return r;
}

bool replaceFirst(std::string& text, std::string_view what, std::string_view with) {
    const size_t at = text.find(what);
    if (at == std::string::npos)
        return false;
    text.replace(at, what.size(), with);
    return true;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// A placeholder the writer does not know would leave text the framework cannot run (or a
// table where an action belongs): it becomes "empty" and is reported.
void replaceUnknownPlaceholders(std::string& text, const std::string& source) {
    size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        const size_t close = text.find_first_of("}\r\n", at + 1);
        if (close == std::string::npos || text[close] != '}' || close == at + 1) {
            ++at;
            continue;
        }
        const std::string inner = text.substr(at + 1, close - at - 1);
        if (inner.find_first_of("{=,\"'") != std::string::npos) {
            ++at;
            continue;
        }
        _log("VRIConfigBlockSave - Unknown placeholder {" + inner + "} in template file " + source,
             99);
        text.replace(at, close - at + 1, lua::quote("empty"));
    }
}

std::string nameWord(int type, int b) {
    switch (b) {
    case kEfis:
        return "EFIS block mode";
    case kMcp:
        return type == 3 ? "FCU block mode" : "MCP block mode";
    case kUser:
        return "USER block mode";
    default:
        return "RADIOS block mode";
    }
}

// The block of a table name ("EFIS2" -> 1); 0 for any other table.
int identBlock(std::string_view nameWithoutMode) {
    if (nameWithoutMode == "EFIS")
        return kEfis;
    if (nameWithoutMode == "MCP" || nameWithoutMode == "FCU")
        return kMcp;
    if (nameWithoutMode == "USER")
        return kUser;
    return 0;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The lines of a table file as the readers see them: table name (or "" outside a table) and
// the cleaned entry line. A header inside an unclosed table starts the next table.
template <typename Fn> void forEachEntry(const std::vector<std::string>& lines, Fn fn) {
    std::string table;
    bool inTable = false;
    for (const std::string& raw : lines) {
        const std::string packed = text::trim(withoutChars(raw, " \t"));
        if (packed.starts_with("--"))
            continue;
        const bool header = !packed.starts_with("[") && packed.find("={") != std::string::npos;
        if (header) {
            table = packed.substr(0, packed.find("={"));
            inTable = packed.find('}') == std::string::npos;
            continue;
        }
        if (!inTable)
            continue;
        if (packed == "}" || packed == "},") {
            inTable = false;
            continue;
        }
        fn(table, raw);
    }
}

} // namespace

std::optional<EntryLine> parseEntryLine(std::string_view line) {
    const std::string_view trimmed = text::trimView(line);
    if (!trimmed.starts_with("["))
        return std::nullopt;
    const std::string named = "T" + std::string(trimmed); // rhs views into it
    auto a = lua::parseAssignment(named);
    if (!a || a->keyCount != 1)
        return std::nullopt;
    EntryLine e;
    e.key = withoutChars(a->keys[0], " \t");
    const std::string_view rhs = a->rhs;
    if (!rhs.empty() && (rhs[0] == '"' || rhs[0] == '\'')) {
        auto literal = lua::readString(rhs);
        if (!literal)
            return std::nullopt; // a literal cut short: its value is not known
        e.value = std::move(*literal);
        return e;
    }
    std::string_view v = rhs.substr(0, rhs.find(','));
    if (const size_t comment = v.find("--"); comment != std::string_view::npos)
        v = v.substr(0, comment);
    e.value = text::trim(v.find("M: ") != std::string_view::npos ? withoutChars(v, "\t/")
                                                                 : withoutChars(v, " \t/"));
    return e;
}

std::string slotText(std::string_view value) {
    std::string v = text::trim(value);
    if (v == "unassigned")
        v = "empty";
    return withoutChars(actionFromStorage(v), "\"");
}

bool isUnassignedText(std::string_view value) {
    const std::string v = text::trim(value);
    return v.empty() || v == "unassigned" || v == "unassgned" || v == "n/u" || v == "n/a";
}

std::string encodeValue(std::string_view value) {
    return lua::quote(isUnassignedText(value) ? std::string("empty")
                                              : actionToStorage(text::trim(value)));
}

VriConfig::VriConfig() {
    for (int f = 0; f < 2; ++f)
        for (int b = 1; b <= 4; ++b) {
            BlockState& s = block(Family(f), b);
            for (auto& mode : s.modes)
                mode.resize(blockSlots(Family(f), b).size());
        }
    // The swap slots of COM and NAV start unused.
    for (int f = 0; f < 2; ++f) {
        const auto& defs = blockSlots(Family(f), kRadios);
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].label.find("Swap") != std::string::npos && defs[i].label[0] != 'X')
                slot(Family(f), kRadios, 1, i).value = "n/u";
    }
}

VriConfig& vriConfig() {
    static VriConfig config;
    return config;
}

Slot& VriConfig::slot(Family f, int b, int mode, size_t index) {
    BlockState& s = block(f, b);
    return s.modes[b == kRadios ? 0 : size_t(mode - 1)][index];
}

const Slot& VriConfig::slot(Family f, int b, int mode, size_t index) const {
    return const_cast<VriConfig*>(this)->slot(f, b, mode, index);
}

void VriConfig::setSlot(Slot& s, std::string_view value, bool merge) {
    const std::string v = slotText(value);
    if (!merge) {
        s.value = v;
        return;
    }
    if (s.value != v) {
        s.value = v;
        s.changed = true;
        presetChanged = true;
    }
}

void VriConfig::clearChangeMarks() {
    for (auto& family : families)
        for (auto& b : family)
            for (auto& mode : b.modes)
                for (Slot& s : mode)
                    s.changed = false;
    for (Slot& s : cdu)
        s.changed = false;
}

void VriConfig::markUnavailable(int type) {
    if (!isPanelType(type))
        return;
    const Family f = familyOf(type);
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(f, b);
        for (size_t i = 0; i < defs.size(); ++i)
            if (!defs[i].hidden() && !defs[i].onType(type))
                for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m)
                    slot(f, b, m, i).value = "n/a";
    }
}

std::vector<std::string> VriConfig::indexRow(Family f, int b) {
    std::vector<std::string> row{std::string(kIdentPlaceholder)};
    for (const SlotDef& d : blockSlots(f, b))
        if (!d.hidden())
            row.push_back(d.placeholder);
    return row;
}

std::vector<std::string> VriConfig::indexValues(Family f, int b, int mode) const {
    std::vector<std::string> row{block(f, b).ident[size_t(b == kRadios ? 0 : mode - 1)]};
    const auto& defs = blockSlots(f, b);
    for (size_t i = 0; i < defs.size(); ++i)
        if (!defs[i].hidden())
            row.push_back(slot(f, b, mode, i).value);
    return row;
}

void VriConfig::setAircraftPaths(std::string_view name, int type) {
    aircraft = std::string(name);
    paths = setUpModuleConfigPaths(aircraft, type);
}

void VriConfig::readEntry(int type, const std::string& table, int mode, std::string_view line,
                          bool merge) {
    auto e = parseEntryLine(line);
    if (!e) {
        if (!text::trim(line).empty())
            _log("VRIConfigLoad - Line not read: " + text::trim(line), 3, 1);
        return;
    }
    const Family f = familyOf(type);
    const bool tableHasMode = !table.empty() && isDigit(table.back());
    if (auto target = buttonKey(type, e->key)) {
        if (target->kind == KeyTarget::Slot) {
            setSlot(slot(f, target->block, mode, size_t(target->slot)),
                    e->value.empty() ? "empty" : e->value, merge);
            return;
        }
        const int b =
            tableHasMode ? identBlock(std::string_view(table).substr(0, table.size() - 1)) : 0;
        if (b == 0)
            return;
        if (target->kind == KeyTarget::Ident)
            ident(f, b, mode) = withoutChars(e->value, "\"");
        else if (mode == 3)
            block(f, b).mode3Enabled = e->value == "true";
        return;
    }
    std::string base = table;
    while (!base.empty() && isDigit(base.back()))
        base.pop_back();
    if (auto target = knobKey(type, base, e->key))
        setSlot(slot(f, target->block, mode, size_t(target->slot)),
                e->value.empty() ? "empty" : e->value, merge);
}

bool VriConfig::VRIConfigLoad(int type, const fs::path& path, bool merge) {
    std::error_code ec;
    if (!mcpEnabled || !isPanelType(type) || !fs::exists(path, ec))
        return false;
    _log("[CONFIG] vriConfigLoad - path=" + text::pathToUtf8(path), 4, 1);
    loading = true;
    markUnavailable(type);
    auto lines = text::readTextLines(path);
    if (!lines) {
        _log("VRIConfigLoad - Error assigning and resetting file - " + text::pathToUtf8(path) +
                 " cannot be read",
             99);
        loading = false;
        return false;
    }
    try {
        forEachEntry(*lines, [&](const std::string& table, const std::string& line) {
            int mode = currentMode;
            if (table != "RADIOS" && !table.empty() && isDigit(table.back()))
                mode = table.back() - '0';
            if (mode < 1 || mode > kModes)
                mode = currentMode;
            readEntry(type, table, mode, line, merge);
        });
    } catch (const std::exception& e) {
        _log(std::string("VRIConfigLoad = Error reading file and configuring data - ") + e.what(),
             99);
    }
    if (!pageWideOperation)
        modeTabs = {1, 1, 1};
    _log("VRIConfigLoad completed " + std::to_string(type), 3, 0);
    loading = false;
    return true;
}

std::string VriConfig::blockText(int type, int b, int mode, int& errors, std::string& errorText) {
    const fs::path tpl =
        programFolders().vriTemplatesFolder /
        ("_" + std::string(kBlockFileWords[size_t(b - 1)]) + std::to_string(type) + ".txt");
    auto bytes = text::readFileBytes(tpl);
    if (!bytes)
        throw std::runtime_error("VRIConfigBlockSave - Error loading from template file " +
                                 text::pathToUtf8(tpl) + " cannot be read");
    std::string out = text::decode8bit(*bytes);
    const Family f = familyOf(type);
    const auto& defs = blockSlots(f, b);
    const std::string identText =
        b == kRadios ? std::string() : lua::quote(block(f, b).ident[size_t(mode - 1)]);
    if (b != kRadios && !replaceFirst(out, kIdentPlaceholder, identText)) {
        ++errors;
        errorText += "Block = " + std::to_string(b) +
                     ", Line = 0, Key = " + std::string(kIdentPlaceholder) +
                     ", Line = " + identText + "\r\n";
    }
    size_t index = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        const SlotDef& d = defs[i];
        if (d.hidden())
            continue;
        ++index;
        const std::string& value = slot(f, b, mode, i).value;
        std::string encoded = encodeValue(value);
        if (b == kUser && (d.placeholder == "{LAMP}" || d.placeholder == "{LAMP.}")) {
            const std::string lower = text::toLower(text::trim(value));
            if (lower == "{lamp}" || lower == "{lamp.}") {
                encoded = lua::quote("Default_LAMP_toggle");
                _log("LAMP changed to \"Default_LAMP_toggle\" in User Block " + std::to_string(b) +
                         " Line " + std::to_string(index),
                     1, 0);
            }
        }
        if (!replaceFirst(out, d.placeholder, encoded) && d.onType(type) && b != kRadios &&
            !(b == kUser && d.label == "LAMP")) {
            ++errors;
            errorText += "Block = " + std::to_string(b) + ", Line = " + std::to_string(index) +
                         ", Key = " + d.placeholder + ", Line = " + encoded + "\r\n";
        }
    }
    replaceAll(out, "{MODE}", b == kRadios ? "" : std::to_string(mode));
    replaceFirst(out, "{NAME}", nameWord(type, b) + std::to_string(mode));
    replaceFirst(out, "{ENABLED}",
                 mode == 3 && b != kRadios && !block(f, b).mode3Enabled ? "false" : "true");
    replaceUnknownPlaceholders(out, text::pathToUtf8(tpl));
    return out;
}

std::string VriConfig::vriFileText(int type, int* errorsOut, std::string* errorTextOut) {
    int errors = 0;
    std::string errorText;
    std::string body;
    for (int b = 1; b <= 4; ++b)
        for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m)
            body += blockText(type, b, m, errors, errorText);
    if (errorsOut)
        *errorsOut = errors;
    if (errorTextOut)
        *errorTextOut = errorText;
    const char* suffix = type == 1 ? "" : type == 2 ? "2" : "2a";
    return "-- config-mcp" + std::string(suffix) + ".lua @ " + timeStampText() + " (MERVO " +
           programVersion().longText() + ") --\r\n\r\n" + text::toAscii(body);
}

bool VriConfig::VRIConfigSave(int type, bool backup) {
    if (!mcpEnabled || !isPanelType(type))
        return false;
    setAircraftPaths(aircraft, type);
    std::string text;
    int errors = 0;
    std::string errorText;
    try {
        text = vriFileText(type, &errors, &errorText);
    } catch (const std::exception& e) {
        // Without a block's template the file would lose that block: the old file stays.
        _log(std::string("VRIConfigSave - Error preparing SaveBlocks  ") + e.what(), 99);
        dialogs().message(DialogKind::Error, "MERVO",
                          std::string(e.what()) + "\r\n\r\nThe MCP configuration was not saved.",
                          ButtonOk, ButtonOk);
        return false;
    }
    TidyBackups(paths.folder, paths.backupFolder);
    if (backup)
        backupConfigFile(paths.mcpFile, paths.mcpBackup);
    if (errors > 0) {
        const std::string msg =
            std::to_string(errors) + " error(s) saving MCP configuration\r\n" + errorText;
        _log(msg, 99);
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk | ButtonCancel, ButtonOk);
    }
    std::string error;
    if (!writeFileAtomic(paths.mcpFile, text, &error)) {
        _log("VRIConfigSave - Error saving to file  " + error, 99);
        return false;
    }
    _log("VRIConfigSave completed", 3, 0);
    clearChangeMarks();
    return true;
}

bool VriConfig::CDUConfigLoad(const fs::path& path, bool merge) {
    std::error_code ec;
    if (!cduEnabled || !fs::exists(path, ec))
        return false;
    _log("[CONFIG] cduConfigLoad - path=" + text::pathToUtf8(path), 4, 1);
    loading = true;
    auto lines = text::readTextLines(path);
    if (!lines) {
        _log("CDUConfigLoad - Error assigning and resetting file - " + text::pathToUtf8(path) +
                 " cannot be read",
             99);
        loading = false;
        return false;
    }
    try {
        forEachEntry(*lines, [&](const std::string&, const std::string& line) {
            auto e = parseEntryLine(line);
            if (!e) {
                if (!text::trim(line).empty())
                    _log("CDUConfigLoad - Line not read: " + text::trim(line), 3, 1);
                return;
            }
            if (e->key == "KEY/")
                e->key = "KEYSL";
            auto index = cduKeyIndex(e->key);
            if (!index)
                return;
            if (*index == 0)
                cdu[0].value = withoutChars(e->value, "\"");
            else
                setSlot(cdu[*index], e->value.empty() ? "empty" : e->value, merge);
        });
    } catch (const std::exception& e) {
        _log(std::string("CDUConfigLoad = Error reading file and configuring data - ") + e.what(),
             99);
    }
    _log("CDUConfigLoad completed ", 3, 0);
    loading = false;
    return true;
}

std::string VriConfig::cduFileText(int* errorsOut, std::string* errorTextOut) {
    const fs::path tpl = programFolders().vriTemplatesFolder / "_cdu2.txt";
    auto bytes = text::readFileBytes(tpl);
    if (!bytes)
        throw std::runtime_error("CDUConfigBlockSave - Error loading from template file " +
                                 text::pathToUtf8(tpl) + " cannot be read");
    std::string out = text::decode8bit(*bytes);
    int errors = 0;
    std::string errorText;
    const auto& keys = cduKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string encoded = i == 0 ? lua::quote(cdu[0].value) : encodeValue(cdu[i].value);
        if (!replaceFirst(out, "{" + keys[i] + "}", encoded)) {
            ++errors;
            errorText += "Line = " + std::to_string(i) + ", Key = {" + keys[i] +
                         "}, Line = " + encoded + "\r\n";
        }
    }
    replaceFirst(out, "{NAME}", "CDU2");
    replaceUnknownPlaceholders(out, text::pathToUtf8(tpl));
    if (errorsOut)
        *errorsOut = errors;
    if (errorTextOut)
        *errorTextOut = errorText;
    return "-- config-cdu2.lua @ " + timeStampText() + " (MERVO " + programVersion().longText() +
           ") --\r\n\r\n" + text::toAscii(out);
}

bool VriConfig::CDUConfigSave(bool backup) {
    if (!cduEnabled)
        return false;
    setAircraftPaths(aircraft, panelType);
    std::string text;
    int errors = 0;
    std::string errorText;
    try {
        text = cduFileText(&errors, &errorText);
    } catch (const std::exception& e) {
        _log(e.what(), 99);
        dialogs().message(DialogKind::Error, "MERVO",
                          std::string(e.what()) + "\r\n\r\nThe CDU configuration was not saved.",
                          ButtonOk, ButtonOk);
        return false;
    }
    TidyBackups(paths.folder, paths.backupFolder);
    if (backup)
        backupConfigFile(paths.cduFile, paths.cduBackup);
    if (errors > 0) {
        const std::string msg =
            std::to_string(errors) +
            " error(s) occurred while saving the aircraft configuration.\r\n\r\n" + errorText;
        _log(msg, 99);
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk | ButtonCancel, ButtonOk);
    }
    std::string error;
    if (!writeFileAtomic(paths.cduFile, text, &error)) {
        _log("CDUConfigSave - Error saving to file  " + error, 99);
        return false;
    }
    _log("CDUConfigSave completed", 3, 0);
    clearChangeMarks();
    return true;
}

void VriConfig::openMcpForAircraft(std::string_view name, int type) {
    if (!mcpEnabled || !isPanelType(type))
        return;
    setAircraftPaths(name, type);
    std::error_code ec;
    const auto exists = [&](const fs::path& p) { return fs::exists(p, ec); };
    if ((type == 1 || type == 2) && !exists(paths.mcpFile) && !exists(paths.mcpDefault) &&
        conversion_ && conversion_(type == 1 ? 2 : 1, type)) {
        setAircraftPaths(name, type);
        dialogs().message(DialogKind::Information, "MERVO",
                          type == 1 ? "MCP Combo I config is converted from version II!"
                                    : "MCP Combo II config is converted from version I!",
                          ButtonOk, ButtonOk);
    }
    if (exists(paths.mcpFile)) {
        VRIConfigLoad(type, paths.mcpFile, false);
        VRIConfigSave(type, true);
    } else if (exists(paths.mcpDefault)) {
        VRIConfigLoad(type, paths.mcpDefault, false);
        VRIConfigSave(type, true);
    } else {
        fs::create_directories(paths.folder, ec);
        if (!CreateModuleMcpConfig(paths.folder, type))
            return;
        // The template is only a start: load it and complete it through the panel templates.
        VRIConfigLoad(type, paths.mcpFile, false);
        VRIConfigSave(type, false);
    }
    if (removeDmeDefaults(type))
        VRIConfigSave(type, false);
    VRIConfigLoad(type, paths.mcpFile, false);
}

void VriConfig::openCduForAircraft(std::string_view name) {
    if (!cduEnabled)
        return;
    setAircraftPaths(name, panelType);
    std::error_code ec;
    if (fs::exists(paths.cduFile, ec)) {
        CDUConfigLoad(paths.cduFile, false);
        CDUConfigSave(true);
    } else if (fs::exists(paths.cduDefault, ec)) {
        CDUConfigLoad(paths.cduDefault, false);
        CDUConfigSave(false);
    } else {
        fs::create_directories(paths.folder, ec);
        if (!CreateModuleCduConfig(paths.folder))
            return;
        setAircraftPaths(name, panelType);
        CDUConfigLoad(paths.cduFile, false);
        CDUConfigSave(false);
    }
    setAircraftPaths(name, panelType);
    CDUConfigLoad(paths.cduFile, false);
}

void VriConfig::CreateAircraftCDUConfig(std::string_view name) {
    // Without the folder table there is no aircraft folder to create anything in.
    if (programFolders().aircraftConfigFolder.empty())
        return;
    setAircraftPaths(name, panelType);
    std::error_code ec;
    if (!fs::exists(paths.cduFile, ec)) {
        try {
            CDUConfigSave(false);
        } catch (const std::exception& e) {
            _log(std::string("CreateAircraftCDUConfig 1 - ") + e.what(), 99);
        }
        setAircraftPaths(name, panelType);
    }
    if (!fs::exists(paths.cduFile, ec)) {
        std::string error;
        fs::create_directories(paths.folder, ec);
        // A comment line: the framework executes this file.
        if (!writeFileAtomic(paths.cduFile, kCduHoldingFile, &error))
            _log("CreateAircraftCDUConfig 2 - " + error, 99);
    }
}

bool VriConfig::removeDmeDefaults(int type) {
    if (type != 2 && type != 3)
        return false;
    const Family f = familyOf(type);
    const auto& defs = blockSlots(f, kRadios);
    bool changed = false;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].knob != "DME")
            continue;
        Slot& s = slot(f, kRadios, 1, i);
        const bool fastDown = defs[i].keys[size_t(type - 1)] == "A--";
        if (s.value.find(fastDown ? "Default RADIOS " : "Default RADIOS") != std::string::npos) {
            s.value = "empty";
            changed = true;
        }
    }
    if (changed)
        _log("MCP Radio DME default functions removed to avoid duplicate operations.", 1, 0);
    return changed;
}

void VriConfig::createDefaultFiles(std::string_view selectorText, bool moduleSelected) {
    std::string list;
    for (int type = 1; type <= 3; ++type) {
        if ((!mcpEnabled && !cduEnabled) || !moduleSelected)
            continue;
        std::string name = text::trim(selectorText);
        if (name.starts_with("*"))
            name = kFallbackModule;
        const ModuleConfigPaths p = setUpModuleConfigPaths(name, type);
        std::error_code ec;
        if (!fs::exists(p.mcpFile, ec))
            continue;
        if (fs::exists(p.mcpDefault, ec) &&
            dialogs().message(DialogKind::Confirmation, "MERVO",
                              "A default MCP" + std::to_string(type) +
                                  " configuration file already exists for this aircraft (" + name +
                                  ").\r\n\r\nDo you want to overwrite it with the in use MCP "
                                  "configuration?",
                              ButtonYes | ButtonNo, ButtonNo) != ButtonYes)
            continue;
        fs::copy_file(p.mcpFile, p.mcpDefault, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            dialogs().message(DialogKind::Error, "MERVO",
                              "An error occurred trying to copy MCP configuration file.", ButtonOk,
                              ButtonOk);
            continue;
        }
        list += "- " + std::string(mcpFileStem(type)) + ".default\r\n";
    }
    dialogs().message(DialogKind::Information, "MERVO",
                      list.empty()
                          ? std::string("Problem creating VRInsight Default Files")
                          : "VRInsight MCP Default Files created successfully\r\n\r\n" + list,
                      ButtonOk, ButtonOk);
}

} // namespace mervo::vri
