/*
 * Turns the raw lines of the simulator control lists and of macro files into what the pickers show
 * and return. Control lines are split into name and number by list order, filtered by an ident
 * pattern and sorted. Typed parameters are cut down to a number. Macro files are found in a folder
 * and listed by upper-case name without the extension, their lines give the macro names, and
 * macroCommand joins a file entry and a macro entry. No function keeps state.
 */
#include "modules/pickers.h"

#include "modules/ident.h"
#include "util/text.h"

#include <algorithm>
#include <cstdlib>

namespace mervo {
namespace fs = std::filesystem;

// The split is at the first blank only. With no blank, the untrimmed line becomes the name
// (ByName) or the number (ByNumber) and the other field stays empty. With ByNumber, "123 ABC DEF"
// gives number "123" and name "ABC DEF".
ControlLine parseControlLine(std::string_view line, ControlListOrder order) {
    ControlLine c;
    const auto sp = line.find(' ');
    if (sp == std::string_view::npos) {
        (order == ControlListOrder::ByName ? c.name : c.number) = std::string(line);
        return c;
    }
    if (order == ControlListOrder::ByName) {
        c.name = std::string(line.substr(0, sp));
        // "NAME =NUMBER": the character after the blank (the "=") is not part of the number.
        const std::string_view rest = line.substr(sp + 1);
        // The size of a one-character prefix is that character's byte length, so a multibyte first
        // character is skipped whole. "ABC =123" gives "123".
        c.number = std::string(rest.substr(text::utf8Prefix(rest, 1).size()));
    } else {
        c.number = std::string(line.substr(0, sp));
        c.name = std::string(line.substr(sp + 1));
    }
    c.name = text::trim(c.name);
    c.number = text::trim(c.number);
    return c;
}

// An empty filter keeps every line. Duplicates stay, and the sort is byte order, so upper case
// sorts before lower case.
std::vector<std::string> filterControlLines(const std::vector<std::string>& lines,
                                            std::string_view filter) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& l : lines)
        if (filter.empty() || MatchIdent(filter, l))
            out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

// "1a.5" keeps "1.5". "1.2.3" fails because strtod stops at the second dot. "-.5" is kept, and "",
// "." and "--" all become "0".
std::string sanitizeParameter(std::string_view typed) {
    std::string s;
    for (char c : typed)
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            s += c;
    // Returned before strtod, which would not accept a lone minus.
    if (s == "-")
        return s;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    const bool number =
        !s.empty() && end && *end == '\0' && s.find_first_of("0123456789") != std::string::npos;
    return number ? s : std::string("0");
}

std::vector<std::string> macroNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string trimmed = text::trim(line);
        // The "[Macros]" header and a "Module=" line name no macro. Only these are passed
        // over: a file without a "Module=" line has its first macro on the second line.
        if (i == 0 || trimmed.starts_with("["))
            continue;
        const auto eq = line.find('=');
        const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
        if (key.find('.') != std::string::npos || text::iequals(text::trim(key), "Module"))
            continue;
        std::string name = eq == std::string::npos ? line : line.substr(eq + 1);
        if (auto eq2 = name.find('='); eq2 != std::string::npos)
            name.resize(eq2);
        name = text::trim(name);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

// nullopt only when the lines cannot be read; an empty file gives an empty list.
std::optional<std::vector<std::string>> readMacroFile(const fs::path& file) {
    auto lines = text::readTextLines(file);
    if (!lines)
        return std::nullopt;
    return macroNames(*lines);
}

std::vector<fs::path> macroFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error while iterating ends the
    // listing with what was collected.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        // When the directory test fails, the entry counts as a file and is kept if its name ends
        // in ".MCRO".
        if (!it->is_directory(ec2) &&
            text::iendsWith(text::pathToUtf8(it->path().filename()), ".MCRO"))
            files.push_back(it->path());
    }
    // Compared in upper case, so the order ignores case.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return text::toUpper(text::pathToUtf8(a.filename())) <
               text::toUpper(text::pathToUtf8(b.filename()));
    });
    return files;
}

// The first ".MCRO" in any case is found in the upper-case copy and erased: "a.mcro.mcro" gives
// "A.MCRO".
std::string macroFileEntry(const fs::path& file) {
    std::string name = text::pathToUtf8(file.filename());
    const std::string upper = text::toUpper(name);
    if (auto p = upper.find(".MCRO"); p != std::string::npos)
        name.erase(p, 5);
    return text::toUpper(name);
}

std::string macroCommand(std::string_view fileEntry, std::string_view macroEntry) {
    return text::trim(fileEntry) + ": " + text::trim(macroEntry);
}

} // namespace mervo
