// The VRInsight panel assignments of the selected aircraft module (the slots of the MCP Combo's
// blocks and modes, and the CDU's keys) and their Lua files: read with a tolerant line parser,
// written from the panel templates, backed up, created and completed when an aircraft opens.
#pragma once

#include "settings/config_files.h"
#include "vri/vri_tables.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::vri {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;
};

// One assignable action of one control in one mode, with its changed mark.
struct Slot {
    std::string value = "unassgned"; // never loaded
    bool changed = false;
};

struct BlockState {
    std::array<std::vector<Slot>, kModes> modes; // RADIOS uses modes[0] only
    std::array<std::string, kModes> ident;       // at most 4 characters, shown as "Ident:"
    bool mode3Enabled = true;                    // the mode-3 switch
};

// The text a slot takes from a file or a page: trimmed, "unassigned" as "empty", "_" shown as
// a space (macro actions kept), double quotes removed.
std::string slotText(std::string_view value);
// Whether a slot text means "nothing assigned" when written.
bool isUnassignedText(std::string_view value);
// An ident as read or written: double quotes removed, and no ident for a block that was never
// loaded ("unassigned", "unassgned").
std::string identText(std::string_view value);
// A slot value as a Lua literal for a file: the action's stored form, quoted.
std::string encodeValue(std::string_view value);

// Replaces the Boeing-type file of `toType` from the other Boeing type's slots; true when done.
// Filled in by the panel type conversion; until then nothing converts.
using BoeingConversion = std::function<bool(int fromType, int toType)>;

class VriConfig {
public:
    VriConfig();

    // Settings in force (set by loading and saving "config-vri.lua").
    bool mcpEnabled = false;
    bool cduEnabled = false;
    int panelType = 0;

    // Page state the readers follow.
    int currentMode = 1;            // mode shown on the page; tables without a digit go there
    bool loading = false;           // suppresses change marks while a reader runs
    bool presetChanged = false;     // a merge changed a slot
    bool pageWideOperation = false; // keeps the page's mode tabs where they are
    std::array<int, 3> modeTabs = {1, 1, 1};

    std::array<std::array<BlockState, 4>, 2> families; // by Family, blocks 1..4
    std::array<Slot, kCduEntries> cdu;                 // cdu[0] is the ident

    BlockState& block(Family f, int b) { return families[size_t(f)][size_t(b - 1)]; }
    const BlockState& block(Family f, int b) const { return families[size_t(f)][size_t(b - 1)]; }
    Slot& slot(Family f, int b, int mode, size_t index);
    const Slot& slot(Family f, int b, int mode, size_t index) const;
    std::string& ident(Family f, int b, int mode) { return block(f, b).ident[size_t(mode - 1)]; }

    // The slot setter: without merge the slot takes the value; with merge it changes only
    // when different, and is then marked changed and the preset flag set.
    void setSlot(Slot& s, std::string_view value, bool merge);
    void clearChangeMarks();
    // What a new file of the type holds, in the slots of its family: the mode switchers in every
    // USER mode, "empty" elsewhere ("n/a" where the type lacks a control), no idents, mode 3
    // on. Every read that is not a merge starts from here, so nothing of the last file read
    // (another aircraft's) stays in a slot the new file does not fill.
    void resetSlots(int type);
    // The CDU as a new file holds it: no ident, every key "empty".
    void resetCdu();
    // Slots the type lacks show "n/a" (CRS on the MCP2, DME on the original, LAMP on type 1).
    void markUnavailable(int type);

    // Index rows: the placeholders of a block (ident first) and, per mode, the values.
    static std::vector<std::string> indexRow(Family f, int b);
    std::vector<std::string> indexValues(Family f, int b, int mode) const;

    // Paths of the aircraft module in use; an empty name is "FSX Default".
    std::string aircraft;
    ModuleConfigPaths paths;
    void setAircraftPaths(std::string_view name, int type);

    // Files. Loading a missing file changes nothing; any other load without merge starts from
    // the reset slots. Nothing is read or written while the panel (MCP or CDU) is disabled.
    bool VRIConfigLoad(int type, const std::filesystem::path& path, bool merge);
    bool VRIConfigSave(int type, bool backup);
    bool CDUConfigLoad(const std::filesystem::path& path, bool merge);
    bool CDUConfigSave(bool backup);

    // The file texts as they are written, from the templates; `errors` counts missing
    // placeholders and `errorText` lists them.
    std::string vriFileText(int type, int* errors = nullptr, std::string* errorText = nullptr);
    std::string cduFileText(int* errors = nullptr, std::string* errorText = nullptr);

    // Called when the panel pages are entered or the aircraft changes.
    void openMcpForAircraft(std::string_view name, int type);
    void openCduForAircraft(std::string_view name);
    // Called when a module is selected: the CDU file exists afterwards (a holding file at least).
    void CreateAircraftCDUConfig(std::string_view name);
    // The DME knob's "Default RADIOS" functions would run twice: they become "empty".
    bool removeDmeDefaults(int type);
    // Copies the selected aircraft's MCP file of each type over its default file.
    void createDefaultFiles(std::string_view selectorText, bool moduleSelected);

    void setBoeingConversion(BoeingConversion conversion) { conversion_ = std::move(conversion); }

    static constexpr const char* kCduHoldingFile =
        "-- Aircraft CDU Configuration (config-cdu2.lua) - Holding File\r\n";

private:
    // Saves with a backup unless the file already holds what would be written (then no backup
    // piles up); true when it wrote.
    bool saveMcpUnlessSame(int type);
    bool saveUnlessSame(const std::filesystem::path& file, std::string_view header,
                        const std::function<std::string(int*)>& render,
                        const std::function<void()>& save);
    // The MCP file and the slots read from it when a compare last found the file complete.
    struct CheckedMcp {
        int type = 0;
        std::string path;
        FileStamp file;
        std::array<FileStamp, 4> templates;
        std::array<BlockState, 4> blocks;
    };
    // The record without the slots: the files as they are now.
    std::optional<CheckedMcp> checkedFiles(int type) const;
    bool stillAsChecked(int type) const;
    void rememberChecked(int type);
    std::optional<CheckedMcp> checkedMcp_;
    void readEntry(int type, const std::string& table, int mode, std::string_view line, bool merge);
    std::string blockText(int type, int b, int mode, int& errors, std::string& errorText);
    BoeingConversion conversion_;
};

// The one panel configuration of the program.
VriConfig& vriConfig();

// Key and value of an entry line ‹["KEY"] = value,›: the key without spaces; the value as the
// file holds it (a literal read, a bare word cleaned). Nothing for other lines.
struct EntryLine {
    std::string key;
    std::string value;
};
std::optional<EntryLine> parseEntryLine(std::string_view line);

} // namespace mervo::vri
