// The data behind the simulator-control and macro pickers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

enum class ControlListOrder { ByName, ByNumber };

struct ControlLine {
    std::string name, number;
};

// Name and number from a line of fsx-alpha.lst ("NAME =NUMBER") or fsx-numeric.lst
// ("NUMBER NAME").
ControlLine parseControlLine(std::string_view line, ControlListOrder order);

// The lines that match `filter` as an ident pattern (all lines for an empty filter), sorted.
std::vector<std::string> filterControlLines(const std::vector<std::string>& lines,
                                            std::string_view filter);

// The parameter field after an edit: only "0"-"9", "." and "-" stay; the rest must be a
// number or exactly "-", else the field becomes "0".
std::string sanitizeParameter(std::string_view typed);

// Macro names of a macro file's lines (the header lines are passed over).
std::vector<std::string> macroNames(const std::vector<std::string>& lines);
// nullopt when the file cannot be read.
std::optional<std::vector<std::string>> readMacroFile(const std::filesystem::path& file);

// Every "*.MCRO" file directly in `folder` (any case), sorted by name.
std::vector<std::filesystem::path> macroFiles(const std::filesystem::path& folder);
// The list text of a macro file: its name without the first ".MCRO", upper case.
std::string macroFileEntry(const std::filesystem::path& file);
// "FILE: macro" from the two list entries (trimmed).
std::string macroCommand(std::string_view fileEntry, std::string_view macroEntry);

} // namespace mervo
