// The joystick configuration files: the system HID registry, the assignment store (current and
// default sets of nine tables) and the module files the framework executes.
#pragma once

#include "hid/device_identity.h"
#include "hid/device_record.h"

#include <array>
#include <bitset>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mervo::hid {

inline constexpr std::array<std::string_view, 9> kJoystickTables = {
    "JSTK", "JSTKrp", "JSTKrl", "JSTK2", "JSTK2rp", "JSTK2rl", "JSTK3", "JSTK3rp", "JSTK3rl"};
inline constexpr int kMaxButtonNumber = 256;
inline constexpr const char* kFallbackModuleName = "FSX Default";
inline constexpr int kMaxHatNumber = 448;

// 300 + 20 * (hat - 1) + position.
constexpr int hatNumber(int hat, int position) {
    return 300 + 20 * (hat - 1) + position;
}
// Whether a number addresses a button (1..256) or a hat position (h 1..8, d 1..8).
bool isAssignmentNumber(int number);

// Entries 1..N of eight texts: ID, short name, type, enabled, buttons, axes, hats, serial.
struct HidRegistry {
    using Entry = std::array<std::string, 8>;
    int count = 0;              // N, the file's J[0]
    std::vector<Entry> entries; // entries[i - 1] is entry i
    std::unordered_map<std::string, std::string> idToIndex, indexToId, idToShortName, idToType,
        idToEnabled, idToSerial, serialToId;

    void clear();
    Entry* entry(int i) {
        return i >= 1 && i <= int(entries.size()) ? &entries[size_t(i - 1)] : nullptr;
    }
    const Entry* entry(int i) const { return const_cast<HidRegistry*>(this)->entry(i); }
};

// Nine tables mapping (registry index, number) to an action string. Each table is kept sorted
// by key; the texts are stored once each, since most assignments repeat a few actions.
class AssignmentSet {
public:
    struct Entry {
        uint32_t key;   // index << 16 | number
        uint32_t value; // position in the text store
    };
    AssignmentSet() = default;
    // The text index holds views into texts_: a copy builds its own over its own strings.
    AssignmentSet(const AssignmentSet& other);
    AssignmentSet& operator=(const AssignmentSet& other);
    AssignmentSet(AssignmentSet&&) noexcept = default;
    AssignmentSet& operator=(AssignmentSet&&) noexcept = default;

    static uint32_t key(int index, int number) { return uint32_t(index) << 16 | uint32_t(number); }
    static int indexOf(uint32_t key) { return int(key >> 16); }
    static int numberOf(uint32_t key) { return int(key & 0xFFFF); }

    const std::string* find(int table, int index, int number) const;
    // The text position of an entry (for textAt), or -1 when absent.
    int64_t findText(int table, int index, int number) const;
    // nullptr for a position the set no longer has (after clear()).
    const std::string* textAt(uint32_t position) const {
        return position < texts_.size() ? &texts_[position] : nullptr;
    }
    void set(int table, int index, int number, std::string_view value);
    void erase(int table, int index, int number);
    void clearIndex(int index);
    void clear();
    size_t size() const;
    // The entries of one table, sorted by key, and the text of an entry.
    const std::vector<Entry>& table(int t) const { return tables_[size_t(t)]; }
    const std::string& text(const Entry& e) const { return texts_[e.value]; }
    // Appends where the key is known to be the table's largest (loading a sorted file).
    void setSorted(int table, uint32_t key, std::string_view value);
    bool operator==(const AssignmentSet& other) const;

private:
    uint32_t intern(std::string_view value);
    std::array<std::vector<Entry>, 9> tables_;
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, uint32_t> textIndex_; // views into texts_' strings
};

// Change marks per device, grid column and row: changed since loaded, shows default. Keyed by
// the device ID, not the list position: a device that moves up when an earlier one is unplugged
// keeps its marks, and the device that takes its old place does not inherit them.
// Rows go past 255: a device of 256 buttons has its hat rows after them.
struct ChangeMarks {
    static constexpr size_t kRows = 256 + 8 * 9;
    static constexpr size_t kBits = size_t(10) * kRows;
    struct Device {
        std::bitset<kBits> changed, inherited;
    };
    std::unordered_map<std::string, Device> devices;

    static size_t at(int column, int row) { return size_t(column) * kRows + size_t(row); }
    Device& of(const std::string& id) { return devices[id]; }
    const Device* find(const std::string& id) const {
        auto it = devices.find(id);
        return it == devices.end() ? nullptr : &it->second;
    }
    bool changed(const std::string& id, int column, int row) const {
        const Device* d = find(id);
        return d && d->changed.test(at(column, row));
    }
    void clear() { devices.clear(); }
};

struct HidPaths {
    std::filesystem::path systemConfigFolder; // holds the registry
    std::filesystem::path registryFile;       // SystemConfigFolder\config-hid.lua
    std::filesystem::path registryBackupFile; // SystemConfigFolder\backup\config-hid.lua
    std::filesystem::path aircraftConfigFolder;
    std::filesystem::path defaultFile; // AircraftConfigFolder\FSX Default\config-hid.lua
};

class HidConfig {
public:
    HidPaths paths;
    HidRegistry registry;
    AssignmentSet current;  // the selected module's file
    AssignmentSet defaults; // the fallback module's file
    ChangeMarks marks;
    bool unsavedChanges = false;
    DeviceList* devices = nullptr; // the device list of discovery, when there is one

    // The selected module: its name and the paths derived from it.
    std::string moduleName;
    std::filesystem::path moduleFolder; // AircraftConfigFolder\<name>\ .
    std::filesystem::path moduleFile;
    void setModule(std::string_view name);

    void hidSysConfigLoad();
    bool hidSysConfigSave(bool backup);
    void hidDevConfigGet();
    bool hidConfigDftLoad();
    bool hidConfigLoad();
    bool hidConfigReload();
    bool hidConfigSave(bool backup);
    bool hidConfigCheck(bool ask);
    void CreateAircraftHidConfig(std::string_view name);
    // Reads a module file into `set` as hidConfigLoad reads it, without its check and without
    // touching the store or the pages; false when the file cannot be read.
    bool readAssignmentFile(const std::filesystem::path& file, AssignmentSet& set);
    // Written when no joystick file can be made for a module; the framework runs it as Lua.
    static constexpr const char* kHidHoldingFile =
        "-- Aircraft HID Configuration (config-hid.lua) - Holding File\r\n";

    // The file texts as they are written.
    std::string registryText() const;
    std::string assignmentText() const;

    // Lookups by ID.
    int registryIndex(std::string_view id) const; // 0 when unknown
    std::string shortNameOf(std::string_view id) const;
    std::string serialOf(std::string_view id) const;
    std::string idOfSerial(std::string_view serial) const; // "" for "NoSerNum" and empty
    int typeOf(std::string_view id) const;                 // 10 when absent
    bool enabledOf(std::string_view id) const;             // true when absent or "1"
    std::string idOf(int registryIndex) const;

private:
    void registerSerial(const std::string& id, const std::string& serial);
    // The selected module's file when it has none: the held set (or none), else a holding file.
    void createModuleFile(bool withoutAssignments);
    void readAssignments(std::string_view content, AssignmentSet& set, bool defaultSet);
    bool checkDeviceBlocks(std::string_view content, bool ask);
    // The unknown-device warning is shown once per module load: every device click reloads
    // the file, and asking again each time tells the user nothing new.
    bool unknownDevicesWarned_ = false;
};

// The one HID configuration of the program.
HidConfig& hidConfig();

// Keeps the 12 newest backups of a kind (1 "hid", 2 "mcp-", 3 "mcp2-", 4 "mcp2a-") in `folder`.
bool cleanConfigBackups(const std::filesystem::path& folder, int kind);

} // namespace mervo::hid
