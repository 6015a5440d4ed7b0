/*
 * Turns the editor's text into what its tools need and maps the answers back. The functions list
 * is built from Lua lines, and the syntax check wraps the pane's text behind a five-line header.
 * interpretCheckOutput then rewrites the interpreter's reply so that every place names the edited
 * file and its editor line, subtracting the kCheckHeaderLines that syntaxCheckFileText added.
 * readEditorFile picks the format that editorFileBytes later writes back with. Apart from the
 * static template table, every function here is stateless.
 */
#include "editor/editor_rules.h"

#include "state/current_module.h"
#include "util/text.h"
#include "util/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace mervo {
namespace {

// The search resumes at the erase point itself, because the text after a removed match has moved
// down into it.
void eraseAll(std::string& s, std::string_view what) {
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

void replaceFirst(std::string& s, std::string_view what, std::string_view with) {
    size_t p = s.find(what);
    if (p != std::string::npos)
        s.replace(p, what.size(), with);
}

// The search resumes after the inserted text, so a `with` that contains `what` is not replaced
// again; replacing "\n" by "\r\n" would otherwise never end.
void replaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
}

// Every occurrence, ignoring ASCII case.
void eraseAllIgnoringCase(std::string& s, std::string_view what) {
    // An empty `what` matches everywhere and would never advance, so it erases nothing.
    if (what.empty())
        return;
    const std::string lowerWhat = text::toLower(what);
    // Matches are found in a lower-cased copy, and each erasure is mirrored in it, so positions
    // found in the copy stay valid in `s`.
    std::string lowerS = text::toLower(s);
    for (size_t p = lowerS.find(lowerWhat); p != std::string::npos; p = lowerS.find(lowerWhat, p)) {
        s.erase(p, what.size());
        lowerS.erase(p, what.size());
    }
}

// The whole view must be the number: "12" gives 12, while "12a", " 12", "" or a value beyond int
// all give nullopt.
std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// Only spaces and tabs are trimmed, so other trailing characters stay.
std::string trimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    return std::string(s.substr(0, n));
}

} // namespace

bool isModuleActionsFile(const std::filesystem::path& file) {
    return text::pathToUtf8(file.filename()) == "actions.lua";
}

std::string editorTabCaption(const std::filesystem::path& file) {
    // For example, "modules/A320/actions.lua" gives "A320" and "scripts/foo.lua" gives "foo.lua".
    if (isModuleActionsFile(file) && file.has_parent_path())
        return text::pathToUtf8(file.parent_path().filename());
    return text::pathToUtf8(file.filename());
}

namespace {

// Each line of `text` as text::splitLines cuts it (CR LF, LF or a lone CR; a final break adds
// no empty line), as a view.
template <class F> void forEachLine(std::string_view text, F&& f) {
    // For example, "a\r\nb\rc\n" yields "a", "b" and "c", while "a\n\nb" yields "a", "" and "b".
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            f(text.substr(start, i - start));
            // A CR followed by LF is one break: the LF is skipped so that it does not end an empty
            // line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        f(text.substr(start));
}

// Header lines become bold upper-cased items, and a blank bold spacer precedes every header but
// the first. Lines that start with "function" after trimming become names indented by five spaces.
// All other lines add nothing.
class FunctionsListBuilder {
public:
    void add(std::string_view line) {
        // Header markers are tested before "function", so a marker line is never taken as a
        // function. For example, "-- ## Lights ####" loses its "#" and "--" and becomes "LIGHTS".
        if (line.find("-- ## ") != std::string_view::npos) {
            std::string t(line);
            eraseAll(t, "#");
            eraseAll(t, "--");
            addHeader(text::trim(t));
        } else if (line.find("-- $$ ") != std::string_view::npos) {
            std::string t(line);
            eraseAll(t, "$");
            eraseAll(t, "--");
            // The "-- " prefix is put back after stripping, so "-- $$ Gear" becomes "-- GEAR";
            // functionSearchTexts removes that prefix again.
            addHeader("-- " + text::trim(t));
        } else if (text::trimView(line).starts_with("function")) {
            // For example, "function Foo.bar (x)" loses its first "function" and every space,
            // giving "Foo.bar(x)", and the text before "(" gives "Foo.bar". A line without "("
            // gives an empty name that is still listed.
            std::string t(line);
            replaceFirst(t, "function", "");
            eraseAll(t, " ");
            const size_t paren = t.find('(');
            t = paren == std::string::npos ? std::string() : text::trim(t.substr(0, paren));
            items.push_back({"     " + t, false});
        }
    }
    std::vector<FunctionListItem> items;

private:
    void addHeader(const std::string& text) {
        if (headerSeen_)
            items.push_back({"", true});
        headerSeen_ = true;
        items.push_back({text::toUpper(text), true});
    }
    bool headerSeen_ = false;
};

} // namespace

// Both entry points feed the same builder; the string_view variant below avoids copying each line.
std::vector<FunctionListItem> editorFunctionsList(const std::vector<std::string>& lines) {
    FunctionsListBuilder b;
    for (const std::string& line : lines)
        b.add(line);
    return std::move(b.items);
}

std::vector<FunctionListItem> editorFunctionsListOf(std::string_view text) {
    FunctionsListBuilder b;
    forEachLine(text, [&](std::string_view line) { b.add(line); });
    return std::move(b.items);
}

// For example, item "     Foo" gives "function Foo", then "function  Foo", then "Foo"; a header
// "-- GEAR" gives "function GEAR", "function  GEAR" and "GEAR".
std::vector<std::string> functionSearchTexts(std::string_view itemText) {
    std::string t = text::trim(itemText);
    if (t.starts_with("-- "))
        t.erase(0, 3);
    if (t.empty())
        return {};
    return {"function " + t, "function  " + t, t};
}

namespace {

// The five header lines that load the framework's modules.
std::string checkFileHeader(const std::filesystem::path& systemFolder) {
    std::string folder = text::pathToUtf8(systemFolder);
    // A separator is appended only when one is missing, and an empty folder gets none, so dofile
    // then names plain "common.lua".
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += static_cast<char>(std::filesystem::path::preferred_separator);
    // The path sits in a Lua string: its backslashes and quotes are escaped.
    std::string quoted;
    // For example, the folder C:\Sys gives the Lua text C:\\Sys\\common.lua.
    for (char c : folder + "common.lua") {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    // The header keeps the folder's bytes so that dofile finds it.
    return "require(\"ipc\")\r\nrequire(\"event\")\r\nrequire(\"com\")\r\n"
           "function require () a = a end\r\ndofile(\"" +
           quoted + "\")\r\n";
}

// The check file is 7-bit: a character outside ASCII is as legal as a "?" in its place (in
// strings and comments only), so the answer is the same.
void appendCheckLine(std::string& out, std::string_view line) {
    // Lines that are pure ASCII are copied as they are; only lines holding bytes of 0x80 or above
    // go through toAscii.
    if (std::all_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        out += line;
    else
        out += text::toAscii(line);
    // Each line, the last included, ends in CR LF, so the check file's line N+5 is the editor's
    // line N.
    out += "\r\n";
}

} // namespace

std::string syntaxCheckFileText(const std::vector<std::string>& lines,
                                const std::filesystem::path& systemFolder) {
    // The header is exactly five CR LF lines, matching kCheckHeaderLines. Redefining require after
    // the three real loads makes any later require a no-op, including those inside common.lua.
    std::string out = checkFileHeader(systemFolder);
    for (const std::string& l : lines)
        appendCheckLine(out, l);
    return out;
}

std::string syntaxCheckFileTextOf(std::string_view text,
                                  const std::filesystem::path& systemFolder) {
    std::string out = checkFileHeader(systemFolder);
    // The reserve leaves room for the header, the text, and the CR LF added to each line.
    out.reserve(out.size() + text.size() + text.size() / 16);
    forEachLine(text, [&](std::string_view line) { appendCheckLine(out, line); });
    return out;
}

namespace {

// Every check file name is reduced to this one before the reply is read. Its seven characters plus
// the colon are the eight skipped when the line number is read.
constexpr std::string_view kCheckName = "tmp.lua";

// These characters end a path scanned leftwards from "tmp.lua", so a quote or a space before the
// path is kept.
bool isPathBreak(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<' || c == '"' || c == '\'' ||
           c == '(';
}

// "N" of the check file as the editor's line; lines of the header stay as they are.
std::string editorLineText(int checkLine) {
    return std::to_string(checkLine > kCheckHeaderLines ? checkLine - kCheckHeaderLines
                                                        : checkLine);
}

// Every "tmp.lua:N" (with whatever path the interpreter put before it) as "<name>:<line>".
// True when the text held one.
bool mapCheckLocations(std::string& s, const SyntaxCheckContext& c) {
    // For example, "...\work\tmp.lua:17: in function 'f'" with fileName "actions.lua" becomes
    // "actions.lua:12: in function 'f'", and "tmp.lua:3" stays "tmp.lua:3". An occurrence without
    // ":" and digits is skipped.
    bool found = false;
    for (size_t at = s.find(kCheckName); at != std::string::npos; at = s.find(kCheckName, at)) {
        const size_t colon = at + kCheckName.size();
        size_t digits = colon + 1;
        while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits])))
            ++digits;
        if (colon >= s.size() || s[colon] != ':' || digits == colon + 1) {
            at = colon;
            continue;
        }
        size_t from = at;
        // The whole path before the name, back to a break character, is replaced along with it.
        while (from > 0 && !isPathBreak(s[from - 1]))
            --from;
        const int line =
            parseInt(std::string_view(s).substr(colon + 1, digits - colon - 1)).value_or(0);
        const std::string mapped =
            (line > kCheckHeaderLines ? c.fileName : std::string(kCheckName)) + ":" +
            editorLineText(line);
        s.replace(from, digits - from, mapped);
        // The scan resumes after the inserted text, so a fileName that itself holds "tmp.lua" is
        // not mapped twice.
        at = from + mapped.size();
        found = true;
    }
    return found;
}

// "line N" in a message about the check file: Lua's "(to close 'function' at line 6)" and
// "(starting at line 6)".
void mapLineWords(std::string& s) {
    static constexpr std::string_view kWord = "line ";
    for (size_t at = s.find(kWord); at != std::string::npos; at = s.find(kWord, at)) {
        const size_t from = at + kWord.size();
        size_t to = from;
        while (to < s.size() && std::isdigit(static_cast<unsigned char>(s[to])))
            ++to;
        const bool word = at == 0 || !std::isalnum(static_cast<unsigned char>(s[at - 1]));
        if (to == from || !word) {
            at = from;
            continue;
        }
        const std::string mapped =
            editorLineText(parseInt(std::string_view(s).substr(from, to - from)).value_or(0));
        s.replace(from, to - from, mapped);
        at = from + mapped.size();
    }
}

} // namespace

SyntaxCheckReport interpretCheckOutput(std::string output, const SyntaxCheckContext& context) {
    SyntaxCheckReport r;
    // The interpreter's line ends depend on the platform; the rules below read CR LF.
    replaceAll(output, "\r\n", "\n");
    replaceAll(output, "\n", "\r\n");
    // The full path is reduced to the bare name first, and then that name to "tmp.lua", so every
    // later rule needs to look for one name only.
    if (!context.checkFilePath.empty() && context.checkFilePath != context.checkFileName)
        replaceAll(output, context.checkFilePath, context.checkFileName);
    if (context.checkFileName != kCheckName)
        replaceAll(output, context.checkFileName, kCheckName);
    // Output holding only blanks means the check passed.
    if (text::trimView(output).empty()) {
        r.ok = true;
        return r;
    }

    std::string detail;
    const size_t at = output.find(kCheckName);
    if (at != std::string::npos) {
        // The eight skipped characters are "tmp.lua:"; the min keeps start within the text when
        // the name ends it.
        const size_t start = std::min(output.size(), at + 8);
        const size_t cr = output.find('\r', start);
        const std::string taken =
            output.substr(start, cr == std::string::npos ? std::string::npos : cr + 1 - start);
        const size_t colon = taken.find(':');
        const auto reported =
            colon == std::string::npos ? std::nullopt : parseInt(taken.substr(0, colon));
        if (reported) {
            // An error inside the header clamps to 0, so no editor line is marked.
            r.errorLine = std::max(0, *reported - kCheckHeaderLines);
            std::string rest = taken.substr(colon + 1);
            // Line words are mapped only when the error lies past the header, so numbers in a
            // header error stay unchanged.
            if (*reported > kCheckHeaderLines)
                mapLineWords(rest);
            detail = editorLineText(*reported) + " " + rest;
        } else {
            // Without a number before a colon, the rest of that line is shown as it stands.
            detail = taken;
        }
    } else {
        // No line to point at (the interpreter itself failed): show what it said.
        detail = output;
    }

    // With a traceback, every line is listed. Otherwise a single message starting with "Line " is
    // shown, and it may span several lines when `detail` is the whole output.
    if (text::toLower(output).find("traceback:") != std::string::npos) {
        // The first line names the place and the error: "<name>, line N:", then the error on
        // a line of its own; the traceback's places name the file and its editor lines.
        std::vector<std::string> lines = text::splitLines(output);
        r.lines.push_back("");
        bool first = true;
        for (std::string& l : lines) {
            const std::string t = text::trim(l);
            // Frames of C code carry no place and are dropped.
            if (t == "[C]: ?" || t == "[C]: in ?")
                continue;
            // The working folder is removed ignoring case, so paths under it appear relative.
            eraseAllIgnoringCase(l, context.workingFolder);
            if (first) {
                first = false;
                const size_t place = l.find(kCheckName);
                const size_t colon = place == std::string::npos
                                         ? std::string::npos
                                         : l.find(':', place + kCheckName.size() + 1);
                const auto n = colon == std::string::npos
                                   ? std::nullopt
                                   : parseInt(std::string_view(l).substr(
                                         place + kCheckName.size() + 1,
                                         colon - place - kCheckName.size() - 1));
                if (n) {
                    std::string message = text::trim(l.substr(colon + 1));
                    if (*n > kCheckHeaderLines)
                        mapLineWords(message);
                    r.lines.push_back(
                        (*n > kCheckHeaderLines ? context.fileName : std::string(kCheckName)) +
                        ", line " + editorLineText(*n) + ":");
                    r.lines.push_back("\t" + message);
                    continue;
                }
            }
            mapCheckLocations(l, context);
            r.lines.push_back(l);
        }
    } else {
        for (auto& l : text::splitLines("Line " + detail))
            r.lines.push_back(l);
    }
    return r;
}

const std::vector<EditorTemplate>& editorTemplates() {
    // The table is built once, and its line breaks are CR LF. For example, DspShow puts the caret
    // 6 characters back from its end, between the first pair of quotes. Function is inserted at
    // the line start, and the caret goes 4 lines up to column 10, between the two spaces after
    // "function".
    static const std::vector<EditorTemplate> t{
        {"DspShow", "DspShow (\"\", \"\")", false, 6, 0, 0},
        {"DspSPD", "DspSPD ()", false, 1, 0, 0},
        {"DspHDG", "DspHDG ()", false, 1, 0, 0},
        {"DspALT", "DspALT ()", false, 1, 0, 0},
        {"Separator", "-- ##  ###############", true, 0, 7, 0},
        {"Comment", "-- %% ", true, 0, 7, 0},
        {"Function", "function  ()\r\n\r\nend\r\n\r\n", true, 0, 10, 4},
        {"If - else", "\tif  then\t\r\n\t\r\n\telse\t\r\n\t\r\n\tend\r\n", true, 0, 5, 5},
        {"Toggler", "\tif _t(\"\") then\t\t\r\n\t\t\r\n\telse\t\t\r\n\t\t\r\n\tend\r\n", true, 0, 9,
         5},
    };
    return t;
}

// Only action files qualify. The fallback module always reloads; otherwise the selection must
// equal a non-empty matched text, so no aircraft match means no reload.
bool saveRaisesReload(bool moduleActions, const ModuleSelection& selection) {
    if (!moduleActions)
        return false;
    if (selection.fallback)
        return true;
    return !selection.matchedText.empty() && selection.selectedText == selection.matchedText;
}

// This is a plain, case-sensitive substring search, so "Gear" also counts when the text holds
// "function GearUp".
bool definesFunction(std::string_view text, std::string_view word) {
    if (word.empty())
        return false;
    std::string needle = "function ";
    needle += word;
    return text.find(needle) != std::string_view::npos;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

} // namespace

std::string fileFormatName(const EditorFileFormat& format) {
    if (format.encoding == FileEncoding::Windows1252)
        return "Windows-1252";
    return format.bom ? "UTF-8 with BOM" : "UTF-8";
}

// UTF-8 is chosen only when a BOM or a non-ASCII byte is present and the body is valid UTF-8.
// Plain ASCII without a BOM reads as Windows-1252. In the fallback the whole input is converted,
// including any leading BOM bytes.
EditorFileText readEditorFile(std::string_view bytes) {
    EditorFileText r;
    const bool bom = bytes.starts_with(kUtf8Bom);
    const std::string_view body = bom ? bytes.substr(kUtf8Bom.size()) : bytes;
    const bool ascii = std::all_of(body.begin(), body.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if ((bom || !ascii) && text::isValidUtf8(body)) {
        r.format = {FileEncoding::Utf8, bom};
        r.text = std::string(body);
    } else {
        // Every byte is a character, so each one is written back as it was.
        r.format = {FileEncoding::Windows1252, false};
        r.text = text::cp1252ToUtf8(bytes);
    }
    return r;
}

EditorFileBytes editorFileBytes(std::string_view utf8, const EditorFileFormat& format) {
    EditorFileBytes r;
    // Each line, the last included, gets CR LF, so a saved file always ends with a line break.
    std::vector<std::string> lines = text::splitLines(utf8);
    if (format.encoding == FileEncoding::Utf8 && format.bom)
        r.bytes = kUtf8Bom;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trimRight(lines[i]);
        if (format.encoding == FileEncoding::Utf8) {
            r.bytes += line;
        } else if (const size_t bad = text::firstNonCp1252(line); bad != std::string::npos) {
            r.badLine = static_cast<int>(i + 1);
            r.badChar = std::string(text::utf8Prefix(std::string_view(line).substr(bad), 1));
            r.bytes.clear();
            return r;
        } else {
            r.bytes += text::utf8ToCp1252(line);
        }
        r.bytes += "\r\n";
    }
    return r;
}

std::string unsavableTextMessage(const EditorFileBytes& refused, const EditorFileFormat& format) {
    return "Line " + std::to_string(refused.badLine) + " holds \"" + refused.badChar +
           "\", a character that this " + fileFormatName(format) +
           " file cannot hold.\r\n\r\nThe file was not saved: replace the character and save "
           "again.";
}

std::optional<std::filesystem::path> pathAfterMove(const std::filesystem::path& file,
                                                   const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
    // For example, file "a/b/c.lua" with from "a/b/" and to "x/y" gives "x/y/c.lua". File "a/bc/d"
    // fails on the part "bc", and "a/b" itself gives nullopt.
    const std::filesystem::path f = file.lexically_normal();
    std::filesystem::path base = from.lexically_normal();
    if (!base.has_filename())
        base = base.parent_path(); // "folder/" is "folder"
    auto fi = f.begin();
    for (auto bi = base.begin(); bi != base.end(); ++bi, ++fi)
        if (fi == f.end() || *fi != *bi)
            return std::nullopt;
    if (fi == f.end())
        return std::nullopt; // the folder itself is no file in it
    std::filesystem::path moved = to;
    for (; fi != f.end(); ++fi)
        moved /= *fi;
    return moved;
}

std::string editorFilesEntry(int topLine, const std::string& path) {
    return std::to_string(topLine) + "," + path;
}

std::optional<EditorFileEntry> parseEditorFilesEntry(std::string_view value) {
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    auto top = parseInt(text::trimView(value.substr(0, comma)));
    std::string path = text::trim(value.substr(comma + 1));
    // A top line that is not a whole number, or an empty path, rejects the entry.
    if (!top || path.empty())
        return std::nullopt;
    return EditorFileEntry{*top, path};
}

} // namespace mervo
