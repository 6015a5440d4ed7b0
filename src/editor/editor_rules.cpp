#include "editor/editor_rules.h"

#include "state/current_module.h"
#include "util/text.h"
#include "util/text_encoding.h"

#include <algorithm>
#include <charconv>

namespace mervo {
namespace {

void eraseAll(std::string& s, std::string_view what) {
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

void replaceFirst(std::string& s, std::string_view what, std::string_view with) {
    size_t p = s.find(what);
    if (p != std::string::npos)
        s.replace(p, what.size(), with);
}

void replaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
}

// Every occurrence, ignoring ASCII case.
void eraseAllIgnoringCase(std::string& s, std::string_view what) {
    if (what.empty())
        return;
    const std::string lowerWhat = text::toLower(what);
    std::string lowerS = text::toLower(s);
    for (size_t p = lowerS.find(lowerWhat); p != std::string::npos; p = lowerS.find(lowerWhat, p)) {
        s.erase(p, what.size());
        lowerS.erase(p, what.size());
    }
}

std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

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
    if (isModuleActionsFile(file) && file.has_parent_path())
        return text::pathToUtf8(file.parent_path().filename());
    return text::pathToUtf8(file.filename());
}

std::vector<FunctionListItem> editorFunctionsList(const std::vector<std::string>& lines) {
    std::vector<FunctionListItem> items;
    bool headerSeen = false;
    auto addHeader = [&](std::string text) {
        if (headerSeen)
            items.push_back({"", true});
        headerSeen = true;
        items.push_back({text::toUpper(text), true});
    };
    for (const std::string& line : lines) {
        if (line.find("-- ## ") != std::string::npos) {
            std::string t = line;
            eraseAll(t, "#");
            eraseAll(t, "--");
            addHeader(text::trim(t));
        } else if (line.find("-- $$ ") != std::string::npos) {
            std::string t = line;
            eraseAll(t, "$");
            eraseAll(t, "--");
            addHeader("-- " + text::trim(t));
        } else if (text::trimView(line).starts_with("function")) {
            std::string t = line;
            replaceFirst(t, "function", "");
            eraseAll(t, " ");
            const size_t paren = t.find('(');
            t = paren == std::string::npos ? std::string() : text::trim(t.substr(0, paren));
            items.push_back({"     " + t, false});
        }
    }
    return items;
}

std::vector<std::string> functionSearchTexts(std::string_view itemText) {
    std::string t = text::trim(itemText);
    if (t.starts_with("-- "))
        t.erase(0, 3);
    if (t.empty())
        return {};
    return {"function " + t, "function  " + t, t};
}

std::string syntaxCheckFileText(const std::vector<std::string>& lines,
                                const std::filesystem::path& systemFolder) {
    std::string folder = text::pathToUtf8(systemFolder);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += static_cast<char>(std::filesystem::path::preferred_separator);
    // The path sits in a Lua string: its backslashes and quotes are escaped.
    std::string quoted;
    for (char c : folder + "common.lua") {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    std::vector<std::string> all{"require(\"ipc\")", "require(\"event\")", "require(\"com\")",
                                 "function require () a = a end", "dofile(\"" + quoted + "\")"};
    for (const std::string& l : lines)
        all.push_back(l);
    // The check file is 7-bit: a character outside ASCII is as legal as a "?" in its place (in
    // strings and comments only), so the answer is the same. The header keeps the folder's
    // bytes so that dofile finds it.
    std::string out;
    for (size_t i = 0; i < all.size(); ++i)
        out += (i < kCheckHeaderLines ? all[i] : text::toAscii(all[i])) + "\r\n";
    return out;
}

SyntaxCheckReport interpretCheckOutput(std::string output, const SyntaxCheckContext& context) {
    SyntaxCheckReport r;
    // The interpreter's line ends depend on the platform; the rules below read CR LF.
    replaceAll(output, "\r\n", "\n");
    replaceAll(output, "\n", "\r\n");
    if (context.checkFileName != "tmp.lua")
        replaceAll(output, context.checkFileName, "tmp.lua");
    if (text::trimView(output).empty()) {
        r.ok = true;
        return r;
    }

    std::string detail;
    const size_t at = output.find("tmp.lua");
    if (at != std::string::npos) {
        const size_t start = std::min(output.size(), at + 8);
        const size_t cr = output.find('\r', start);
        const std::string taken =
            output.substr(start, cr == std::string::npos ? std::string::npos : cr + 1 - start);
        const size_t colon = taken.find(':');
        const auto reported =
            colon == std::string::npos ? std::nullopt : parseInt(taken.substr(0, colon));
        if (reported) {
            r.errorLine = *reported - kCheckHeaderLines;
            detail = std::to_string(r.errorLine) + " " + taken.substr(colon + 1);
        } else {
            detail = taken;
        }
    } else {
        // No line to point at (the interpreter itself failed): show what it said.
        detail = output;
    }

    if (text::toLower(output).find("traceback:") != std::string::npos) {
        std::string t = output;
        eraseAllIgnoringCase(t, context.workingFolder);
        const std::string sep(1, context.separator);
        const std::string luaFolder = sep + "mervo" + sep + "lua" + sep;
        replaceFirst(t, "\r\n\t[C]: ?", "");
        replaceFirst(t, luaFolder + context.interpreterName + ": ", "");
        replaceFirst(t, luaFolder + "tmp.lua:", "\r\nLine: ");
        replaceFirst(t, ": ", ":\r\n\t");
        r.lines.push_back("");
        for (auto& l : text::splitLines(t))
            r.lines.push_back(l);
    } else {
        for (auto& l : text::splitLines("Line " + detail))
            r.lines.push_back(l);
    }
    return r;
}

const std::vector<EditorTemplate>& editorTemplates() {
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

bool saveRaisesReload(bool moduleActions, const ModuleSelection& selection) {
    if (!moduleActions)
        return false;
    if (selection.fallback)
        return true;
    return !selection.matchedText.empty() && selection.selectedText == selection.matchedText;
}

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
    if (!top || path.empty())
        return std::nullopt;
    return EditorFileEntry{*top, path};
}

} // namespace mervo
