// Presets: named sets of assignments for one block of a panel (or for the CDU), kept as text
// files in a folder per block and panel family, independent of aircraft and mode. Written from
// the block templates, read back through the panel readers with the merge flag.
#pragma once

#include "vri/vri_config.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::vri {

inline constexpr std::string_view kNoPreset = "-- Presets --";
// The CDU's "panel" where presets name a panel type: 1..3 are the MCP types.
inline constexpr int kCduPanel = 4;

// The block's folder under PresetsFolder for a panel (1..3, or 4 with block 9); empty for a
// block the family does not have.
std::filesystem::path presetFolder(int panel, int block);
// The list key digit: 1..4 Boeing, 5..8 Airbus, 9 CDU; 0 for no such block.
int presetKeyDigit(int panel, int block);

// The text after "-- ## " on the first such line among the first five, else the file name
// without ".txt". A file that cannot be read is named by its file name.
std::string presetDisplayName(const std::filesystem::path& file);

struct PresetEntry {
    std::string name; // display name
    std::string file; // file name without ".txt"
};
// The "*.txt" files of a block folder in the order Windows lists them, up to the first whose
// name begins with "_" (the templates beside them).
std::vector<PresetEntry> listPresetFolder(const std::filesystem::path& folder);

// The preset lists of one panel family and the key list beside them.
class PresetLists {
public:
    void rebuild(int panel);
    int panel() const { return panel_; }
    // Block 1..4 of an MCP family, or 9 for the CDU.
    const std::vector<PresetEntry>& entries(int block) const;
    // key digit + display name -> file name without ".txt".
    const std::map<std::string, std::string>& keys() const { return keys_; }
    std::optional<std::filesystem::path> fileOf(int block, std::string_view displayName) const;

private:
    int panel_ = 0;
    std::array<std::vector<PresetEntry>, 5> lists_; // blocks 1..4, then the CDU
    std::map<std::string, std::string> keys_;
};

// The file name a new preset gets from its name: spaces as "_", the characters
// \ / : * ? " < > | % $ # removed. May be empty.
std::string presetFileStem(std::string_view name);
// As presetFileStem; when nothing is left, a random 8.3 name that no file in `folder` has.
std::string newPresetFileStem(std::string_view name, const std::filesystem::path& folder);
// Why a name typed for a new preset cannot be used (it would leave the presets folder or is no
// valid file name on Windows); nothing when it can.
std::optional<std::string> presetNameProblem(std::string_view name);
// Why a display name cannot be used (it goes into a comment line); nothing when it can.
std::optional<std::string> presetDisplayNameProblem(std::string_view name);

// The preset file's text for the slots of block and mode, from the block's template. Nothing
// when the template cannot be read (`error` says why).
std::optional<std::string> presetText(const VriConfig& config, int panel, int block, int mode,
                                      const std::string& displayName, std::string* error = nullptr);
// Writes it (the old file stays on any failure); false when it could not be written.
bool writePreset(const VriConfig& config, int panel, int block, int mode,
                 const std::filesystem::path& file, const std::string& displayName);
// Reads the preset into the slots of block and mode with the merge flag: the slots that differ
// take its value and are marked. Idents and mode-3 switches stay. True when a slot changed.
bool applyPreset(VriConfig& config, int panel, int block, int mode,
                 const std::filesystem::path& file);

} // namespace mervo::vri
