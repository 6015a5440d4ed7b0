/*
 * Keeps the joystick registry and the per-module assignment sets, and reads and writes their
 * Lua-shaped files. hidSysConfigLoad parses the registry file into HidRegistry's entries and
 * lookup maps. hidDevConfigGet merges the plugged-in devices into it, and registryText with
 * hidSysConfigSave writes it back. readAssignments turns an assignment file into an AssignmentSet,
 * keyed by each device's registry index, so the registry must be loaded first. assignmentText
 * writes the current set back in key order, and AssignmentSet keeps nine sorted vectors of
 * key/text-id pairs over one interned text store.
 */
#include "hid/hid_config.h"

#include "hid/hid_hooks.h"
#include "log/event_log.h"
#include "modules/action_storage.h"
#include "settings/config_backup.h"
#include "state/version.h"
#include "util/atomic_file.h"
#include "util/dialogs.h"
#include "util/files.h"
#include "util/lua_string.h"
#include "util/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace mervo::hid {
namespace fs = std::filesystem;

namespace {

bool contains(std::string_view s, std::string_view n) {
    return s.find(n) != std::string_view::npos;
}

// Returns a copy of `s` without any occurrence of `c`; used to drop quotes and spaces before
// parsing.
std::string removeChar(std::string_view s, char c) {
    std::string r;
    r.reserve(s.size());
    for (char ch : s)
        if (ch != c)
            r += ch;
    return r;
}

// Whole-string integer after trimming. "7 " gives 7, while "7x", "" or an out-of-range value gives
// nullopt, which the callers treat as "no key".
std::optional<int> toInt(std::string_view s) {
    std::string t = text::trim(s);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size())
        return std::nullopt;
    return v;
}

// Text between the first `open` and the next `close` after it.
std::string_view between(std::string_view s, std::string_view open, std::string_view close) {
    // Returns empty when either marker is missing. An empty part between present markers also
    // gives empty, so callers cannot tell the two cases apart.
    size_t a = s.find(open);
    if (a == std::string_view::npos)
        return {};
    a += open.size();
    size_t b = s.find(close, a);
    if (b == std::string_view::npos)
        return {};
    return s.substr(a, b - a);
}

std::string path8(const fs::path& p) {
    return text::pathToUtf8(p);
}

// A folder as the log and the cleaning name it: ending in a separator.
std::string folderText(const fs::path& p) {
    // The separator is added only when the text does not already end in one, so it is never
    // doubled.
    std::string s = path8(p);
    if (!s.empty() && s.back() != '/' && s.back() != '\\')
        s += char(fs::path::preferred_separator);
    return s;
}

// `table` and `number` are views into the parsed line or its scratch buffer and are valid only
// while that buffer lives. `id` and `value` are owned copies.
struct AssignmentLine {
    std::string_view table;
    std::string id;
    std::string_view number;
    std::string value;
};

// Where the line starting at `pos` ends (CR LF, LF or a lone CR).
size_t lineEnd(std::string_view s, size_t pos) {
    // For CR LF this stops at the CR. The caller then resumes at the LF, which yields an empty
    // line that both readers skip.
    const char* p = s.data() + pos;
    const char* e = s.data() + s.size();
    while (p < e && *p != '\n' && *p != '\r')
        ++p;
    return size_t(p - s.data());
}

// Framework files are ASCII; only other bytes need the 8-bit reader.
std::string decodeFile(std::string&& bytes) {
    // Content that is pure ASCII is moved back unchanged. A single byte of 0x80 or above sends the
    // whole buffer through decode8bit.
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return text::decode8bit(bytes);
    return std::move(bytes);
}

std::string_view trimView(std::string_view s) {
    size_t a = 0, b = s.size();
    // Every byte up to and including the space is trimmed, control characters included. Bytes of
    // 0x80 and above compare as unsigned and are kept.
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

std::string_view betweenView(std::string_view s, std::string_view open, std::string_view close) {
    size_t a = s.find(open);
    if (a == std::string_view::npos)
        return {};
    a += open.size();
    size_t b = s.find(close, a);
    // Same rule as between, but the result is a view into `s` with no allocation.
    return b == std::string_view::npos ? std::string_view() : s.substr(a, b - a);
}

// `JSTK2rl["06A307620"][5]="Autopilot_Master"` -> its parts, value in its shown form. The
// views point into `line` or `scratch`.
AssignmentLine parseAssignmentLine(std::string_view line, std::string& scratch) {
    // A line holding "M: " keeps its spaces. Any other line loses all its spaces before its parts
    // are found, so `JSTK [ "X" ]` parses like `JSTK["X"]`.
    const bool macro = line.find("M: ") != std::string_view::npos;
    if (!macro && line.find(' ') != std::string_view::npos) {
        scratch = removeChar(line, ' ');
        line = scratch;
    }
    AssignmentLine a;
    const size_t lb = line.find('[');
    // The table name is everything before the first '[', or the whole line when it has none.
    a.table = line.substr(0, lb == std::string_view::npos ? line.size() : lb);
    // The example line gives table "JSTK2rl", id "06A307620", number "5" and value "Autopilot
    // Master". Quotes are dropped from the id.
    for (char c : betweenView(line, "[", "]"))
        if (c != '"')
            a.id += c;
    a.number = betweenView(line, "][", "]=");
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
        const std::string_view raw = line.substr(eq + 1);
        // In the value, quotes are removed and underscores become spaces, unless the value holds
        // "M: ", in which case underscores stay.
        const bool keepUnderscores = raw.find("M: ") != std::string_view::npos;
        a.value.reserve(raw.size());
        for (char c : raw)
            if (c != '"')
                a.value += (c == '_' && !keepUnderscores) ? ' ' : c;
    }
    // A missing or nil value becomes "empty". assignmentText skips "empty" when writing, so such a
    // line does not survive a save.
    if (a.value.empty() || a.value == "nil")
        a.value = "empty";
    return a;
}

// An assignment line read by the Lua rules: the value exactly as Lua sees it, in its shown form.
// The views point into `s`.
AssignmentLine fromShape(const lua::Assignment& s) {
    // Only called for assignments with exactly two keys, so keys[0] is the device ID and keys[1]
    // the button or hat number.
    AssignmentLine a;
    a.table = s.name;
    a.id = s.keys[0];
    a.number = s.keys[1];
    const std::string value = lua::valueText(s.rhs);
    // The Lua value goes through actionFromStorage into its shown form. An empty or nil value
    // becomes "empty", as in the text parser.
    a.value = value.empty() || value == "nil" ? std::string("empty") : actionFromStorage(value);
    return a;
}

int tablePosition(std::string_view name) {
    // The position in kJoystickTables is the table number 0..8 used by AssignmentSet; an unknown
    // name gives -1 and its line is skipped.
    for (size_t t = 0; t < kJoystickTables.size(); ++t)
        if (kJoystickTables[t] == name)
            return int(t);
    return -1;
}

// Backup kinds 1..4 map, in order, to the file prefixes config-hid, config-mcp-, config-mcp2- and
// config-mcp2a-.
constexpr std::array<std::string_view, 4> kBackupKinds = {"hid", "mcp-", "mcp2-", "mcp2a-"};

} // namespace

bool isAssignmentNumber(int n) {
    // Button numbers run 1..kMaxButtonNumber. Hat numbers lie from 301 to kMaxHatNumber, and only
    // the remainders 1..8 of (n − 300) mod 20 count. So 321 gives 1 and is valid, while 329 gives
    // 9 and 340 gives 0, and both are refused.
    if (n >= 1 && n <= kMaxButtonNumber)
        return true;
    if (n < 301 || n > kMaxHatNumber)
        return false;
    int d = (n - 300) % 20;
    return d >= 1 && d <= 8;
}

// ---------------------------------------------------------------------------------------------
// Registry and store

void HidRegistry::clear() {
    // Every lookup map is emptied together with the entries, so no ID outlives the registry it
    // came from.
    count = 0;
    entries.clear();
    for (auto* m : {&idToIndex, &indexToId, &idToShortName, &idToType, &idToEnabled, &idToSerial,
                    &serialToId})
        m->clear();
}

namespace {
// Binary search on key. Every table must stay sorted ascending by key, which set, setSorted and
// erase preserve.
template <class Vec> auto lowerKey(Vec& t, uint32_t key) {
    return std::lower_bound(t.begin(), t.end(), key,
                            [](const AssignmentSet::Entry& e, uint32_t k) { return e.key < k; });
}
} // namespace

// textIndex_ holds views into texts_, so copying it would leave views into the other set's
// strings. It is rebuilt over this set's own copies instead.
AssignmentSet::AssignmentSet(const AssignmentSet& other)
    : tables_(other.tables_), texts_(other.texts_) {
    for (uint32_t i = 0; i < texts_.size(); ++i)
        textIndex_.emplace(texts_[i], i);
}

// Assigns from a fresh copy, so the text index is always rebuilt through the copy constructor and
// never copied.
AssignmentSet& AssignmentSet::operator=(const AssignmentSet& other) {
    if (this != &other)
        *this = AssignmentSet(other);
    return *this;
}

// Identical texts share one id. A text leaves texts_ only through clear(), so overwriting or
// erasing an entry leaves its text stored.
uint32_t AssignmentSet::intern(std::string_view value) {
    auto it = textIndex_.find(value);
    if (it != textIndex_.end())
        return it->second;
    // A deque keeps its strings in place as it grows, so the views stay valid.
    texts_.emplace_back(value);
    const uint32_t id = uint32_t(texts_.size() - 1);
    textIndex_.emplace(texts_.back(), id);
    return id;
}

// A table outside 0..8 gives null. The pointer stays valid while the set lives and is not cleared,
// since deque growth keeps existing elements in place.
const std::string* AssignmentSet::find(int table, int index, int number) const {
    if (table < 0 || table > 8)
        return nullptr;
    const auto& t = tables_[size_t(table)];
    const uint32_t k = key(index, number);
    auto it = lowerKey(t, k);
    return it != t.end() && it->key == k ? &texts_[it->value] : nullptr;
}

// Same lookup as find, but returns the text id, or -1 when absent or the table is out of range.
int64_t AssignmentSet::findText(int table, int index, int number) const {
    if (table < 0 || table > 8)
        return -1;
    const auto& t = tables_[size_t(table)];
    const uint32_t k = key(index, number);
    auto it = lowerKey(t, k);
    return it != t.end() && it->key == k ? int64_t(it->value) : -1;
}

void AssignmentSet::set(int table, int index, int number, std::string_view value) {
    // Expects table in 0..8; unlike find, this method does not check it.
    auto& t = tables_[size_t(table)];
    const uint32_t k = key(index, number);
    const uint32_t v = intern(value);
    auto it = lowerKey(t, k);
    if (it != t.end() && it->key == k)
        it->value = v;
    else
        t.insert(it, Entry{k, v});
}

// Fast path: a key above the last one is appended without a search. Otherwise it falls back to
// set, so keys arriving as 5, 9, 7 still end sorted as 5, 7, 9, and a repeated key keeps the later
// value.
void AssignmentSet::setSorted(int table, uint32_t k, std::string_view value) {
    auto& t = tables_[size_t(table)];
    if (!t.empty() && t.back().key >= k) {
        set(table, indexOf(k), numberOf(k), value);
        return;
    }
    t.push_back(Entry{k, intern(value)});
}

void AssignmentSet::erase(int table, int index, int number) {
    // Removing a key that is not present changes nothing.
    auto& t = tables_[size_t(table)];
    const uint32_t k = key(index, number);
    auto it = lowerKey(t, k);
    if (it != t.end() && it->key == k)
        t.erase(it);
}

// Removes every number of one device from all nine tables. This relies on every key of index i
// sorting between key(i, 0) and key(i + 1, 0). The texts stay in the store.
void AssignmentSet::clearIndex(int index) {
    for (auto& t : tables_)
        t.erase(lowerKey(t, key(index, 0)), lowerKey(t, key(index + 1, 0)));
}

// Unlike clearIndex, this also drops the stored texts and their index.
void AssignmentSet::clear() {
    for (auto& t : tables_)
        t.clear();
    textIndex_.clear();
    texts_.clear();
}

size_t AssignmentSet::size() const {
    size_t n = 0;
    for (const auto& t : tables_)
        n += t.size();
    return n;
}

// Texts are compared instead of text ids, because two sets that intern the same values in a
// different order give them different ids.
bool AssignmentSet::operator==(const AssignmentSet& other) const {
    for (size_t t = 0; t < 9; ++t) {
        if (tables_[t].size() != other.tables_[t].size())
            return false;
        for (size_t i = 0; i < tables_[t].size(); ++i)
            if (tables_[t][i].key != other.tables_[t][i].key ||
                text(tables_[t][i]) != other.text(other.tables_[t][i]))
                return false;
    }
    return true;
}

HidConfig& hidConfig() {
    // A single instance, built on the first call and shared by every caller of hidConfig().
    static HidConfig config;
    return config;
}

void HidConfig::setModule(std::string_view name) {
    // An empty name selects the fallback module. The file always lies at
    // aircraftConfigFolder/<name>/config-hid.lua.
    moduleName = name.empty() ? std::string(kFallbackModuleName) : std::string(name);
    moduleFolder = paths.aircraftConfigFolder / text::utf8ToPath(moduleName);
    moduleFile = moduleFolder / "config-hid.lua";
    // Clearing the flag lets checkDeviceBlocks warn once again for the newly selected module.
    unknownDevicesWarned_ = false;
}

// ---------------------------------------------------------------------------------------------
// Lookups

int HidConfig::registryIndex(std::string_view id) const {
    // The maps store indices as text. 0 means the ID is unknown or its stored index is not a
    // number, and readers treat 0 as "device not found".
    auto it = registry.idToIndex.find(std::string(id));
    if (it == registry.idToIndex.end())
        return 0;
    return toInt(it->second).value_or(0);
}

std::string HidConfig::shortNameOf(std::string_view id) const {
    auto it = registry.idToShortName.find(std::string(id));
    return it == registry.idToShortName.end() ? std::string() : it->second;
}

std::string HidConfig::serialOf(std::string_view id) const {
    auto it = registry.idToSerial.find(std::string(id));
    return it == registry.idToSerial.end() ? std::string() : it->second;
}

std::string HidConfig::idOfSerial(std::string_view serial) const {
    // "NoSerNum" is the placeholder assignmentText writes for a device without a serial, so it
    // never maps to a device.
    if (serial.empty() || serial == "NoSerNum")
        return {};
    auto it = registry.serialToId.find(std::string(serial));
    return it == registry.serialToId.end() ? std::string() : it->second;
}

int HidConfig::typeOf(std::string_view id) const {
    auto it = registry.idToType.find(std::string(id));
    // A missing or non-numeric type gives 10.
    if (it == registry.idToType.end())
        return 10;
    return toInt(it->second).value_or(10);
}

bool HidConfig::enabledOf(std::string_view id) const {
    auto it = registry.idToEnabled.find(std::string(id));
    // A device with no stored flag counts as enabled; otherwise only the exact text "1" counts.
    return it == registry.idToEnabled.end() || it->second == "1";
}

std::string HidConfig::idOf(int index) const {
    auto it = registry.indexToId.find(std::to_string(index));
    return it == registry.indexToId.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------------------------
// System registry

void HidConfig::registerSerial(const std::string& id, const std::string& serial) {
    // The listed serials are never registered, and an ID containing "09F3" registers only the one
    // serial named here.
    if (serial.empty() || serial == "NoSerNum" || serial == "00000000001D")
        return;
    if (contains(id, "09F3") && serial != "00080 7")
        return;
    auto bySerial = registry.serialToId.find(serial);
    auto byId = registry.idToSerial.find(id);
    const std::string dup =
        "hidSysConfigLoad - Device (" + id + ") has duplicate serial number" + " [" + serial + "]";
    // When the pair is already known in either direction, the duplicate is logged and both maps
    // stay unchanged.
    if ((bySerial != registry.serialToId.end() && bySerial->second == id) ||
        (byId != registry.idToSerial.end() && byId->second == serial)) {
        _log(dup, 2, 1);
        return;
    }
    _log("hidSysConfigLoad Logging Serial No - DevID=" + id + " SerNo=" + serial, 4);
    // The device always records its own serial. When another ID already owns that serial, the
    // reverse map keeps the first owner and only a duplicate is logged.
    registry.idToSerial[id] = serial;
    if (bySerial != registry.serialToId.end()) {
        _log(dup, 2, 1);
        return;
    }
    registry.serialToId[serial] = id;
}

void HidConfig::hidSysConfigLoad() {
    std::error_code ec;
    // A missing file returns before clear(), so the registry already held stays as it is. A read
    // failure after clear() leaves it empty.
    if (!fs::exists(paths.registryFile, ec))
        return;
    _log("hidSysConfigLoad start ", 3);
    registry.clear();
    // A registry far beyond 100 devices is no registry of ours; read whole, it would cost
    // memory out of all proportion.
    auto bytes = readBoundedFile(paths.registryFile);
    const auto lines =
        bytes ? std::optional(text::splitLines(text::decode8bit(*bytes))) : std::nullopt;
    if (!lines) {
        _log("hidSysConfigLoad - Problem opening config-hid.sys", 99, 1);
        return;
    }
    // The logged line count is one less than the number of split lines.
    _log("hidSysConfigLoad() path=" + path8(paths.registryFile) +
             " lines=" + std::to_string(int(lines->size()) - 1),
         4);

    int skippedEntry = -1; // file index of the entry being skipped
    int shift = 0;         // entries skipped so far: later ones move up, so none is lost
    // The file index whose lines are being read. keyId holds that entry's ID, empty until its [1]
    // line is accepted.
    int fileIndexOfKey = -1;
    std::string keyId;
    for (const auto& raw : *lines) {
        const std::string line = text::trim(raw);
        std::optional<int> i, k;
        std::string value;
        bool assigns = false;
        // Lines the Lua rules read as an assignment are taken as parsed. Those without keys, and
        // table constructors such as J[3]={}, are no entry fields.
        if (auto a = lua::parseAssignment(line)) {
            // An assignment, whatever its value holds ("#" or "{}" in a serial included); only
            // the empty tables are not entries.
            if (a->keyCount == 0 || a->rhs.starts_with('{'))
                continue;
            i = toInt(a->keys[0]);
            if (a->keyCount > 1)
                k = toInt(a->keys[1]);
            value = lua::valueText(a->rhs);
            assigns = true;
        } else {
            // Lines that are not of the assignment shape fall back to a plain text parse. Lines
            // holding "#" or "{}" are headers or table declarations and are skipped.
            if (line.empty() || contains(line, "#") || contains(line, "{}"))
                continue;
            i = toInt(between(line, "[", "]"));
            k = toInt(between(line, "][", "]="));
            const size_t eq = line.find('=');
            assigns = eq != std::string::npos;
            if (assigns)
                value = removeChar(line.substr(eq + 1), '"');
        }
        if (!i)
            continue;
        // J[0] gives the device count. A count above kMaxRegistryDevices is cut to it, a negative
        // count becomes 0, and the entries are reset to that many empty slots.
        if (*i == 0) {
            int n = assigns ? toInt(value).value_or(0) : 0;
            if (n > kMaxRegistryDevices) {
                _log("hidSysConfigLoad - " + std::to_string(n) +
                         " devices registered, only the first " +
                         std::to_string(kMaxRegistryDevices) + " are kept",
                     99, 1);
                n = kMaxRegistryDevices;
            }
            registry.count = std::max(0, n);
            registry.entries.assign(size_t(registry.count), {});
            continue;
        }
        // All further lines of an entry whose ID was refused are ignored.
        if (*i == skippedEntry)
            continue;
        if (!k || !assigns)
            continue;
        // Later entries move up by the number skipped. With file entries 1, 2 and 3, where 2
        // repeats the ID of 1, entry 3 is stored at index 2 and the count drops by one.
        const int index = *i - shift;
        // A [1] line or a change of file index starts a new entry. An entry with no accepted [1]
        // line keeps keyId empty: its fields land in entries but in no map.
        if (*k == 1 || *i != fileIndexOfKey) {
            // A new entry begins.
            fileIndexOfKey = *i;
            keyId.clear();
        }
        if (*k == 1 || *k == 2 || *k == 8)
            _log("hidSysConfigLoad - j=" + std::to_string(*i) + " p=" + std::to_string(*k) +
                     " c=" + value,
                 4);
        if (*k == 1 && index >= 1 && size_t(index) <= registry.entries.size()) {
            // An index declared again holds the later device, as Lua reads the file: nothing
            // of the earlier one may stay mapped, or its assignments would be saved under the
            // later ID.
            auto earlier = registry.indexToId.find(std::to_string(index));
            if (earlier != registry.indexToId.end()) {
                const std::string oldId = earlier->second;
                registry.indexToId.erase(earlier);
                registry.idToIndex.erase(oldId);
                registry.idToShortName.erase(oldId);
                registry.idToType.erase(oldId);
                registry.idToEnabled.erase(oldId);
                auto serial = registry.idToSerial.find(oldId);
                if (serial != registry.idToSerial.end()) {
                    auto owner = registry.serialToId.find(serial->second);
                    if (owner != registry.serialToId.end() && owner->second == oldId)
                        registry.serialToId.erase(owner);
                    registry.idToSerial.erase(serial);
                }
                registry.entries[size_t(index - 1)] = {};
            }
        }
        // An empty ID, or an ID already registered at another index, drops the whole entry.
        if (*k == 1) {
            if (value.empty() || registry.idToIndex.count(value)) {
                skippedEntry = *i;
                ++shift;
                registry.count = std::max(0, registry.count - 1);
                continue;
            }
            keyId = value;
        }
        if (index < 1 || index > kMaxRegistryDevices) {
            _log("hidSysConfigLoad - registry index " + std::to_string(*i) + " beyond " +
                     std::to_string(kMaxRegistryDevices) + " refused",
                 99, 1);
            continue;
        }
        if (*k < 1 || *k > 8) {
            _log("hidSysConfigLoad No p found " + keyId + " p=" + std::to_string(*k), 3);
            continue;
        }
        // Entries listed beyond the declared count still get a slot here; the count check after
        // the loop keeps or drops them.
        if (size_t(index) > registry.entries.size())
            registry.entries.resize(size_t(index));
        registry.entries[size_t(index - 1)][size_t(*k - 1)] = value;
        if (keyId.empty())
            continue;
        // Fields 1–4 and 8 also fill the ID-keyed maps. Fields 5–7 (buttons, axes and hats, as
        // hidDevConfigGet writes them) live only in entries.
        switch (*k) {
        case 1:
            registry.idToIndex[keyId] = std::to_string(index);
            registry.indexToId[std::to_string(index)] = keyId;
            break;
        case 2:
            registry.idToShortName[keyId] = value;
            break;
        case 3:
            registry.idToType[keyId] = value;
            break;
        case 4:
            registry.idToEnabled[keyId] = value;
            break;
        case 8:
            registerSerial(keyId, value);
            break;
        default:
            break;
        }
    }
    // Entries beyond the count are outside the registry.
    if (registry.entries.size() > size_t(registry.count)) {
        // The count grows to the last slot beyond it whose ID still maps to that index. With a
        // count of 2 and a valid entry at 3, the count becomes 3. resize then drops whatever lies
        // past it.
        for (size_t i = size_t(registry.count); i < registry.entries.size(); ++i) {
            const std::string& id = registry.entries[i][0];
            if (!id.empty() && registry.idToIndex[id] == std::to_string(i + 1)) {
                // Keep an entry that the file lists beyond its count rather than lose it.
                registry.count = int(i + 1);
            }
        }
        registry.entries.resize(size_t(registry.count));
    }
    // An entry without an ID (a count larger than the entries behind it, or a gap between
    // them) cannot be written so that it reads back: the reader drops such an entry. Drop it
    // here too, so that the indices are those the saved file gives on its next load.
    auto padding = [&](const HidRegistry::Entry& e) {
        // An entry is padding if its ID is empty or no longer maps to any index.
        return e[0].empty() || !registry.idToIndex.count(e[0]);
    };
    // After padding is removed, the entries are renumbered from 1 and both index maps are rebuilt.
    // Entries [A, empty, B] become A = 1, B = 2. The maps keyed by ID alone stay valid.
    if (std::any_of(registry.entries.begin(), registry.entries.end(), padding)) {
        std::erase_if(registry.entries, padding);
        registry.count = int(registry.entries.size());
        registry.idToIndex.clear();
        registry.indexToId.clear();
        for (size_t i = 0; i < registry.entries.size(); ++i) {
            registry.idToIndex[registry.entries[i][0]] = std::to_string(i + 1);
            registry.indexToId[std::to_string(i + 1)] = registry.entries[i][0];
        }
    }
    _log("hidSysConfigLoad() complete ", 3);
}

void HidConfig::hidDevConfigGet() {
    // Without a device list there is nothing to merge.
    if (!devices)
        return;
    HidHooks& hooks = hidHooks();
    // Walks the device records from 1 until the first null one. A known ID keeps its index, and a
    // new ID is appended at count + 1 unless the registry is full.
    for (int k = 1; k <= kMaxDevices; ++k) {
        MyHidDevices* rec = devices->at(k);
        if (!rec)
            break;
        const std::string id = rec->ID;
        int index = registryIndex(id);
        HidRegistry::Entry* e = nullptr;
        if (index > 0) {
            e = registry.entry(index);
        } else {
            if (registry.count >= kMaxRegistryDevices) {
                _log("hidDevConfigGet - registry full, device " + id + " not registered (at most " +
                         std::to_string(kMaxRegistryDevices) + ")",
                     99, 1);
                continue;
            }
            index = ++registry.count;
            registry.entries.resize(size_t(registry.count));
            e = registry.entry(index);
            registry.idToIndex[id] = std::to_string(index);
            registry.indexToId[std::to_string(index)] = id;
            // Known at once, as the next load of the file would register it.
            const std::string& s = rec->SerNum;
            // Same serial rules as registerSerial, but silent, and a serial already owned by
            // another device is left with its owner.
            if (!s.empty() && s != "NoSerNum" && s != "00000000001D" &&
                (id.find("09F3") == std::string::npos || s == "00080 7") &&
                !registry.serialToId.count(s)) {
                registry.idToSerial[id] = s;
                registry.serialToId[s] = id;
            }
        }
        // A record whose index has no entry stops the whole walk, not just this device.
        if (!e) {
            _log("hidDevConfigGet - Range Check Error HidDevArray (" + std::to_string(k) + ")", 99,
                 1);
            break;
        }
        (*e)[0] = id;
        (*e)[4] = std::to_string(rec->Buttons);
        (*e)[5] = std::to_string(rec->Axes);
        (*e)[6] = std::to_string(rec->HatsCount);
        (*e)[7] = rec->SerNum;

        // When the setup rows exist, they override the record's short name, its type (the row's
        // type index plus 1) and its enabled flag. An exception here is logged, and the record
        // keeps the values it had.
        if (hooks.setupRowsExist()) {
            try {
                if (auto row = hooks.setupRow(k)) {
                    rec->ShortName = row->shortName;
                    const std::string oldName = shortNameOf(id);
                    if (oldName != rec->ShortName) {
                        _log("HID Change Name = " + oldName + " to " + rec->ShortName, 2);
                        registry.idToShortName[id] = rec->ShortName;
                    }
                    const int newType = row->typeIndex + 1;
                    auto t = registry.idToType.find(id);
                    const std::string oldType = t == registry.idToType.end() ? "" : t->second;
                    rec->DevType = uint8_t(newType);
                    if (oldType != std::to_string(newType)) {
                        _log("HID Change Type = " + oldType + " to " + std::to_string(newType), 3);
                        registry.idToType[id] = std::to_string(newType);
                    }
                    rec->InUse = row->enabled;
                }
            } catch (const std::exception&) {
                _log("hidDevConfigGet Error " + std::to_string(k), 1);
            }
        }
        (*e)[1] = rec->ShortName;
        (*e)[2] = std::to_string(rec->DevType);
        (*e)[3] = rec->InUse ? "1" : "0";
        // The maps are rewritten from the entry every time, so entries and maps agree for every
        // plugged-in device.
        registry.idToShortName[id] = rec->ShortName;
        registry.idToType[id] = (*e)[2];
        registry.idToEnabled[id] = (*e)[3];
    }
}

std::string HidConfig::registryText() const {
    // Layout: J={}, then J[0]=count, then for each device a J[i]={} line, its eight fields and the
    // nine empty per-device assignment tables. An index without an entry is written with empty
    // fields.
    std::vector<std::string> out;
    out.push_back("J={}");
    out.push_back("J[0]=" + std::to_string(registry.count));
    for (int i = 1; i <= registry.count; ++i) {
        const HidRegistry::Entry* e = registry.entry(i);
        static const HidRegistry::Entry kEmpty{};
        if (!e)
            e = &kEmpty;
        out.emplace_back();
        out.push_back("J[" + std::to_string(i) + "]={}");
        const std::string prefix = "J[" + std::to_string(i) + "][";
        // The ID and the short name are kept whole (escaped, the file stays 7-bit ASCII): two
        // IDs must stay two, and a name is stored as the user typed it.
        for (int k = 1; k <= 8; ++k)
            out.push_back(
                prefix + std::to_string(k) + "]=" +
                (k <= 2 ? lua::quoteKey((*e)[size_t(k - 1)]) : lua::quote((*e)[size_t(k - 1)])));
        // These table declarations have a value starting with '{', so hidSysConfigLoad and
        // readAssignments both skip them on reading.
        const std::string id = "[" + lua::quoteKey((*e)[0]) + "]={}";
        out.emplace_back();
        out.push_back("    JSTK" + id);
        out.push_back("  JSTKrp" + id);
        out.push_back("  JSTKrl" + id);
        out.emplace_back();
        out.push_back("   JSTK2" + id);
        out.push_back(" JSTK2rp" + id);
        out.push_back(" JSTK2rl" + id);
        out.emplace_back();
        out.push_back("   JSTK3" + id);
        out.push_back(" JSTK3rp" + id);
        out.push_back(" JSTK3rl" + id);
        out.emplace_back();
    }
    return text::joinCrLf(out);
}

bool HidConfig::hidSysConfigSave(bool backup) {
    // Backups are made and tidied before the write, so the file being replaced is the one backed
    // up.
    if (backup) {
        const fs::path backupFolder = paths.registryBackupFile.parent_path();
        backupConfigFile(paths.registryFile, paths.registryBackupFile);
        TidyBackups(paths.systemConfigFolder, backupFolder);
        for (int kind = 1; kind <= 4; ++kind)
            cleanConfigBackups(backupFolder, kind);
    }
    // Plugged-in devices are merged first, so the written file includes every device connected
    // now.
    hidDevConfigGet();
    std::string error;
    std::error_code ec;
    fs::create_directories(paths.registryFile.parent_path(), ec);
    // writeFileAtomic replaces the file in one step; on failure the count and the error text are
    // logged, and false is returned.
    if (!writeFileAtomic(paths.registryFile, registryText(), &error)) {
        _log("hidSysConfigSave - Error occurred saving Device Configurations " +
                 std::to_string(registry.count) + " " + error,
             99, 1);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Assignment files

std::string HidConfig::assignmentText() const {
    std::string out;
    out.reserve(current.size() * 40 + 1024);
    auto line = [&](std::string_view s) {
        out += text::toAscii(s);
        out += "\r\n";
    };
    // n starts at the registry count and drops once for each index without an ID; it appears only
    // in the log message.
    int n = registry.count;
    // The header line is written only when the registry holds devices.
    if (n > 0) {
        line("-- " + lua::commentText(moduleName) + " config-hid.lua @ " + timeStampText() +
             " (MERVO " + programVersion().longText() + ") --");
        line("");
    }
    for (int i = 1; i <= registry.count; ++i) {
        const std::string id = idOf(i);
        // An index with no ID gets neither a device block nor assignment lines.
        if (id.empty()) {
            _log("hidConfigSave Error Unknown device " + std::to_string(n), 2);
            --n;
            continue;
        }
        std::string serial = serialOf(id);
        if (serial.empty())
            serial = "NoSerNum";
        line("-- ## " + lua::commentText(shortNameOf(id)) + " ## (" + lua::commentText(id) +
             ") ## {" + lua::commentText(serial) + "} ############");
        line("");
        const std::string idKey = "[" + lua::quoteKey(id) + "][";
        // Walk the nine tables together in number order.
        std::array<std::vector<AssignmentSet::Entry>::const_iterator, 9> it, end;
        // Each table's range for device i lies between key(i, 0) and key(i + 1, 0).
        for (size_t t = 0; t < 9; ++t) {
            const auto& tab = current.table(int(t));
            it[t] = lowerKey(tab, AssignmentSet::key(i, 0));
            end[t] = lowerKey(tab, AssignmentSet::key(i + 1, 0));
        }
        // A merge step: each pass takes the smallest key still pending across the nine tables and
        // writes that number for every table that has it, in table order. If JSTK holds 3 and 5
        // and JSTK2 holds 3, the order is JSTK 3, JSTK2 3, JSTK 5.
        for (;;) {
            uint32_t next = UINT32_MAX;
            for (size_t t = 0; t < 9; ++t)
                if (it[t] != end[t])
                    next = std::min(next, it[t]->key);
            if (next == UINT32_MAX)
                break;
            const int number = AssignmentSet::numberOf(next);
            for (size_t t = 0; t < 9; ++t) {
                if (it[t] == end[t] || it[t]->key != next)
                    continue;
                const std::string& v = current.text(*it[t]);
                // Invalid numbers and "empty" or blank values are not written, but the iterator
                // still advances past them.
                if (isAssignmentNumber(number) && !v.empty() && v != "empty") {
                    std::string l(kJoystickTables[t]);
                    l += idKey + std::to_string(number) + "]=" + lua::quote(actionToStorage(v));
                    line(l);
                }
                ++it[t];
            }
        }
        line("");
    }
    return out;
}

bool HidConfig::hidConfigSave(bool backup) {
    // setModule must have been called, otherwise there is no file to write.
    if (moduleFolder.empty() || moduleFile.empty())
        return false;
    bool ok = true;
    std::error_code ec;
    // The module folder is created before the backup, which places its backup folder inside it.
    fs::create_directories(moduleFolder, ec);
    if (backup) {
        const fs::path backupFolder = moduleFolder / "backup";
        TidyBackups(moduleFolder, backupFolder);
        backupConfigFile(moduleFile, backupFolder / "config-hid.lua");
        for (int kind = 1; kind <= 4; ++kind)
            cleanConfigBackups(backupFolder, kind);
    }
    std::string error;
    if (!writeFileAtomic(moduleFile, assignmentText(), &error)) {
        _log("hidConfigSave - Error saving configuration " + error, 99);
        ok = false;
    }
    HidHooks& hooks = hidHooks();
    // A failed save keeps the edits, their marks and Save: nothing was written.
    if (ok) {
        marks.clear();
        hooks.saveButtonsInactive();
        _log("hidConfigSave completed", 3);
        unsavedChanges = false;
    }
    // The grid is repainted whether or not the save succeeded.
    hooks.repaintGrid();
    return ok;
}

void HidConfig::readAssignments(std::string_view content, AssignmentSet& set, bool defaultSet) {
    std::string scratch, logLine;
    std::string lastId;
    int lastIndex = 0;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t nl = lineEnd(content, pos);
        const std::string_view line = trimView(content.substr(pos, nl - pos));
        // pos moves one past the line end; for CR LF the LF that follows becomes an empty line,
        // which is skipped.
        pos = nl + 1;
        if (line.empty())
            continue;
        // A line of the assignment shape is an assignment, whatever its value holds ("#" and
        // "{}" in a key text or a macro name); only other lines are headers and comments.
        const auto shaped = lua::parseAssignment(line);
        AssignmentLine a;
        if (shaped) {
            // Only two-key assignments are entries; table declarations such as JSTK["id"]={} are
            // skipped.
            if (shaped->keyCount != 2 || shaped->rhs.starts_with('{'))
                continue;
            a = fromShape(*shaped);
        } else {
            if (line.find('#') != std::string_view::npos ||
                line.find("{}") != std::string_view::npos)
                continue;
            // Among the other lines, the defaults file's "==" lines and the module file's own
            // header line are not assignments.
            if (defaultSet ? line.find("==") != std::string_view::npos
                           : line.find("(MERVO ") != std::string_view::npos)
                continue;
            a = parseAssignmentLine(line, scratch);
        }
        if (!defaultSet) {
            logLine.assign("hidConfigLoad DevID=").append(a.id);
            _log(logLine, 4);
        }
        // Lines of one device follow each other: look its index up once.
        if (a.id != lastId) {
            lastId = a.id;
            lastIndex = registryIndex(a.id);
        }
        const int index = lastIndex;
        // Lines of an unregistered device are logged and dropped, so the set holds only registered
        // indices.
        if (index == 0) {
            if (defaultSet)
                _log("hidConfigDftLoad - Unknown Device [" + a.id + "]", 4);
            else
                _log("hidConfigLoad Device Not Found " + a.id, 3, 1);
            continue;
        }
        // A table name outside kJoystickTables drops the line.
        const int t = tablePosition(a.table);
        if (t < 0)
            continue;
        int number = 0;
        auto [end, ec] =
            std::from_chars(a.number.data(), a.number.data() + a.number.size(), number);
        // The number must be a whole integer and a valid button or hat number, e.g. "5" or "321";
        // "5a" or "329" is logged as a range error and skipped.
        if (ec != std::errc() || end != a.number.data() + a.number.size() ||
            !isAssignmentNumber(number) || index > kMaxRegistryDevices) {
            const std::string b(a.number);
            if (defaultSet)
                _log("hidConfigDftLoad - Range Error t=" + std::to_string(t + 1) +
                         " j=" + std::to_string(index) + " b=" + b + " c=" + a.value,
                     2);
            else
                _log("hidConfigLoad Range Error t=" + std::to_string(t + 1) +
                         " j=" + std::to_string(index) + " devptr=" + std::to_string(index) +
                         " b=" + b + " c=" + a.value,
                     99, 1);
            continue;
        }
        // The file is written in key order: appending needs no search.
        set.setSorted(t, AssignmentSet::key(index, number), a.value);
    }
}

bool HidConfig::hidConfigDftLoad() {
    // The defaults are emptied first. A missing file returns false, and an unreadable one returns
    // true, with the defaults left empty in both cases.
    defaults.clear();
    std::error_code ec;
    if (!fs::exists(paths.defaultFile, ec)) {
        _log("hidConfigDftLoad - FSX Default config-hid.lua file not found", 3);
        return false;
    }
    auto bytes = readBoundedFile(paths.defaultFile);
    if (!bytes) {
        _log("hidConfigDftLoad - Error loading FSX config-hid.lua file cannot read " +
                 path8(paths.defaultFile),
             99, 1);
    } else {
        readAssignments(decodeFile(std::move(*bytes)), defaults, true);
    }
    _log("hidConfigDftLoad complete ", 3);
    return true;
}

bool HidConfig::hidConfigLoad() {
    // With no registered devices, nothing can resolve, so `current` is left as it is and false is
    // returned.
    if (registry.count == 0) {
        _log("hidConfigLoad() complete", 3);
        return false;
    }
    marks.clear();
    // Keys sort by device index, so each table's last key carries its highest index.
    bool all = true; // every entry lies within 1..N
    for (int t = 0; t < 9; ++t)
        if (!current.table(t).empty() &&
            AssignmentSet::indexOf(current.table(t).back().key) > registry.count)
            all = false;
    // When no entry lies beyond the registry, everything is cleared. Otherwise only indices
    // 1..count are cleared, and entries of indices past the count stay.
    if (all)
        current.clear();
    else
        for (int i = 1; i <= registry.count; ++i)
            current.clearIndex(i);
    HidHooks& hooks = hidHooks();
    std::error_code ec;
    if (!moduleFile.empty() && fs::exists(moduleFile, ec)) {
        auto bytes = readBoundedFile(moduleFile);
        if (!bytes) {
            _log("hidConfigLoad - Error loading config cannot read " + path8(moduleFile), 99, 1);
            return false;
        }
        const std::string content = decodeFile(std::move(*bytes));
        // Unknown device blocks are reported (asking the user) before the assignments are read.
        checkDeviceBlocks(content, true);
        readAssignments(content, current, false);
        hooks.fillGrid();
        hooks.repaintGrid();
        _log("hidConfigLoad() complete", 3);
        return true;
    }
    // Without a module file, the grid is filled from whatever the set still holds, and the
    // unshifted page is selected.
    hooks.fillGrid();
    hooks.selectUnshiftedPage();
    return false;
}

bool HidConfig::readAssignmentFile(const fs::path& file, AssignmentSet& set) {
    // The set is emptied first, so a failed read leaves it empty and returns false. The registry
    // must already be loaded for the lines to resolve.
    set.clear();
    auto bytes = readBoundedFile(file);
    if (!bytes)
        return false;
    readAssignments(decodeFile(std::move(*bytes)), set, false);
    return true;
}

bool HidConfig::hidConfigReload() {
    // && short-circuits: when the defaults file is missing, the module's file is not loaded at
    // all.
    bool ok = hidConfigDftLoad() && hidConfigLoad();
    _log(ok ? "hidConfigReload successful" : "hidConfigReload unsuccessful", 3);
    return ok;
}

bool HidConfig::hidConfigCheck(bool ask) {
    // True means unknown devices were found. No registry, or a missing or unreadable file, gives
    // false.
    if (registry.count == 0)
        return false;
    std::error_code ec;
    if (moduleFile.empty() || !fs::exists(moduleFile, ec)) {
        _log("hidConfigCheck - config-hid.lua file not found (" + path8(moduleFile) + ")", 2, 1);
        return false;
    }
    auto bytes = readBoundedFile(moduleFile);
    if (!bytes) {
        _log("hidConfigCheck - Error loading config cannot read " + path8(moduleFile), 3);
        return false;
    }
    return checkDeviceBlocks(decodeFile(std::move(*bytes)), ask);
}

bool HidConfig::checkDeviceBlocks(std::string_view content, bool ask) {
    if (registry.count == 0)
        return false;
    std::vector<std::string> unknown;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t nl = lineEnd(content, pos);
        const std::string_view line = content.substr(pos, nl - pos);
        pos = nl + 1;
        // Only lines holding "#" or "{}" can be device headers.
        if (line.find('#') == std::string_view::npos && line.find("{}") == std::string_view::npos)
            continue;
        // Assignments and the file's own first line are no device headers, whatever they hold.
        if (lua::parseAssignment(line) || line.find("(MERVO ") != std::string_view::npos)
            continue;
        // The parts as the header is written, so that brackets in a short name do not move
        // the ID; other lines by their first brackets.
        std::string_view serial = betweenView(line, ") ## {", "} #");
        std::string id(betweenView(line, " ## (", ") ## {"));
        // When the written header layout is not found, the ID and serial come from the first
        // parentheses and braces on the line.
        if (id.empty()) {
            serial = betweenView(line, "{", "}");
            id = betweenView(line, "(", ")");
        }
        const std::string_view name = betweenView(line, "-- ## ", " ## (");
        // A header whose ID is not in the registry is recorded together with its name and serial.
        if (registryIndex(id) == 0)
            unknown.push_back(std::string(name) + " ID=" + id + ", SerNo=\"" + std::string(serial) +
                              "\"");
    }
    if (!unknown.empty()) {
        const std::string path = path8(moduleFile);
        // The user is asked at most once per selected module. Choosing Abort closes the main
        // window, and the log lines below are written either way.
        if (ask && !unknownDevicesWarned_) {
            unknownDevicesWarned_ = true;
            std::string msg = unknown.size() == 1 ? std::string("There is an")
                                                  : "There are " + std::to_string(unknown.size());
            msg += " unknown Joystick/HID devices ";
            msg += "configured in the aircraft file: ";
            msg += "\r\n\r\n" + path + "\r\n\r\n";
            msg += "This may cause an error when the MERVO LUA ";
            msg += "engine runs. Either plug in all your Devices ";
            msg += "or edit the file to remove the block(s) listed below: ";
            msg += "\r\n\r\n";
            for (const auto& u : unknown)
                msg += u + "\r\n";
            if (dialogs().message(DialogKind::Warning, "MERVO", msg, ButtonOk | ButtonAbort) ==
                ButtonAbort)
                hidHooks().closeMainWindow();
        }
        _log("hidConfigCheck - Error User Action Required *********", 0, 1);
        _log("hidConfigCheck - Unknown Joysticks configured in file: " + path, 0, 1);
        _log("Plug in all Devices or edit file to remove block(s).", 0, 1);
        for (size_t i = 0; i < unknown.size(); ++i)
            _log(std::to_string(i) + " = " + unknown[i], 99, 1);
        _log("hidConfigCheck - Error User Action Required *********", 0, 1);
        _log("hidConfigCheck() complete", 3);
        return true;
    }
    _log("hidConfigCheck() complete", 3);
    return false;
}

void HidConfig::CreateAircraftHidConfig(std::string_view name) {
    // Without the folder table the files would land in whatever folder the program runs in.
    if (paths.aircraftConfigFolder.empty())
        return;
    // The fallback module's assignments reach every other module by inheritance; copied into
    // a new module as its own they would hide the fallback's later changes.
    const bool fromFallback = moduleName == kFallbackModuleName;
    // `fromFallback` was taken before this call, because setModule replaces moduleName.
    setModule(name);
    const bool fallback = moduleName == kFallbackModuleName;
    std::error_code ec;
    // Every module inherits from the fallback module, so it gets its file first, without the
    // assignments of whichever module is held.
    if (!fallback &&
        !fs::exists(paths.aircraftConfigFolder / kFallbackModuleName / "config-hid.lua", ec)) {
        // The selection is saved, because creating the fallback file switches moduleName to the
        // fallback and back.
        const std::string selected = moduleName;
        setModule(kFallbackModuleName);
        createModuleFile(true);
        setModule(selected);
    }
    // A new module created while the fallback module was held gets a file without assignments.
    // Otherwise the assignments held in `current` are saved into the new module's file.
    createModuleFile(fromFallback && !fallback);
}

void HidConfig::createModuleFile(bool withoutAssignments) {
    std::error_code ec;
    // An existing file is never touched.
    if (!fs::exists(moduleFile, ec)) {
        try {
            if (withoutAssignments) {
                // `current` is moved out so hidConfigSave writes only the headers, then restored.
                // The save still clears marks and unsavedChanges when it succeeds.
                AssignmentSet held = std::move(current);
                current = AssignmentSet{};
                hidConfigSave(false);
                current = std::move(held);
            } else {
                hidConfigSave(false);
            }
        } catch (const std::exception& e) {
            _log(std::string("CreateAircraftHidConfig 1 - ") + e.what(), 99);
        }
    }
    // If the save left no file, the holding text is written in its place.
    if (!fs::exists(moduleFile, ec)) {
        std::string error;
        fs::create_directories(moduleFolder, ec);
        if (!writeFileAtomic(moduleFile, kHidHoldingFile, &error))
            _log("CreateAircraftHidConfig 2 - " + error, 99);
    }
}

bool cleanConfigBackups(const fs::path& folder, int kind) {
    // Only kinds 1..4 are known; any other kind returns false without touching the disk.
    if (kind < 1 || kind > 4)
        return false;
    const std::string f = folderText(folder);
    _log("Clean Backups path " + f, 3, 1);
    try {
        std::error_code ec;
        // A missing folder has nothing to clean and counts as success.
        if (!fs::is_directory(folder, ec))
            return true;
        const std::string prefix = "config-" + std::string(kBackupKinds[size_t(kind - 1)]);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = text::pathToUtf8(entry.path().filename());
            if (entry.is_regular_file() && name.starts_with(prefix))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end(), backupNameLess);
        // The last 12 names in backupNameLess order are kept. With 15 matching files, the first 3
        // are deleted; with 12 or fewer, nothing is.
        if (names.size() >= 13) {
            const size_t remove = names.size() - 12;
            for (size_t i = 0; i < remove; ++i) {
                _log("Deleting file " + std::to_string(i) + " " + names[i], 3, 1);
                fs::remove(folder / text::utf8ToPath(names[i]));
            }
        }
        return true;
    } catch (const std::exception& e) {
        _log("Error handling config path " + f + " " + e.what(), 2);
        return false;
    }
}

} // namespace mervo::hid
