// The editor's rules, apart from its window: tab captions, the functions list, the syntax
// check's input file and the reading of the interpreter's answer, the templates, the save
// rules and the [EditorFiles] entries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

struct ModuleSelection;

// A module's action file: named exactly "actions.lua".
bool isModuleActionsFile(const std::filesystem::path& file);
// The file name; for a module's "actions.lua" the module (its folder's) name.
std::string editorTabCaption(const std::filesystem::path& file);

// One item of the functions list: headers are drawn bold, functions are indented.
struct FunctionListItem {
    std::string text;
    bool bold = false;
};
std::vector<FunctionListItem> editorFunctionsList(const std::vector<std::string>& lines);
// The same from the whole text, its lines cut as text::splitLines cuts them, without a copy of
// each (a large module has a hundred thousand).
std::vector<FunctionListItem> editorFunctionsListOf(std::string_view text);
// What a click on an item looks for, in order; the first hit wins. Empty for an empty item.
std::vector<std::string> functionSearchTexts(std::string_view itemText);

// The syntax check runs the pane's text behind five header lines that load the framework's
// modules the way the simulator does; reported lines are shifted back by them.
inline constexpr int kCheckHeaderLines = 5;
std::string syntaxCheckFileText(const std::vector<std::string>& lines,
                                const std::filesystem::path& systemFolder);
std::string syntaxCheckFileTextOf(std::string_view text, const std::filesystem::path& systemFolder);

// What the output box shows after a check, and the editor line to mark (0: none).
struct SyntaxCheckReport {
    bool ok = false;
    int errorLine = 0;
    std::vector<std::string> lines; // after the leading empty line and the headline
};
struct SyntaxCheckContext {
    std::string checkFileName = "tmp.lua"; // the file actually run; reported as "tmp.lua"
    std::string checkFilePath;             // its whole path, as the interpreter was given it
    std::string workingFolder;             // the program's folder, removed from tracebacks
    char separator = '\\';
    std::string interpreterName = "lua.exe";
    std::string fileName = "tmp.lua"; // the checked file's own name, shown in the message
};
// The message speaks of the editor's lines: every place in the check file ("tmp.lua:17",
// "at line 17") is given as the file's own name and editor line ("actions.lua:12").
SyntaxCheckReport interpretCheckOutput(std::string output, const SyntaxCheckContext& context);
inline constexpr std::string_view kSyntaxOk = "Syntax Ok!";
inline constexpr std::string_view kSyntaxError = "Syntax error!";
inline constexpr std::string_view kInterpreterMissing = "Lua.exe is not found!";
inline constexpr std::string_view kCheckTimedOut =
    "The check was stopped after 5 seconds: the code does not end.";

// Templates inserted at the caret. `atLineStart` inserts at the start of the caret's line;
// the caret then goes `linesUp` lines up from the end of the insertion, to `column` (1-based),
// or, when `column` is 0, `back` characters back from the end.
struct EditorTemplate {
    std::string_view label;
    std::string_view text;
    bool atLineStart = false;
    int back = 0;
    int column = 0;
    int linesUp = 0;
};
const std::vector<EditorTemplate>& editorTemplates();

// Saving a module's action file asks the framework to reload when the selected module is the
// one the simulator's aircraft matched, or the fallback module is selected.
bool saveRaisesReload(bool moduleActions, const ModuleSelection& selection);

// A right click runs the word under the mouse only if the text defines a function of it.
bool definesFunction(std::string_view text, std::string_view word);

// How a file's bytes are its text. The framework's Lua takes string bytes as they stand, so a
// file keeps the encoding it came in: UTF-8 (with its byte order mark when it had one) when its
// bytes are UTF-8 throughout and hold more than ASCII, otherwise Windows-1252, the code page of
// the simulator's side. Plain ASCII and new files are Windows-1252 too: a "°" typed into them
// reaches the simulator as the one byte a Windows program shows as "°".
enum class FileEncoding { Windows1252, Utf8 };
struct EditorFileFormat {
    FileEncoding encoding = FileEncoding::Windows1252;
    bool bom = false;
};
// "Windows-1252", "UTF-8" or "UTF-8 with BOM".
std::string fileFormatName(const EditorFileFormat& format);

struct EditorFileText {
    std::string text; // UTF-8, without the byte order mark
    EditorFileFormat format;
};
EditorFileText readEditorFile(std::string_view bytes);

// What Save writes: every line with its trailing blanks trimmed and CR LF after it, in the
// file's format. A character the format cannot hold refuses the save: then `badLine` (1-based)
// names its first line and `badChar` the character, and `bytes` is empty.
struct EditorFileBytes {
    std::string bytes;
    int badLine = 0;
    std::string badChar;
};
EditorFileBytes editorFileBytes(std::string_view utf8, const EditorFileFormat& format);
// The message of a refused save.
std::string unsavableTextMessage(const EditorFileBytes& refused, const EditorFileFormat& format);

// Where a file inside the folder `from` is after that folder became `to`; nothing for a file
// outside it. The paths are compared part by part, as given (callers make them canonical).
std::optional<std::filesystem::path> pathAfterMove(const std::filesystem::path& file,
                                                   const std::filesystem::path& from,
                                                   const std::filesystem::path& to);

// [EditorFiles] recentN: "<top line>,<path>".
std::string editorFilesEntry(int topLine, const std::string& path);
struct EditorFileEntry {
    int topLine = 0;
    std::string path;
};
std::optional<EditorFileEntry> parseEditorFilesEntry(std::string_view value);

} // namespace mervo
