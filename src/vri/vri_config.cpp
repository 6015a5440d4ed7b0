/*
 * Keeps the VRInsight MCP and CDU2 key assignments of an aircraft module in memory, and loads and
 * saves them as Lua table files. Loading walks the file's table lines through forEachEntry and
 * parseEntryLine and stores each value in a Slot, either by family, block and mode or in the cdu
 * array. Saving renders each block from a template whose "{token}" placeholders are filled from
 * the slots, counts any slot that no placeholder took as an error, and writes the text atomically.
 * openMcpForAircraft and openCduForAircraft set the module's paths, create or copy a file when
 * none exists, and save again only when the rendered text differs from the file. The loading and
 * presetChanged flags and each slot's changed mark are shared state that these methods set.
 */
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
#include <unordered_map>

namespace mervo::vri {
namespace fs = std::filesystem;

namespace {

// Copies s, leaving out every character that appears in chars. For example, withoutChars("a b\t",
// " \t") gives "ab".
std::string withoutChars(std::string_view s, std::string_view chars) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (chars.find(c) == std::string_view::npos)
            r += c;
    return r;
}

// Builds the template name from "_", the block's word from kBlockFileWords, and the type number. b
// is 1-based, so b - 1 indexes the table, and it is not range-checked here.
fs::path blockTemplate(int type, int b) {
    return programFolders().vriTemplatesFolder /
           ("_" + std::string(kBlockFileWords[size_t(b - 1)]) + std::to_string(type) + ".txt");
}

std::optional<FileStamp> fileStamp(const fs::path& path) {
    std::error_code ec;
    FileStamp s;
    // The time is only queried when the size query succeeded, so any failure (a missing file, for
    // example) gives nullopt.
    s.size = fs::file_size(path, ec);
    if (!ec)
        s.time = fs::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    return s;
}

// A template's text, read again only when the file changed.
const std::string* templateText(const fs::path& path) {
    struct Cached {
        fs::file_time_type time;
        std::string text;
    };
    // The cache is static and keyed by the UTF-8 path. The returned pointer points into it and
    // refers to the new text once that entry is refreshed.
    static std::unordered_map<std::string, Cached> cache;
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    const std::string key = text::pathToUtf8(path);
    // A file that cannot be stat'ed drops its entry, so the file is read fresh once it is back.
    if (ec) {
        cache.erase(key);
        return nullptr;
    }
    auto it = cache.find(key);
    // An unchanged write time returns the cached text without reading the file.
    if (it != cache.end() && it->second.time == time)
        return &it->second.text;
    auto bytes = text::readFileBytes(path);
    // A failed read returns nullptr but keeps any older entry. Its stored time still differs from
    // the file's, so the next call tries to read again.
    if (!bytes)
        return nullptr;
    Cached& c = cache[key];
    c.time = time;
    // The text is decoded as 8-bit and converted to ASCII once, when it is cached.
    c.text = text::toAscii(text::decode8bit(*bytes));
    return &c.text;
}

bool looksLikePlaceholder(std::string_view inner) {
    // The text between the braces counts as a token only if it is non-empty and holds none of
    // {=,"'. So "{MODE}" qualifies, while "{ x = 1 }" contains "=" and is copied as plain text.
    return !inner.empty() && inner.find_first_of("{=,\"'") == std::string_view::npos;
}

// Fills a template in one pass: `fill` gives the text of each "{token}" it knows. A token it
// does not know would leave text the framework cannot run (or a table where an action
// belongs): it becomes "empty" and is reported. Filled-in values are never scanned again.
template <typename Fill>
std::string fillTemplate(std::string_view tpl, const std::string& source, Fill fill) {
    std::string out;
    out.reserve(tpl.size() + tpl.size() / 2);
    size_t pos = 0;
    for (size_t at; (at = tpl.find('{', pos)) != std::string_view::npos;) {
        // A '{', CR or LF found before the '}' means the opening brace is plain text, so a token
        // never spans lines.
        const size_t close = tpl.find_first_of("{}\r\n", at + 1);
        out.append(tpl.substr(pos, at - pos));
        if (close == std::string_view::npos || tpl[close] != '}' ||
            !looksLikePlaceholder(tpl.substr(at + 1, close - at - 1))) {
            // Only the '{' itself is copied, and scanning resumes just after it, so a later '{' in
            // the skipped span is still tried as a token.
            out += '{';
            pos = at + 1;
            continue;
        }
        // The token keeps its braces, for example "{MODE}". fill appends its text to out and
        // returns false for a token it does not know.
        const std::string_view token = tpl.substr(at, close - at + 1);
        if (!fill(token, out)) {
            _log("VRIConfigBlockSave - Unknown placeholder " + std::string(token) +
                     " in template file " + source,
                 99);
            out += "\"empty\"";
        }
        pos = close + 1;
    }
    out.append(tpl.substr(pos));
    return out;
}

// Placeholder -> slot index of a block, built once from the tables.
const std::unordered_map<std::string_view, size_t>& placeholderIndex(Family f, int b) {
    // The maps are built once, on first call, for 2 families times 4 blocks. Hidden slots are left
    // out. emplace keeps the first index when two slots share a placeholder.
    static const auto maps = [] {
        std::array<std::array<std::unordered_map<std::string_view, size_t>, 4>, 2> m;
        for (int fam = 0; fam < 2; ++fam)
            for (int blk = 1; blk <= 4; ++blk) {
                const auto& defs = blockSlots(Family(fam), blk);
                for (size_t i = 0; i < defs.size(); ++i)
                    if (!defs[i].hidden())
                        m[size_t(fam)][size_t(blk - 1)].emplace(defs[i].placeholder, i);
            }
        return m;
    }();
    // f must be family 0 or 1 and b must be 1..4, because both index the arrays directly.
    return maps[size_t(f)][size_t(b - 1)];
}

// Gives the text for "{NAME}", before the mode number is appended. Type 3 calls its MCP block
// "FCU". Any b other than kEfis, kMcp or kUser gives the RADIOS text.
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
    // The caller has already cut the trailing mode digit from the table name.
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
// the entry line. A header inside an unclosed table starts the next table.
template <typename Fn> void forEachEntry(std::string_view content, Fn fn) {
    // table holds the last table name seen. inTable tells whether that table's closing brace is
    // still ahead.
    std::string table;
    bool inTable = false;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t eol = content.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = content.size();
        const std::string_view raw = content.substr(pos, eol - pos);
        pos = eol + 1;
        const std::string_view line = text::trimView(raw);
        if (line.empty() || line.starts_with("--"))
            continue;
        // An entry line reaches fn only while a table is open. Entry lines found elsewhere are
        // dropped.
        if (line[0] == '[') {
            if (inTable)
                fn(table, line);
            continue;
        }
        // Spaces and tabs are removed, so "MCP2 = {" and "MCP2={" both give the table name "MCP2".
        const std::string packed = withoutChars(line, " \t");
        if (const size_t open = packed.find("={"); open != std::string::npos) {
            table = packed.substr(0, open);
            // A header that holds its '}' on the same line, such as "X={}", opens no table.
            inTable = packed.find('}') == std::string::npos;
            continue;
        }
        // Only a bare "}" or "}," closes the table.
        if (packed == "}" || packed == "},")
            inTable = false;
    }
}

// The file as 8-bit text in one string; nothing when it cannot be read.
std::optional<std::string> readText(const fs::path& path) {
    auto bytes = text::readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return text::decode8bit(*bytes);
}

} // namespace

// Accepts lines shaped like ["KEY"] = value, where the key is a quoted Lua string in brackets.
// Blanks are removed from the key, so ["A 1"] gives "A1". A quoted right side is read as a Lua
// string. An unquoted one is cut at the first comma and at "--", then stripped and trimmed. For
// example, ["K"] = Default_X, -- note gives the value "Default_X".
std::optional<EntryLine> parseEntryLine(std::string_view line) {
    const std::string_view l = text::trimView(line);
    auto skip = [&](size_t i) {
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t'))
            ++i;
        return i;
    };
    if (!l.starts_with("["))
        return std::nullopt;
    size_t i = skip(1), end = 0;
    if (i >= l.size() || (l[i] != '"' && l[i] != '\''))
        return std::nullopt;
    // lua::readString reports in end where the key's string stopped, and the bracket is looked for
    // from there.
    auto key = lua::readString(l, i, &end);
    if (!key)
        return std::nullopt;
    i = skip(end);
    if (i >= l.size() || l[i] != ']')
        return std::nullopt;
    i = skip(i + 1);
    // The character after the key must be a single '='. A "==" is a comparison, not an assignment.
    if (i >= l.size() || l[i] != '=' || (i + 1 < l.size() && l[i + 1] == '='))
        return std::nullopt;
    EntryLine e;
    e.key = key->find_first_of(" \t") == std::string::npos ? std::move(*key)
                                                           : withoutChars(*key, " \t");
    const std::string_view rhs = text::trimView(l.substr(i + 1));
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
    // Tabs and slashes are always removed. Spaces are kept only in a macro action (text holding
    // "M: "), so "M: a b" keeps its spaces while "A B" becomes "AB".
    e.value = text::trim(v.find("M: ") != std::string_view::npos ? withoutChars(v, "\t/")
                                                                 : withoutChars(v, " \t/"));
    return e;
}

// Normalises a value before it is stored. Either spelling of "unassigned" becomes "empty", double
// quotes are removed, and underscores become spaces except in a macro action. For example,
// "\"Default_LAMP\"" becomes "Default LAMP".
std::string slotText(std::string_view value) {
    std::string_view v = text::trimView(value);
    if (v == "unassigned" || v == "unassgned")
        v = "empty";
    // One pass: "_" shown as a space (macro actions kept as they are), double quotes removed.
    const bool macro = v.find("M: ") != std::string_view::npos;
    std::string out;
    out.reserve(v.size());
    for (char c : v)
        if (c != '"')
            out += !macro && c == '_' ? ' ' : c;
    return out;
}

bool isUnassignedText(std::string_view value) {
    const std::string v = text::trim(value);
    // These are the markers that encodeValue writes out as "empty": a blank value, either spelling
    // of "unassigned", "n/u" and "n/a".
    return v.empty() || v == "unassigned" || v == "unassgned" || v == "n/u" || v == "n/a";
}

std::string identText(std::string_view value) {
    // Quotes are removed but the text is not trimmed. Only a value that trims to either spelling
    // of "unassigned" becomes an empty string.
    std::string v = withoutChars(value, "\"");
    const std::string trimmed = text::trim(v);
    return trimmed == "unassigned" || trimmed == "unassgned" ? std::string() : v;
}

std::string encodeValue(std::string_view value) {
    // A slot marked "n/u" or "n/a" is therefore saved as "empty". Any other value is trimmed and
    // passed through actionToStorage before it is Lua-quoted.
    return lua::quote(isUnassignedText(value) ? std::string("empty")
                                              : actionToStorage(text::trim(value)));
}

namespace {

// The swap slots of COM and NAV start unused.
void markUnusedSwaps(VriConfig& c, Family f) {
    // Only the RADIOS block, in its single mode, is touched. A slot whose label contains "Swap"
    // but starts with 'X' keeps its value.
    const auto& defs = blockSlots(f, kRadios);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].label.find("Swap") != std::string::npos && defs[i].label[0] != 'X')
            c.slot(f, kRadios, 1, i).value = "n/u";
}

} // namespace

VriConfig::VriConfig() {
    // Every mode of every block is sized to its slot table here, so slot() indexes below the table
    // size are valid from construction on.
    for (int f = 0; f < 2; ++f) {
        for (int b = 1; b <= 4; ++b) {
            BlockState& s = block(Family(f), b);
            for (auto& mode : s.modes)
                mode.resize(blockSlots(Family(f), b).size());
        }
        markUnusedSwaps(*this, Family(f));
    }
    // cdu[0] is emptied rather than left "empty", because it holds the ident.
    cdu[0].value.clear(); // the ident is no action
}

VriConfig& vriConfig() {
    // A function-local static: one configuration, created on first call.
    static VriConfig config;
    return config;
}

Slot& VriConfig::slot(Family f, int b, int mode, size_t index) {
    BlockState& s = block(f, b);
    // RADIOS has one mode, so mode is ignored for it and row 0 is used. Other blocks take mode
    // 1..kModes. index is not checked.
    return s.modes[b == kRadios ? 0 : size_t(mode - 1)][index];
}

const Slot& VriConfig::slot(Family f, int b, int mode, size_t index) const {
    // The const overload reuses the non-const one through a cast. Nothing is written.
    return const_cast<VriConfig*>(this)->slot(f, b, mode, index);
}

// Without merge, the normalised value is stored and no marks change. With merge, a differing value
// also sets changed and presetChanged, while an equal value leaves both marks as they were.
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

// presetChanged is not reset here, only the per-slot marks.
void VriConfig::clearChangeMarks() {
    for (auto& family : families)
        for (auto& b : family)
            for (auto& mode : b.modes)
                for (Slot& s : mode)
                    s.changed = false;
    for (Slot& s : cdu)
        s.changed = false;
}

// Resets only the type's family, and ignores a type that is not a panel type. The order matters:
// the swap marks and mode-switcher actions are written over the empty fill, then markUnavailable
// sets "n/a" last. A switcher slot that the type lacks therefore ends as "n/a".
void VriConfig::resetSlots(int type) {
    if (!isPanelType(type))
        return;
    const Family f = familyOf(type);
    for (BlockState& s : families[size_t(f)]) {
        for (auto& mode : s.modes)
            for (Slot& slot : mode)
                slot = Slot{"empty", false};
        s.ident = {};
        s.mode3Enabled = true;
    }
    markUnusedSwaps(*this, f);
    for (int m = 1; m <= kModes; ++m)
        for (const ModeSwitcher& sw : modeSwitchers(f))
            slot(f, kUser, m, sw.slot).value = std::string(sw.action);
    markUnavailable(type);
}

void VriConfig::resetCdu() {
    for (Slot& s : cdu)
        s = Slot{"empty", false};
    cdu[0].value.clear();
}

// Every visible slot that the type lacks gets "n/a" in every mode, and RADIOS in its one mode.
// Entries read after this call can still overwrite these values.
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
    // Position k of this row lines up with position k of indexValues: the ident first, then each
    // visible slot in table order.
    std::vector<std::string> row{std::string(kIdentPlaceholder)};
    for (const SlotDef& d : blockSlots(f, b))
        if (!d.hidden())
            row.push_back(d.placeholder);
    return row;
}

std::vector<std::string> VriConfig::indexValues(Family f, int b, int mode) const {
    // The RADIOS ident is kept at index 0, and other blocks keep theirs at mode - 1.
    std::vector<std::string> row{block(f, b).ident[size_t(b == kRadios ? 0 : mode - 1)]};
    const auto& defs = blockSlots(f, b);
    for (size_t i = 0; i < defs.size(); ++i)
        if (!defs[i].hidden())
            row.push_back(slot(f, b, mode, i).value);
    return row;
}

void VriConfig::setAircraftPaths(std::string_view name, int type) {
    aircraft = std::string(name);
    // paths are derived from the name and type each time. Callers set them again after creating
    // files so that later checks use fresh paths.
    paths = setUpModuleConfigPaths(aircraft, type);
}

void VriConfig::readEntry(int type, const std::string& table, int mode, std::string_view line,
                          bool merge) {
    // A line that does not parse is logged unless it is blank, and then skipped.
    auto e = parseEntryLine(line);
    if (!e) {
        if (!text::trim(line).empty())
            _log("VRIConfigLoad - Line not read: " + text::trim(line), 3, 1);
        return;
    }
    const Family f = familyOf(type);
    // For example, "EFIS2" ends in a mode digit and "RADIOS" does not.
    const bool tableHasMode = !table.empty() && isDigit(table.back());
    // A button key that names a slot is stored in that slot. A key that names the ident or the
    // mode-3 switch needs a mode-numbered EFIS, MCP, FCU or USER table to choose its block. Keys
    // that match nothing are ignored silently.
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
            ident(f, b, mode) = identText(e->value);
        else if (mode == 3)
            block(f, b).mode3Enabled = e->value == "true";
        return;
    }
    std::string base = table;
    // Trailing digits are stripped, so "MCP3" is looked up as "MCP" together with the key.
    while (!base.empty() && isDigit(base.back()))
        base.pop_back();
    if (auto target = knobKey(type, base, e->key))
        setSlot(slot(f, target->block, mode, size_t(target->slot)),
                e->value.empty() ? "empty" : e->value, merge);
}

bool VriConfig::VRIConfigLoad(int type, const fs::path& path, bool merge) {
    std::error_code ec;
    // Returns false when the MCP is disabled, the type is not a panel type, or the file is missing
    // or unreadable.
    if (!mcpEnabled || !isPanelType(type) || !fs::exists(path, ec))
        return false;
    _log("[CONFIG] vriConfigLoad - path=" + text::pathToUtf8(path), 4, 1);
    loading = true;
    // With merge, the current slots are kept and only the unavailable ones are marked, so setSlot
    // flags what the file changes. Without merge, every slot starts from its default, so keys
    // absent from the file keep that default.
    if (merge)
        markUnavailable(type);
    else
        resetSlots(type);
    auto lines = readText(path);
    if (!lines) {
        _log("VRIConfigLoad - Error assigning and resetting file - " + text::pathToUtf8(path) +
                 " cannot be read",
             99);
        loading = false;
        return false;
    }
    try {
        forEachEntry(*lines, [&](const std::string& table, std::string_view line) {
            // The mode comes from the table's trailing digit, except for RADIOS. No digit, or a
            // digit outside 1..kModes, falls back to currentMode. For example, "USER3" gives mode
            // 3.
            int mode = currentMode;
            if (table != "RADIOS" && !table.empty() && isDigit(table.back()))
                mode = table.back() - '0';
            if (mode < 1 || mode > kModes)
                mode = currentMode;
            readEntry(type, table, mode, line, merge);
        });
    } catch (const std::exception& e) {
        // An exception stops the reading, but the entries read so far stay and the load still
        // returns true.
        _log(std::string("VRIConfigLoad = Error reading file and configuring data - ") + e.what(),
             99);
    }
    // modeTabs returns to mode 1 unless a page-wide operation is running.
    if (!pageWideOperation)
        modeTabs = {1, 1, 1};
    _log("VRIConfigLoad completed " + std::to_string(type), 3, 0);
    loading = false;
    return true;
}

// Renders one mode of one block. Each visible slot's placeholder is filled at most once, and a
// second use is treated as unknown. The ident is filled only once and never for RADIOS. Errors are
// added to the caller's totals for a missing ident and for each slot the type has but the template
// lacks. RADIOS slots and the USER lamp are never counted. Throws when the template cannot be
// read.
std::string VriConfig::blockText(int type, int b, int mode, int& errors, std::string& errorText) {
    const fs::path tpl = blockTemplate(type, b);
    const std::string* source = templateText(tpl);
    if (!source)
        throw std::runtime_error("VRIConfigBlockSave - Error loading from template file " +
                                 text::pathToUtf8(tpl) + " cannot be read");
    const Family f = familyOf(type);
    const auto& defs = blockSlots(f, b);
    const auto& index = placeholderIndex(f, b);
    const BlockState& state = block(f, b);
    std::vector<bool> used(defs.size());
    bool identUsed = false;
    const std::string modeText = b == kRadios ? std::string() : std::to_string(mode);
    std::string out =
        fillTemplate(*source, text::pathToUtf8(tpl), [&](std::string_view token, std::string& o) {
            if (token == "{MODE}") {
                // RADIOS gets an empty mode text, because it has only one mode.
                o += modeText;
            } else if (token == "{NAME}") {
                o += nameWord(type, b) + std::to_string(mode);
            } else if (token == "{ENABLED}") {
                // For example, mode 3 of the MCP block with mode3Enabled false gives "false".
                // RADIOS always gives "true".
                o += mode == 3 && b != kRadios && !state.mode3Enabled ? "false" : "true";
            } else if (token == kIdentPlaceholder && b != kRadios && !identUsed) {
                identUsed = true;
                o += lua::quote(identText(state.ident[size_t(mode - 1)]));
            } else {
                auto it = index.find(token);
                if (it == index.end() || used[it->second])
                    return false;
                used[it->second] = true;
                const std::string& value = slot(f, b, mode, it->second).value;
                // A USER slot that still holds its own placeholder text ("{LAMP}" or "{LAMP.}", in
                // any case) is saved as Default_LAMP_toggle. The log reports the slot index plus 1
                // as its line.
                if (b == kUser && (token == "{LAMP}" || token == "{LAMP.}")) {
                    const std::string lower = text::toLower(text::trim(value));
                    if (lower == "{lamp}" || lower == "{lamp.}") {
                        o += lua::quote("Default_LAMP_toggle");
                        _log("LAMP changed to \"Default_LAMP_toggle\" in User Block " +
                                 std::to_string(b) + " Line " + std::to_string(it->second + 1),
                             1, 0);
                        return true;
                    }
                }
                o += encodeValue(value);
            }
            return true;
        });
    if (b != kRadios && !identUsed) {
        ++errors;
        errorText += "Block = " + std::to_string(b) +
                     ", Line = 0, Key = " + std::string(kIdentPlaceholder) +
                     ", Line = " + lua::quote(identText(state.ident[size_t(mode - 1)])) + "\r\n";
    }
    // line counts only visible slots, so line k is the k-th placeholder after the ident in
    // indexRow.
    size_t line = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        const SlotDef& d = defs[i];
        if (d.hidden())
            continue;
        ++line;
        // Slots the type lacks, the lamp and the radios never count.
        if (used[i] || !d.onType(type) || b == kRadios || (b == kUser && d.label == "LAMP"))
            continue;
        ++errors;
        errorText += "Block = " + std::to_string(b) + ", Line = " + std::to_string(line) +
                     ", Key = " + d.placeholder +
                     ", Line = " + encodeValue(slot(f, b, mode, i).value) + "\r\n";
    }
    return out;
}

// Renders the blocks in order 1..4, RADIOS once and every other block once per mode, and sums the
// errors. A template that cannot be read throws out of here. The suffix is "" for type 1, "2" for
// type 2 and "2a" for any other type. The time stamp makes every header different.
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
           programVersion().longText() + ") --\r\n\r\n" + body;
}

bool VriConfig::VRIConfigSave(int type, bool backup) {
    if (!mcpEnabled || !isPanelType(type))
        return false;
    // The remembered equal-compare is dropped first, because the file is about to change.
    checkedMcp_.reset();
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
    // The backup of the old file is made before the new text is written.
    TidyBackups(paths.folder, paths.backupFolder);
    if (backup)
        backupConfigFile(paths.mcpFile, paths.mcpBackup);
    // Render errors do not stop the save. The dialog only reports them, and its answer is not
    // read.
    if (errors > 0) {
        const std::string msg =
            std::to_string(errors) + " error(s) saving MCP configuration\r\n" + errorText;
        _log(msg, 99);
        dialogs().message(DialogKind::Error, "MERVO", msg, ButtonOk | ButtonCancel, ButtonOk);
    }
    std::string error;
    if (!writeFileAtomic(paths.mcpFile, text, &error)) {
        _log("VRIConfigSave - Error saving to file  " + error, 99);
        dialogs().message(DialogKind::Error, "MERVO",
                          error + "\r\n\r\nThe MCP configuration was not saved.", ButtonOk,
                          ButtonOk);
        return false;
    }
    _log("VRIConfigSave completed", 3, 0);
    // Change marks are cleared only after a successful write.
    clearChangeMarks();
    return true;
}

// Works like VRIConfigLoad, but for the cdu array. There is no panel type, and table names are
// ignored.
bool VriConfig::CDUConfigLoad(const fs::path& path, bool merge) {
    std::error_code ec;
    if (!cduEnabled || !fs::exists(path, ec))
        return false;
    _log("[CONFIG] cduConfigLoad - path=" + text::pathToUtf8(path), 4, 1);
    loading = true;
    if (!merge)
        resetCdu();
    auto lines = readText(path);
    if (!lines) {
        _log("CDUConfigLoad - Error assigning and resetting file - " + text::pathToUtf8(path) +
                 " cannot be read",
             99);
        loading = false;
        return false;
    }
    try {
        forEachEntry(*lines, [&](const std::string&, std::string_view line) {
            auto e = parseEntryLine(line);
            if (!e) {
                if (!text::trim(line).empty())
                    _log("CDUConfigLoad - Line not read: " + text::trim(line), 3, 1);
                return;
            }
            // "KEY/" is renamed "KEYSL" before the lookup. Keys that cduKeyIndex does not know are
            // ignored.
            if (e->key == "KEY/")
                e->key = "KEYSL";
            auto index = cduKeyIndex(e->key);
            if (!index)
                return;
            if (*index == 0)
                cdu[0].value = identText(e->value);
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

// Fills the single "_cdu2.txt" template. "{NAME}" becomes "CDU2", and any other token is looked up
// by its name without braces, for example "{KEYSL}" as "KEYSL". Each key is filled at most once.
// Every key that the template lacks counts as an error, including the ident at index 0.
std::string VriConfig::cduFileText(int* errorsOut, std::string* errorTextOut) {
    const fs::path tpl = programFolders().vriTemplatesFolder / "_cdu2.txt";
    const std::string* source = templateText(tpl);
    if (!source)
        throw std::runtime_error("CDUConfigBlockSave - Error loading from template file " +
                                 text::pathToUtf8(tpl) + " cannot be read");
    const auto& keys = cduKeys();
    std::array<bool, kCduEntries> used{};
    std::string out =
        fillTemplate(*source, text::pathToUtf8(tpl), [&](std::string_view token, std::string& o) {
            if (token == "{NAME}") {
                o += "CDU2";
                return true;
            }
            auto i = cduKeyIndex(token.substr(1, token.size() - 2));
            if (!i || used[*i])
                return false;
            used[*i] = true;
            o += *i == 0 ? lua::quote(identText(cdu[0].value)) : encodeValue(cdu[*i].value);
            return true;
        });
    int errors = 0;
    std::string errorText;
    for (size_t i = 0; i < keys.size(); ++i)
        if (!used[i]) {
            ++errors;
            errorText +=
                "Line = " + std::to_string(i) + ", Key = {" + keys[i] + "}, Line = " +
                (i == 0 ? lua::quote(identText(cdu[0].value)) : encodeValue(cdu[i].value)) + "\r\n";
        }
    if (errorsOut)
        *errorsOut = errors;
    if (errorTextOut)
        *errorTextOut = errorText;
    return "-- config-cdu2.lua @ " + timeStampText() + " (MERVO " + programVersion().longText() +
           ") --\r\n\r\n" + out;
}

// Follows the same steps as VRIConfigSave, with paths taken for panelType. It does not touch the
// MCP's remembered compare.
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
        dialogs().message(DialogKind::Error, "MERVO",
                          error + "\r\n\r\nThe CDU configuration was not saved.", ButtonOk,
                          ButtonOk);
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
    // For types 1 and 2 with neither a file nor a default, conversion_ (when set) is asked to
    // convert from the other Combo type. On success, the paths are set again and the user is told.
    if ((type == 1 || type == 2) && !exists(paths.mcpFile) && !exists(paths.mcpDefault) &&
        conversion_ && conversion_(type == 1 ? 2 : 1, type)) {
        setAircraftPaths(name, type);
        dialogs().message(DialogKind::Information, "MERVO",
                          type == 1 ? "MCP Combo I config is converted from version II!"
                                    : "MCP Combo II config is converted from version I!",
                          ButtonOk, ButtonOk);
    }
    bool wrote = true;
    // An existing file is loaded afresh. If the file, the templates and the loaded slots match the
    // last equal compare, only the marks are cleared. Otherwise the rendered text is compared with
    // the file and saved only when it differs, and an equal result is remembered for next time.
    if (exists(paths.mcpFile)) {
        VRIConfigLoad(type, paths.mcpFile, false);
        if (stillAsChecked(type)) {
            clearChangeMarks();
            wrote = false;
        } else {
            wrote = saveMcpUnlessSame(type);
            if (!wrote)
                rememberChecked(type);
        }
    } else if (exists(paths.mcpDefault)) {
        VRIConfigLoad(type, paths.mcpDefault, false);
        // A default file is loaded and then saved, with a backup, as the module's MCP file.
        VRIConfigSave(type, true);
    } else {
        fs::create_directories(paths.folder, ec);
        // If the module file cannot be created, the method returns with the slots as they were.
        if (!CreateModuleMcpConfig(paths.folder, type))
            return;
        // The template is only a start: load it and complete it through the panel templates.
        VRIConfigLoad(type, paths.mcpFile, false);
        VRIConfigSave(type, false);
    }
    // For types 2 and 3, removing DME defaults changes the slots, so the file is saved again and
    // reloaded.
    if (removeDmeDefaults(type)) {
        VRIConfigSave(type, false);
        wrote = true;
    }
    // Loading the file just loaded gives the same slots again.
    if (wrote)
        VRIConfigLoad(type, paths.mcpFile, false);
}

namespace {

// Whether `file` already holds `text`, apart from the header line (its time stamp changes on
// every save).
bool holdsSameText(const fs::path& file, std::string_view header, std::string_view text) {
    // The header is checked only as a prefix, for example "-- config-mcp". The bodies, from the
    // first CRLF on, must match exactly, so files that differ only in their time stamp count as
    // equal. A text without any CRLF has an empty body.
    const auto body = [](std::string_view t) {
        const auto eol = t.find("\r\n");
        return eol == std::string_view::npos ? std::string_view() : t.substr(eol);
    };
    const auto current = text::readFileBytes(file);
    return current && current->starts_with(header) && body(*current) == body(text);
}

} // namespace

// A render that reports errors or throws is never treated as the same text, so save runs and
// reports the problem. Returns true whenever save was called, even if the save then fails.
bool VriConfig::saveUnlessSame(const fs::path& file, std::string_view header,
                               const std::function<std::string(int*)>& render,
                               const std::function<void()>& save) {
    int errors = 0;
    std::string text;
    try {
        text = render(&errors);
    } catch (const std::exception&) {
        errors = 1; // the save reports it
    }
    if (errors == 0 && holdsSameText(file, header, text)) {
        clearChangeMarks();
        return false;
    }
    save();
    return true;
}

// Rendering the whole file to compare it costs about as much as reading it. The render depends
// only on the slots and the templates, so when the file (by size and time), the templates and
// the slots read from it are what they were at the last compare that found them equal, it would
// find them equal again.
std::optional<VriConfig::CheckedMcp> VriConfig::checkedFiles(int type) const {
    // Returns nullopt when the MCP file or any of the four block templates cannot be stat'ed.
    // stillAsChecked then returns false.
    CheckedMcp c;
    c.type = type;
    c.path = text::pathToUtf8(paths.mcpFile);
    auto file = fileStamp(paths.mcpFile);
    if (!file)
        return std::nullopt;
    c.file = *file;
    for (int b = 1; b <= 4; ++b) {
        auto t = fileStamp(blockTemplate(type, b));
        if (!t)
            return std::nullopt;
        c.templates[size_t(b - 1)] = *t;
    }
    return c;
}

bool VriConfig::stillAsChecked(int type) const {
    if (!checkedMcp_)
        return false;
    const CheckedMcp& was = *checkedMcp_;
    auto now = checkedFiles(type);
    // The type, the path, the file stamp and the template stamps must all match. Then, for each
    // block of the family, the ident, the mode-3 flag and every slot value are compared. Changed
    // marks are not part of the comparison.
    if (!now || now->type != was.type || now->path != was.path || now->file != was.file ||
        now->templates != was.templates)
        return false;
    const auto& blocks = families[size_t(familyOf(type))];
    for (size_t b = 0; b < blocks.size(); ++b) {
        const BlockState &x = blocks[b], &y = was.blocks[b];
        if (x.ident != y.ident || x.mode3Enabled != y.mode3Enabled)
            return false;
        for (size_t m = 0; m < x.modes.size(); ++m) {
            if (x.modes[m].size() != y.modes[m].size())
                return false;
            for (size_t i = 0; i < x.modes[m].size(); ++i)
                if (x.modes[m][i].value != y.modes[m][i].value)
                    return false;
        }
    }
    return true;
}

void VriConfig::rememberChecked(int type) {
    // Nothing is remembered when the stamps cannot be read, so the next open renders and compares
    // again.
    checkedMcp_ = checkedFiles(type);
    if (checkedMcp_)
        checkedMcp_->blocks = families[size_t(familyOf(type))];
}

bool VriConfig::saveMcpUnlessSame(int type) {
    return saveUnlessSame(
        paths.mcpFile, "-- config-mcp", [&](int* errors) { return vriFileText(type, errors); },
        [&] { VRIConfigSave(type, true); });
}

// Follows the MCP pattern without a remembered compare, so an existing file is rendered and
// compared every time.
void VriConfig::openCduForAircraft(std::string_view name) {
    if (!cduEnabled)
        return;
    setAircraftPaths(name, panelType);
    std::error_code ec;
    bool wrote = true;
    if (fs::exists(paths.cduFile, ec)) {
        CDUConfigLoad(paths.cduFile, false);
        wrote = saveUnlessSame(
            paths.cduFile, "-- config-cdu2", [&](int* errors) { return cduFileText(errors); },
            [&] { CDUConfigSave(true); });
    } else if (fs::exists(paths.cduDefault, ec)) {
        CDUConfigLoad(paths.cduDefault, false);
        CDUConfigSave(false);
    } else {
        fs::create_directories(paths.folder, ec);
        if (!CreateModuleCduConfig(paths.folder))
            return;
        // The paths are set again after CreateModuleCduConfig, before the new file is loaded.
        setAircraftPaths(name, panelType);
        CDUConfigLoad(paths.cduFile, false);
        CDUConfigSave(false);
    }
    setAircraftPaths(name, panelType);
    // Loading the file just loaded gives the same keys again.
    if (wrote)
        CDUConfigLoad(paths.cduFile, false);
}

// Makes sure the module has a CDU file. It first tries to save the template defaults. If that
// leaves no file, for example when the CDU is disabled and CDUConfigSave returns false, it writes
// kCduHoldingFile instead.
void VriConfig::CreateAircraftCDUConfig(std::string_view name) {
    // Without the folder table there is no aircraft folder to create anything in.
    if (programFolders().aircraftConfigFolder.empty())
        return;
    setAircraftPaths(name, panelType);
    std::error_code ec;
    if (!fs::exists(paths.cduFile, ec)) {
        // The keys still hold the module opened before (or nothing loaded yet): a new file
        // holds the template's defaults, as the module's slots do from now on.
        resetCdu();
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

// Only types 2 and 3 are affected, and only the RADIOS slots on the "DME" knob. keys is indexed by
// type - 1. When this type's key is "A--", only values holding "Default RADIOS " with a trailing
// space are cleared. Cleared slots get "empty" without a changed mark, and the caller saves.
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

// For each type 1..3, copies the in-use MCP file to its default path. Nothing is copied when both
// panels are disabled or no module is selected. A name starting with "*" uses kFallbackModule.
// Overwriting an existing default needs a Yes answer. The closing dialog lists the copies, and
// shows the problem text whenever none were made, including when no type had a file.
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
