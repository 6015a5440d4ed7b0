// An INI file edited in place, for files that belong to the user (FSUIPC's settings file):
// only the line of the key that changes is touched. Every other byte stays as it was:
// comments, blank lines, order, duplicate sections, line ends, 8-bit text, a missing final
// line break.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

// Why a section, key and value cannot be written so that they read back as they are (a line
// break, "]" in a section name, "=" in a key); empty when they can. Both INI styles refuse such
// a write rather than leave lines in the file that read as something else.
std::string iniEntryProblem(std::string_view section, std::string_view key, std::string_view value);

class IniLines {
public:
    IniLines() = default;
    explicit IniLines(std::string_view bytes);

    // A missing file reads as empty; nullopt only when it exists and cannot be read (or is
    // larger than a settings file can be, kMaxTextFileBytes).
    static std::optional<IniLines> load(const std::filesystem::path& file);
    bool save(const std::filesystem::path& file, std::string* error = nullptr) const;

    // Names and values are UTF-8 inside the program, in and out; the file keeps Windows-1252
    // (UTF-8 after a BOM). Names are decoded as they are read from the file, so a name that
    // sections() or keys() gave is found again. Sections and keys match without regard to
    // case; with a section written twice, the first one holding the key wins, as with the
    // Windows profile functions.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Returns false when nothing changed (the value was already the same, or iniEntryProblem
    // refused it).
    bool set(std::string_view section, std::string_view key, std::string_view value);
    bool remove(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    std::string bytes() const;

private:
    struct Line {
        std::string text; // without its line end
        std::string eol;  // "\r\n", "\n", "\r" or "" for a last line without one
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string name; // section name or key, trimmed, decoded to UTF-8
    };

    static Parsed parse(const Line& line);
    // Index of the key's line, or npos.
    size_t findKey(std::string_view section, std::string_view key) const;
    std::string encode(std::string_view utf8) const;
    std::string decode(std::string_view bytes) const;
    std::string newLineEnd() const;

    std::vector<Line> lines_;
    bool utf8_ = false;
};

} // namespace mervo
