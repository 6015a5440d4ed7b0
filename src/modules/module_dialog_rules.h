// The rules of the module dialog: the create check, and creating, renaming and deleting a
// module's two folders (mervo/aircrafts/<name> and mervo-cfg/aircrafts/<name>). Every file
// operation stays inside those folders, whatever the name typed or chosen.
#pragma once

#include "state/folders.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace mervo {

// The warning colour of a field that blocks creation, RGB.
inline constexpr unsigned kBlockingColour = 0xFFDFE0;
inline constexpr const char* kFolderExistsText = "Folder already exists...";
inline constexpr const char* kPatternChangedQuestion =
    "Aircraft Search String changed?\r\n\r\nSave changes";
inline constexpr const char* kDeleteModuleQuestion =
    "Delete module?\r\nModule configs will be deleted too...";
// Shown beside the search string while it holds characters that ident.lua cannot carry.
inline constexpr const char* kPatternAsciiNote =
    "Only plain ASCII characters can be matched in the search string";

// The name as the name field keeps it: without " * / : < > ? \ |.
std::string dropIllegalNameChars(std::string_view name);
// A legal Windows file name of one component: no control or reserved characters, not "." or
// "..", no trailing dot or space, no device name (CON, NUL, COM1...).
bool isValidModuleName(std::string_view name);
// "-- aircrafts --" in any case: the selector's placeholder, never a module.
bool isPlaceholderName(std::string_view name);
// Characters that ident.lua keeps as typed (it is 7-bit ASCII).
bool isAsciiPattern(std::string_view pattern);

struct CreateCheckInput {
    bool editMode = false;
    std::string name;
    std::string pattern;
    size_t listCount = 0; // aircraft folders the pattern shows
    bool copyFromExisting = false;
    int existingIndex = 0; // 0 is the placeholder
};

struct CreateCheck {
    bool nameBlocks = false;
    bool listBlocks = false;
    bool patternBlocks = false;
    bool existingBlocks = false;
    bool folderExists = false; // the error label shows
    bool canCreate() const {
        return !nameBlocks && !listBlocks && !patternBlocks && !existingBlocks;
    }
};

CreateCheck runCreateCheck(const Folders& f, const CreateCheckInput& in);

// Writes ident.lua so that Lua (and the selector) reads back exactly `pattern`.
bool writeIdentFile(const std::filesystem::path& file, std::string_view pattern);

enum class CreateResult {
    Created,
    Refused,  // placeholder name or not a valid folder name: nothing made
    Occupied, // the folder already holds a module; the warning was shown
    Failed,
};
// `copyFrom`: the module folder to copy from, empty for the template ("FSX Default" takes the
// template actions.lua).
CreateResult createModule(const Folders& f, std::string_view name, std::string_view pattern,
                          const std::string& copyFrom);

struct RenameResult {
    bool renamed = false;
    std::string message; // for the user when it failed; empty otherwise
};
// Renames both folders; when the second cannot follow, the first is put back.
RenameResult renameModule(const Folders& f, const std::string& from, const std::string& to);

// Removes the module's files and its configuration files, and each of its two folders when
// nothing else is left in it. False when the name is not a module's.
bool deleteModule(const Folders& f, const std::string& name);

// Deletes every *.txt directly in the templates folder.
void deleteOldVriTemplates(const Folders& f);

// Creates the module's user.lua from its template when missing.
void ensureModuleUserFile(const Folders& f, const std::string& name);

} // namespace mervo
