// The function catalogue of a Lua file: its sections, separators and function captions,
// read from the marker comments the framework's files carry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

struct CatalogueEntry {
    enum class Kind { Function, Separator, Section };
    Kind kind = Kind::Function;
    std::string caption;                  // function caption or section title
    std::vector<CatalogueEntry> children; // a section's entries (sections never nest)
};

// The whole file: root-level entries first, then the sections, in file order.
struct Catalogue {
    std::vector<CatalogueEntry> entries;
    size_t functionCount() const;
};

// The caption a function line gives; it is also the action string assignments store.
std::string functionCaption(std::string_view line);

// Feeds lines one at a time through the block-comment rule and classifies what is left.
class CatalogueLineScanner {
public:
    enum class LineKind { Skipped, Section, Separator, Function, Other };
    // `trimmed` receives the trimmed line for every kind but Skipped.
    LineKind next(std::string_view line, std::string_view* trimmed);

private:
    bool insideComment_ = false;
};

// Section title from a section marker line: every '-' and '#' removed, then trimmed.
std::string sectionTitle(std::string_view trimmedLine);

Catalogue scanCatalogue(std::string_view text);
// nullopt when the file cannot be read.
std::optional<Catalogue> scanCatalogueFile(const std::filesystem::path& file);

// A Lua or text file as UTF-8 text: read in one call, 8-bit bytes decoded only when present.
std::optional<std::string> readSourceText(const std::filesystem::path& file);

// "LIB: <description>" for a library, from its file name and its first line.
std::string libraryCaption(std::string_view fileName, std::string_view firstLine);
inline constexpr std::string_view kUserLibraryCaption = "LIB: User functions";

// Calls f(line) for every line of `text` (CR LF, LF or lone CR), without copying.
template <typename F> void forEachLine(std::string_view text, F f) {
    size_t start = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            f(text.substr(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        f(text.substr(start));
}

} // namespace mervo
