/*
 * Reads, lists, names, writes and applies preset files, with one folder for each panel block.
 * Listing fills PresetLists, which keys each file stem by the block's key digit plus its display
 * name, so fileOf can turn a menu choice back into a path; rebuild must run for a panel before
 * entries or fileOf return anything. Saving fills the block's template with the current slot
 * values and writes the result atomically. Applying runs the configuration reader on the file with
 * the mode forced, then puts back the idents and mode-3 switches the preset must not change. The
 * name checks keep a chosen name usable as a Windows file name inside the folder.
 */
#include "vri/presets.h"

#include "log/event_log.h"
#include "state/folders.h"
#include "util/atomic_file.h"
#include "util/lua_string.h"
#include "util/text.h"

#include <algorithm>
#include <random>
#include <unordered_map>

namespace mervo::vri {
namespace fs = std::filesystem;

namespace {

bool isCdu(int panel, int block) {
    return panel == kCduPanel && block == kCdu;
}

bool validBlock(int panel, int block) {
    // Valid pairs are the CDU pair, or a panel type with a block from kEfis to kRadios.
    return isCdu(panel, block) || (isPanelType(panel) && block >= kEfis && block <= kRadios);
}

// The word put into a template's ident placeholder when the slot row leaves it unfilled; any panel
// other than 1..3 gives "CDU".
std::string panelWord(int panel) {
    switch (panel) {
    case 1:
        return "MCP1";
    case 2:
        return "MCP2";
    case 3:
        return "FCU";
    default:
        return "CDU";
    }
}

fs::path templatePath(int panel, int block) {
    const fs::path& folder = programFolders().vriTemplatesFolder;
    if (isCdu(panel, block))
        return folder / "_cdu2.txt";
    // The name joins "_", the block's file word, the panel number and ".txt"; block indexes
    // kBlockFileWords directly, so callers must pass a valid pair.
    return folder /
           ("_" + std::string(kBlockFileWords[size_t(block - 1)]) + std::to_string(panel) + ".txt");
}

// A line beginning "-- ## " among the first five lines of a text.
bool hasNameLine(std::string_view text) {
    size_t pos = 0;
    for (int line = 0; line < 5 && pos < text.size(); ++line) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        // A "\r" before the "\n" stays at the end of the line and does not affect the prefix test.
        if (text.substr(pos, eol - pos).starts_with("-- ## "))
            return true;
        pos = eol + 1;
    }
    return false;
}

bool looksLikePlaceholder(std::string_view inner) {
    // Text between braces counts as a placeholder only when it is non-empty and free of Lua table,
    // assignment and string characters, so code such as "{a=1}" is copied unchanged.
    return !inner.empty() && inner.find_first_of("{=,\"'") == std::string_view::npos;
}

bool reservedDeviceName(std::string stem) {
    // Windows ignores the extension and trailing spaces when matching device names, so "con.txt"
    // and "CON " both count as "CON".
    stem = text::toUpper(stem.substr(0, stem.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const std::vector<std::string> fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(fixed.begin(), fixed.end(), stem) != fixed.end())
        return true;
    // Four characters with a digit after COM or LPT, as in "LPT3".
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
        stem[3] >= '0' && stem[3] <= '9')
        return true;
    // COM and LPT with a superscript digit (UTF-8 of the characters Windows also keeps).
    for (const char* sup : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
        if (stem == std::string("COM") + sup || stem == std::string("LPT") + sup)
            return true;
    return false;
}

// A Boeing preset of the other Boeing type (the two share the preset folders) under this type's
// entry keys; nothing when it already uses them.
std::optional<std::string> withTypeKeys(int type, const fs::path& file) {
    // Only the two Boeing types share folders; every other panel returns nothing.
    if (type != 1 && type != 2)
        return std::nullopt;
    const auto bytes = text::readFileBytes(file);
    if (!bytes)
        return std::nullopt;
    const int other = type == 1 ? 2 : 1;
    std::string out;
    bool translated = false;
    size_t pos = 0;
    while (pos < bytes->size()) {
        size_t eol = bytes->find('\n', pos);
        eol = eol == std::string::npos ? bytes->size() : eol + 1;
        std::string line = bytes->substr(pos, eol - pos);
        pos = eol;
        const auto entry = parseEntryLine(line);
        const auto theirs = entry ? buttonKey(other, entry->key) : std::nullopt;
        // A key the other type maps to a slot but this type does not know is rewritten to this
        // type's key for the same slot.
        if (theirs && theirs->kind == KeyTarget::Slot && !buttonKey(type, entry->key)) {
            const SlotDef& d = blockSlots(Family::Boeing, theirs->block)[size_t(theirs->slot)];
            const std::string& ours = d.keys[size_t(type - 1)];
            const std::string quoted = "\"" + entry->key + "\"";
            // Only the first quoted occurrence of the key is replaced, so the values stay; when
            // this type has no key for the slot, the line is kept unchanged.
            if (const size_t at = line.find(quoted); !ours.empty() && at != std::string::npos) {
                line.replace(at, quoted.size(), "\"" + ours + "\"");
                translated = true;
            }
        }
        out += line;
    }
    // Returning nothing when no line changed lets applyPreset read the original file without a
    // copy.
    return translated ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

} // namespace

fs::path presetFolder(int panel, int block) {
    if (!validBlock(panel, block))
        return {};
    // Boeing "efis".."radios", then "cdu2", then the Airbus "aefis".."aradios".
    const size_t index = isCdu(panel, block) ? 4 : size_t(block - 1) + (panel == 3 ? 5 : 0);
    return programFolders().presetsFolder / std::string(kPresetFolders[index]);
}

int presetKeyDigit(int panel, int block) {
    if (!validBlock(panel, block))
        return 0;
    if (isCdu(panel, block))
        return 9;
    // Boeing blocks give 1..4, Airbus blocks give block + 4 and the CDU gives 9, so the same
    // display name yields a different key in each folder.
    return block + (panel == 3 ? 4 : 0);
}

std::string presetDisplayName(const fs::path& file) {
    std::string fallback = text::pathToUtf8(file.stem());
    const auto bytes = text::readFileBytes(file);
    if (!bytes)
        return fallback;
    // Only the first 4096 bytes are decoded, so the name line must lie within them as well as
    // among the first five lines.
    const std::string content = text::decode8bit(bytes->substr(0, 4096));
    size_t pos = 0;
    for (int line = 0; line < 5 && pos < content.size(); ++line) {
        size_t eol = content.find('\n', pos);
        if (eol == std::string::npos)
            eol = content.size();
        const std::string_view l = std::string_view(content).substr(pos, eol - pos);
        if (l.starts_with("-- ## ")) {
            std::string name = text::trim(l.substr(6));
            // A name that is empty after trimming falls back to the file stem.
            return name.empty() ? fallback : name;
        }
        pos = eol + 1;
    }
    return fallback;
}

std::vector<PresetEntry> listPresetFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // An error ends the listing quietly and keeps the files found so far; a missing folder gives
    // an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (text::toLower(text::pathToUtf8(p.extension())) == ".txt" && it->is_regular_file(ec))
            files.push_back(p);
    }
    // Windows lists a folder by name without regard to case, which puts "_" after the letters.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return text::toUpper(text::pathToUtf8(a.filename())) <
               text::toUpper(text::pathToUtf8(b.filename()));
    });
    std::vector<PresetEntry> out;
    for (const fs::path& p : files) {
        const std::string stem = text::pathToUtf8(p.stem());
        // Stems starting with "_" sort after letters and digits, so the first of them ends the
        // list and nothing after it is taken.
        if (stem.starts_with("_"))
            break;
        out.push_back({presetDisplayName(p), stem});
    }
    return out;
}

void PresetLists::rebuild(int panel) {
    panel_ = panel;
    // Both the key map and every block list are cleared first, so blocks without a folder end up
    // empty.
    keys_.clear();
    for (auto& l : lists_)
        l.clear();
    const std::vector<int> blocks =
        panel == kCduPanel ? std::vector<int>{kCdu} : std::vector<int>{kEfis, kMcp, kUser, kRadios};
    for (int b : blocks) {
        const fs::path folder = presetFolder(panel, b);
        if (folder.empty())
            continue;
        // The CDU list sits in entry 4, and blocks 1..4 use entries 0..3.
        auto& list = lists_[b == kCdu ? 4 : size_t(b - 1)];
        list = listPresetFolder(folder);
        const std::string digit = std::to_string(presetKeyDigit(panel, b));
        for (const PresetEntry& e : list)
            keys_.emplace(digit + e.name, e.file);
    }
}

const std::vector<PresetEntry>& PresetLists::entries(int block) const {
    static const std::vector<PresetEntry> none;
    if (block == kCdu)
        return lists_[4];
    return block >= kEfis && block <= kRadios ? lists_[size_t(block - 1)] : none;
}

std::optional<fs::path> PresetLists::fileOf(int block, std::string_view displayName) const {
    // The key uses the panel of the last rebuild, so asking for another panel's block finds
    // nothing.
    auto it = keys_.find(std::to_string(presetKeyDigit(panel_, block)) + std::string(displayName));
    if (it == keys_.end())
        return std::nullopt;
    // Only the stem is stored, so ".txt" is added back.
    return presetFolder(panel_, block) / text::utf8ToPath(it->second + ".txt");
}

std::string presetFileStem(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Spaces become "_", and the characters Windows forbids, along with "%", "$" and "#", are
        // dropped: "My MCP: 1" gives "My_MCP_1".
        if (c == ' ')
            out += '_';
        else if (std::string_view("\\/:*?\"<>|%$#").find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

std::string newPresetFileStem(std::string_view name, const fs::path& folder) {
    std::string stem = presetFileStem(name);
    // Only a name that leaves no characters gets a random stem.
    if (!stem.empty())
        return stem;
    static const std::string_view chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY";
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<size_t> pick(0, chars.size() - 1);
    std::error_code ec;
    do {
        stem.clear();
        // Twelve positions with a dot at index 8 give eight characters, a dot and three more; a
        // new stem is drawn while a file of that name exists.
        for (int i = 0; i < 12; ++i)
            stem += i == 8 ? '.' : chars[pick(rng)];
    } while (fs::exists(folder / (stem + ".txt"), ec));
    return stem;
}

std::optional<std::string> presetDisplayNameProblem(std::string_view name) {
    // Bytes are read as unsigned, so UTF-8 bytes above 0x7F pass, and only C0 controls and DEL are
    // refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return std::string("A preset name cannot contain control characters such as line "
                               "breaks or tabs.");
    return std::nullopt;
}

std::optional<std::string> presetNameProblem(std::string_view name) {
    if (auto p = presetDisplayNameProblem(name))
        return p;
    const std::string quoted = "\"" + std::string(name) + "\"";
    // Read as a path, the name must not climb out of the folder or start at a root or drive.
    const bool rooted = !name.empty() && (name[0] == '/' || name[0] == '\\');
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    bool climbs = false;
    size_t start = 0;
    // Each segment between slashes is trimmed and compared with "..", so "a/ .. /b" climbs while
    // "..a" does not; reaching the end of the name closes the last segment.
    for (size_t i = 0; i <= name.size(); ++i)
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            climbs |= text::trim(name.substr(start, i - start)) == "..";
            start = i + 1;
        }
    if (rooted || drive || climbs)
        return "The preset name " + quoted +
               " points outside the presets folder. Choose a plain name.";
    const std::string stem = presetFileStem(name);
    // An empty stem gets a random file name later, so the remaining checks do not apply.
    if (stem.empty())
        return std::nullopt; // a random name follows
    if (stem.back() == '.' || stem.back() == ' ')
        return "The preset name " + quoted +
               " ends with a dot, which Windows drops from file "
               "names. Choose another name.";
    if (reservedDeviceName(stem))
        return "The preset name " + quoted +
               " is a device name on Windows (CON, PRN, AUX, NUL, COM1 ... LPT9) and cannot be a "
               "file name. Choose another name.";
    // 255 is the file name limit, and the ".txt" extension takes 4 of it.
    if (stem.size() + 4 > 255)
        return "The preset name is too long for a file name: at most 251 characters.";
    return std::nullopt;
}

std::optional<std::string> presetText(const VriConfig& c, int panel, int block, int mode,
                                      const std::string& displayName, std::string* error) {
    const fs::path tpl = templatePath(panel, block);
    const auto bytes = text::readFileBytes(tpl);
    if (!bytes) {
        if (error)
            *error = text::pathToUtf8(tpl) + " cannot be read";
        return std::nullopt;
    }
    // The template is decoded from 8-bit text and brought to ASCII before placeholders are
    // searched for.
    std::string source = text::toAscii(text::decode8bit(*bytes));
    // The display name is read back from this line; templates without it get it on top.
    if (!hasNameLine(source))
        source = "-- ## {NAME}\r\n" + source;

    // Placeholder -> value, each used once, in index-row order.
    std::unordered_map<std::string, std::string> values;
    bool identFromSlot = false;
    if (isCdu(panel, block)) {
        const auto& keys = cduKeys();
        // Entry 0 is skipped because applyPreset treats cdu[0] as the ident and keeps the
        // aircraft's, so the CDU ident placeholder, if present, takes the panel word.
        for (size_t i = 1; i < keys.size(); ++i)
            values.emplace("{" + keys[i] + "}", encodeValue(c.cdu[i].value));
    } else {
        const Family f = familyOf(panel);
        const auto row = VriConfig::indexRow(f, block);
        const auto vals = c.indexValues(f, block, mode);
        // Row entry 0 is the ident; entries from 1 pair each placeholder with the value of the
        // same index in the chosen mode.
        for (size_t i = 1; i < row.size(); ++i)
            values.emplace(row[i], encodeValue(vals[i]));
        // The RADIOS ident comes from the panel word instead of slot 0.
        identFromSlot = block != kRadios;
        if (identFromSlot)
            values.emplace(std::string(kIdentPlaceholder), lua::quote(vals[0]));
    }
    bool enabledDone = false, panelIdentDone = false;
    std::string out;
    out.reserve(source.size() * 2);
    size_t pos = 0;
    // Each "{" needs a "}" before the next "{" or line end; otherwise the brace is copied and the
    // scan resumes one character later.
    for (size_t at; (at = source.find('{', pos)) != std::string::npos;) {
        const size_t close = source.find_first_of("{}\r\n", at + 1);
        out.append(source, pos, at - pos);
        if (close == std::string::npos || source[close] != '}' ||
            !looksLikePlaceholder(std::string_view(source).substr(at + 1, close - at - 1))) {
            out += '{';
            pos = at + 1;
            continue;
        }
        const std::string token = source.substr(at, close - at + 1);
        pos = close + 1;
        // The mode placeholder is dropped, so the written preset carries no mode and applyPreset
        // loads it into the current mode.
        if (token == "{MODE}")
            continue;
        if (token == "{NAME}") {
            out += lua::commentText(displayName);
            continue;
        }
        // Only the first ENABLED becomes true; later ones fall through to the checks below.
        if (token == "{ENABLED}" && !enabledDone) {
            enabledDone = true;
            out += "true";
            continue;
        }
        // Each value is erased once used, so a repeated placeholder is filled only once; the ident
        // placeholder goes first to the slot's ident and then, once, to the panel word.
        if (auto it = values.find(token); it != values.end()) {
            out += it->second;
            values.erase(it);
            continue;
        }
        if (token == kIdentPlaceholder && !panelIdentDone) {
            panelIdentDone = true;
            out += lua::quote(panelWord(panel));
            continue;
        }
        // Unknown placeholders are copied as they stand.
        out += token;
    }
    out.append(source, pos);
    return out;
}

bool writePreset(const VriConfig& c, int panel, int block, int mode, const fs::path& file,
                 const std::string& displayName) {
    if (!validBlock(panel, block)) {
        _log("[PRESETS] Error block number " + std::to_string(block), 4);
        return false;
    }
    std::string error;
    const auto body = presetText(c, panel, block, mode, displayName, &error);
    if (!body) {
        // Without the template the preset would lose its assignments: the old file stays.
        _log("PresetSave - Error loading template " + error, 99);
        return false;
    }
    std::error_code ec;
    // A failure to create the folder is ignored here; the write that follows then fails and
    // reports the error.
    fs::create_directories(file.parent_path(), ec);
    if (!writeFileAtomic(file, *body, &error)) {
        _log("PresetSave - Error writing " + text::pathToUtf8(file) + " " + error, 99);
        return false;
    }
    return true;
}

bool applyPreset(VriConfig& c, int panel, int block, int mode, const fs::path& file) {
    if (!validBlock(panel, block))
        return false;
    // Cleared so that the return value shows only what this load changed.
    c.presetChanged = false;
    if (isCdu(panel, block)) {
        // The CDU reader takes any IDENT; a preset's is the panel word, not the aircraft's.
        const std::string ident = c.cdu[0].value;
        c.CDUConfigLoad(file, true);
        c.cdu[0].value = ident;
        return c.presetChanged;
    }
    // Tables without a mode digit go to the current mode; the page's tabs stay where they are.
    const int savedMode = c.currentMode;
    const bool savedWide = c.pageWideOperation;
    // A table with a mode digit (a preset edited by hand) would set idents and mode-3 switches,
    // which belong to the aircraft.
    auto& family = c.families[size_t(familyOf(panel))];
    // Holds each block's ident and mode-3 switch from before the load, so the loop after it can
    // put them back.
    std::array<std::pair<std::array<std::string, kModes>, bool>, 4> owned;
    for (size_t b = 0; b < family.size(); ++b)
        owned[b] = {family[b].ident, family[b].mode3Enabled};
    // RADIOS loads into mode 1, and every other block loads into the caller's mode; both saved
    // settings are restored at the end.
    c.currentMode = block == kRadios ? 1 : mode;
    c.pageWideOperation = true;
    if (auto translated = withTypeKeys(panel, file)) {
        // The reader takes files only: the translated text goes through a temporary copy.
        const fs::path copy = fs::temp_directory_path() /
                              ("mervo-preset-" + std::to_string(std::random_device{}()) + ".txt");
        std::string error;
        if (writeFileAtomic(copy, *translated, &error))
            c.VRIConfigLoad(panel, copy, true);
        else
            _log("PresetApply - Error preparing " + text::pathToUtf8(file) + " " + error, 99);
        std::error_code ec;
        fs::remove(copy, ec);
    } else {
        c.VRIConfigLoad(panel, file, true);
    }
    // Runs after either branch, including a failed copy, so the owned fields always end up as they
    // were before.
    for (size_t b = 0; b < family.size(); ++b) {
        family[b].ident = owned[b].first;
        family[b].mode3Enabled = owned[b].second;
    }
    c.currentMode = savedMode;
    c.pageWideOperation = savedWide;
    return c.presetChanged;
}

} // namespace mervo::vri
