/*
 * Scans Lua function files into a catalogue of sections, separators and function captions for the
 * module pages. CatalogueLineScanner classifies each line and tracks block comments across lines,
 * and scanCatalogue turns the classified lines into entries. An entry that follows a section
 * becomes one of that section's children, so sections never nest. The remaining helpers derive
 * captions from function lines, section lines and library file names.
 */
#include "modules/catalogue.h"

#include "util/text.h"

#include <algorithm>
#include <cctype>

namespace mervo {
namespace {

bool isTrimmed(unsigned char c) {
    // Spaces, control characters and DEL are trimmed.
    return c <= 0x20 || c == 0x7F;
}

std::string_view trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && isTrimmed(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

size_t ifind(std::string_view s, std::string_view needle) {
    if (needle.empty() || s.size() < needle.size())
        return needle.empty() ? 0 : std::string_view::npos;
    for (size_t i = 0; i + needle.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && std::tolower(static_cast<unsigned char>(s[i + k])) ==
                                        std::tolower(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

void eraseFirst(std::string& s, std::string_view what) {
    auto p = s.find(what);
    if (p != std::string::npos)
        s.erase(p, what.size());
}

void appendTo(Catalogue& cat, CatalogueEntry e) {
    // Sections are only pushed at the top level, so after the first section every later entry
    // becomes a child of the latest section; entries before any section stay top-level.
    if (!cat.entries.empty() && cat.entries.back().kind == CatalogueEntry::Kind::Section)
        cat.entries.back().children.push_back(std::move(e));
    else
        cat.entries.push_back(std::move(e));
}

} // namespace

size_t Catalogue::functionCount() const {
    size_t n = 0;
    for (const auto& e : entries) {
        if (e.kind == CatalogueEntry::Kind::Function)
            ++n;
        // Children are only one level deep, so this covers every function.
        for (const auto& c : e.children)
            n += c.kind == CatalogueEntry::Kind::Function;
    }
    return n;
}

std::string functionCaption(std::string_view line) {
    // Traced with "function Gear_Up()": the keyword is removed case-insensitively, then the first
    // "()", and underscores become spaces, giving "Gear Up".
    std::string s(line);
    auto p = ifind(s, "function");
    if (p != std::string::npos)
        s.erase(p, 8);
    eraseFirst(s, "()");
    eraseFirst(s, "(a, b, c)");
    std::replace(s.begin(), s.end(), '_', ' ');
    return text::trim(s);
}

CatalogueLineScanner::LineKind CatalogueLineScanner::next(std::string_view line,
                                                          std::string_view* trimmed) {
    // The markers hold no letters, so a plain search is the case-insensitive one.
    const bool opens = line.find("--[[") != std::string_view::npos;
    const bool closes = line.find("--]]") != std::string_view::npos;
    // A line holding either marker and every line between them are skipped; a line holding both
    // markers does not leave the scanner inside a comment.
    if (opens || closes || insideComment_) {
        insideComment_ = !closes;
        return LineKind::Skipped;
    }
    std::string_view t = trimView(line);
    // Skipped lines leave *trimmed untouched.
    if (trimmed)
        *trimmed = t;
    if (t.starts_with("-- ## ") || t.starts_with("--## "))
        return LineKind::Section;
    if (t.starts_with("-- $$ ") || t.starts_with("--$$ "))
        return LineKind::Separator;
    if (t.starts_with("function"))
        return LineKind::Function;
    return LineKind::Other;
}

std::string sectionTitle(std::string_view trimmedLine) {
    std::string s;
    s.reserve(trimmedLine.size());
    // Every '-' and '#' is dropped, also inside the title: "-- ## Lights-Panel" becomes
    // "LightsPanel".
    for (char c : trimmedLine)
        if (c != '-' && c != '#')
            s += c;
    return text::trim(s);
}

Catalogue scanCatalogue(std::string_view text) {
    Catalogue cat;
    CatalogueLineScanner scanner;
    forEachLine(text, [&](std::string_view line) {
        std::string_view t;
        switch (scanner.next(line, &t)) {
        case CatalogueLineScanner::LineKind::Section: {
            CatalogueEntry e;
            e.kind = CatalogueEntry::Kind::Section;
            e.caption = sectionTitle(t);
            cat.entries.push_back(std::move(e));
            break;
        }
        case CatalogueLineScanner::LineKind::Separator:
            appendTo(cat, CatalogueEntry{CatalogueEntry::Kind::Separator, {}, {}});
            break;
        case CatalogueLineScanner::LineKind::Function:
            // The untrimmed line is used here; functionCaption trims its result itself.
            appendTo(cat,
                     CatalogueEntry{CatalogueEntry::Kind::Function, functionCaption(line), {}});
            break;
        default:
            break;
        }
    });
    return cat;
}

std::optional<std::string> readSourceText(const std::filesystem::path& file) {
    auto bytes = text::readFileBytes(file);
    // nullopt when the file cannot be read, which callers treat differently from an empty file.
    if (!bytes)
        return std::nullopt;
    return text::decode8bit(*bytes);
}

std::optional<Catalogue> scanCatalogueFile(const std::filesystem::path& file) {
    auto content = readSourceText(file);
    if (!content)
        return std::nullopt;
    return scanCatalogue(*content);
}

std::string libraryCaption(std::string_view fileName, std::string_view firstLine) {
    std::string desc;
    std::string first = text::trim(firstLine);
    // A first line that is a comment becomes the description, with its first "-- " removed and cut
    // to 20 UTF-8 characters.
    if (!first.empty() && first[0] == '-') {
        desc = first;
        eraseFirst(desc, "-- ");
    }
    if (text::utf8Length(desc) > 20)
        desc = std::string(text::utf8Prefix(desc, 20));
    // Without a description the file name is used: "lib-gear.lua" gives "LIB: Gear", with both
    // parts removed case-insensitively and a lower-case ASCII first letter raised.
    if (desc.empty()) {
        desc = std::string(fileName);
        auto p = ifind(desc, "lib-");
        if (p != std::string::npos)
            desc.erase(p, 4);
        p = ifind(desc, ".lua");
        if (p != std::string::npos)
            desc.erase(p, 4);
        if (!desc.empty() && desc[0] >= 'a' && desc[0] <= 'z')
            desc[0] = static_cast<char>(desc[0] - 'a' + 'A');
    }
    return "LIB: " + desc;
}

} // namespace mervo
