/*
 * Splits raw file bytes into lines, each keeping its own line end, and classifies a line as a
 * section, a key or other only when it is read. Lookups scan the lines from the top each time. set
 * edits a key line in place or inserts a new one, and remove and removeSection drop lines, so
 * bytes() rebuilds every untouched line exactly. Text is Windows-1252 unless the first line starts
 * with a UTF-8 byte order mark.
 */
#include "settings/ini_lines.h"

#include "util/atomic_file.h"
#include "util/files.h"
#include "util/text.h"

#include <system_error>

namespace mervo {
namespace {

// The UTF-8 byte order mark.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t npos = std::string::npos;

bool isBlank(std::string_view s) {
    return text::trim(s).empty();
}

} // namespace

std::string iniEntryProblem(std::string_view section, std::string_view key,
                            std::string_view value) {
    // Checks run in a fixed order and only the first problem is reported. The key "a=b" gives "the
    // key holds \"=\"".
    auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != npos; };
    if (hasBreak(section))
        return "the section name holds a line break";
    if (hasBreak(key))
        return "the key holds a line break";
    if (hasBreak(value))
        return "the value holds a line break";
    if (section.find(']') != npos)
        return "the section name holds \"]\"";
    if (key.find('=') != npos)
        return "the key holds \"=\"";
    // Both readers take such a line for a comment or a section.
    if (const std::string_view k = text::trimView(key);
        !k.empty() && (k[0] == ';' || k[0] == '#' || k[0] == '['))
        return "the key begins with \";\", \"#\" or \"[\"";
    return {};
}

// A BOM stays inside the first line's text, so bytes() writes it back and parse() strips it. For
// "a\r\nb" the lines are {"a","\r\n"} and {"b",""}. Empty input gives no lines.
IniLines::IniLines(std::string_view bytes) {
    if (bytes.substr(0, 3) == kBom)
        utf8_ = true;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t e = bytes.find_first_of("\r\n", i);
        if (e == npos) {
            lines_.push_back({std::string(bytes.substr(i)), ""});
            break;
        }
        // CR LF counts as one line end; "\n\r" counts as two, giving an empty line between them.
        size_t len = (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ? 2 : 1;
        lines_.push_back({std::string(bytes.substr(i, e - i)), std::string(bytes.substr(e, len))});
        i = e + len;
    }
}

std::optional<IniLines> IniLines::load(const std::filesystem::path& file) {
    std::error_code ec;
    // exists() with an error code returns false on error, so a file whose existence cannot be
    // checked also loads as empty.
    if (!std::filesystem::exists(file, ec))
        return IniLines();
    auto bytes = readBoundedFile(file);
    if (!bytes)
        return std::nullopt;
    return IniLines(*bytes);
}

bool IniLines::save(const std::filesystem::path& file, std::string* error) const {
    return writeFileAtomic(file, bytes(), error);
}

std::string IniLines::bytes() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

// A header needs a "]", and anything after it is ignored, so "[abc" is Other. A line without "="
// is Other too.
IniLines::Parsed IniLines::parse(const Line& line) {
    std::string_view t = line.text;
    if (t.substr(0, 3) == kBom)
        t.remove_prefix(3);
    std::string s = text::trim(t);
    if (s.empty() || s[0] == ';' || s[0] == '#')
        return {};
    if (s[0] == '[') {
        size_t close = s.find(']');
        if (close != npos)
            return {Kind::Section,
                    text::decode8bit(text::trim(std::string_view(s).substr(1, close - 1)))};
        return {};
    }
    size_t eq = s.find('=');
    if (eq == npos)
        return {};
    return {Kind::Key, text::decode8bit(text::trim(std::string_view(s).substr(0, eq)))};
}

// inSection is reset at every header, so a key is found in any section of that name, and the first
// match in the file wins.
size_t IniLines::findKey(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Parsed p = parse(lines_[i]);
        if (p.kind == Kind::Section)
            inSection = text::iequals(p.name, section);
        else if (p.kind == Kind::Key && inSection && text::iequals(p.name, key))
            return i;
    }
    return npos;
}

std::string IniLines::encode(std::string_view utf8) const {
    return utf8_ ? std::string(utf8) : text::utf8ToCp1252(utf8);
}

std::string IniLines::decode(std::string_view bytes) const {
    return text::decode8bit(bytes);
}

// The first line end found in the file; "\r\n" when no line has one.
std::string IniLines::newLineEnd() const {
    for (const auto& l : lines_)
        if (!l.eol.empty())
            return l.eol;
    return "\r\n";
}

std::optional<std::string> IniLines::value(std::string_view section, std::string_view key) const {
    size_t i = findKey(section, key);
    if (i == npos)
        return std::nullopt;
    const std::string& t = lines_[i].text;
    // Any line findKey returns passed parse(), so it holds an "="; the value is everything after
    // the first "=".
    return decode(text::trim(std::string_view(t).substr(t.find('=') + 1)));
}

bool IniLines::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!iniEntryProblem(section, key, value).empty())
        return false;
    const std::string encoded = encode(value);
    // An existing key is edited in place, whatever bytes its names are written in.
    size_t i = findKey(section, key);
    if (i != npos) {
        // Keep the key as the user spelt it, and the spacing around "=".
        std::string& t = lines_[i].text;
        size_t eq = t.find('=');
        // Spaces and tabs after "=" are kept: "Key = old" becomes "Key = " + encoded. Everything
        // after them is replaced, including any trailing comment.
        size_t start = eq + 1;
        while (start < t.size() && (t[start] == ' ' || t[start] == '\t'))
            ++start;
        std::string updated = t.substr(0, start) + encoded;
        // An unchanged line counts as no change, and nothing is written.
        if (updated == t)
            return false;
        t = std::move(updated);
        return true;
    }

    // A new key goes after the last non-blank line of the first section of that name.
    size_t header = npos;
    size_t last = npos;
    for (size_t j = 0; j < lines_.size(); ++j) {
        Parsed p = parse(lines_[j]);
        if (p.kind == Kind::Section) {
            // The scan stops at the header after the matched section, so later sections of the
            // same name are ignored. last stays at the header when the section holds only blank
            // lines.
            if (header != npos)
                break;
            if (text::iequals(p.name, section))
                header = last = j;
        } else if (header != npos && !isBlank(lines_[j].text)) {
            last = j;
        }
    }
    // Only the names written new must survive the file's code page: one it cannot hold would
    // be written as "?" and never found again; a key read as a comment or a section line
    // ("#x", ";x", "[x") would be lost the same way.
    const Parsed asKey = parse({encode(key) + "=", ""});
    // A key that does not survive encode and decode, or that parses as something other than the
    // same key, is refused before anything is inserted.
    if (decode(encode(key)) != key || asKey.kind != Kind::Key || asKey.name != key)
        return false;
    if (header == npos) {
        const Parsed asSection = parse({"[" + encode(section) + "]", ""});
        if (decode(encode(section)) != section || asSection.kind != Kind::Section ||
            asSection.name != section)
            return false;
    }
    // Taken before any line is changed, so it reflects the file as it was read.
    const std::string eol = newLineEnd();
    const std::string keyLine = encode(key) + "=" + encoded;
    // When the inserted line follows the last line and that line has no break, the break moves
    // onto that line, and the new line becomes the one without it.
    auto insertAfter = [&](size_t pos, Line line) {
        if (lines_[pos].eol.empty()) {
            // The file ended without a line break: the new last line keeps that.
            lines_[pos].eol = eol;
            line.eol.clear();
        }
        lines_.insert(lines_.begin() + static_cast<long>(pos) + 1, std::move(line));
    };
    if (header != npos) {
        insertAfter(last, {keyLine, eol});
        return true;
    }
    // A new section is appended after a blank separator line unless the last line is already
    // blank. For "A=1" with no break, set("S","k","v") gives "A=1\r\n\r\n[S]\r\nk=v".
    const bool endedWithBreak = lines_.empty() || !lines_.back().eol.empty();
    if (!lines_.empty()) {
        lines_.back().eol = lines_.back().eol.empty() ? eol : lines_.back().eol;
        if (!isBlank(lines_.back().text))
            lines_.push_back({"", eol});
    }
    lines_.push_back({"[" + encode(section) + "]", eol});
    lines_.push_back({keyLine, endedWithBreak ? eol : ""});
    return true;
}

bool IniLines::remove(std::string_view section, std::string_view key) {
    // A user's file may name a section twice: the key goes from each, as removeSection does,
    // so that it does not read back from the second.
    bool removed = false;
    // findKey restarts after each erase, so every occurrence in every same-named section goes.
    // When the removed line had no break, the line before loses its break as well, so the file
    // still ends without one.
    for (size_t i = findKey(section, key); i != npos; i = findKey(section, key)) {
        if (lines_[i].eol.empty() && i > 0)
            lines_[i - 1].eol.clear();
        lines_.erase(lines_.begin() + static_cast<long>(i));
        removed = true;
    }
    return removed;
}

// Drops every section of that name, from its header up to the next header, comments and blank
// lines included. Lines before the first header are never removed.
bool IniLines::removeSection(std::string_view section) {
    bool removed = false;
    bool inSection = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (auto& l : lines_) {
        Parsed p = parse(l);
        if (p.kind == Kind::Section)
            inSection = text::iequals(p.name, section);
        if (inSection) {
            removed = true;
            continue;
        }
        kept.push_back(std::move(l));
    }
    lines_ = std::move(kept);
    return removed;
}

// Unique names in file order, compared without case; the first spelling is kept.
std::vector<std::string> IniLines::sections() const {
    std::vector<std::string> out;
    for (const auto& l : lines_) {
        Parsed p = parse(l);
        if (p.kind != Kind::Section)
            continue;
        bool seen = false;
        for (const auto& s : out)
            seen = seen || text::iequals(s, p.name);
        if (!seen)
            out.push_back(p.name);
    }
    return out;
}

// Gathers keys from every section of that name without duplicates, compared without case; the
// first spelling is kept.
std::vector<std::string> IniLines::keys(std::string_view section) const {
    std::vector<std::string> out;
    bool inSection = false;
    for (const auto& l : lines_) {
        Parsed p = parse(l);
        if (p.kind == Kind::Section) {
            inSection = text::iequals(p.name, section);
        } else if (p.kind == Kind::Key && inSection) {
            bool seen = false;
            for (const auto& k : out)
                seen = seen || text::iequals(k, p.name);
            if (!seen)
                out.push_back(p.name);
        }
    }
    return out;
}

} // namespace mervo
