/*
 * Reads the module header from the first ten lines of a readme into a ModuleHeader, either from a
 * file path or from a stream already open. The path form checks the file with DocsCheckReadmeFile,
 * reads it with a bounded read and hands the text to the stream form. Any failure there becomes a
 * logged false. Both forms reset the header first, so a field no line names keeps its initial
 * value, while authorFull is never reset. moduleHeader() gives the one header the program shares.
 */
#include "modules/module_info.h"

#include "log/event_log.h"
#include "util/files.h"
#include "util/text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mervo {
namespace {

// Removes only the first occurrence of `key` and trims. Text before the key stays, so "By Author:
// X" gives "By  X", and a line without the key comes back trimmed whole.
std::string valueAfter(const std::string& line, std::string_view key) {
    std::string v = line;
    auto p = v.find(key);
    if (p != std::string::npos)
        v.erase(p, key.size());
    return text::trim(v);
}

// Long values are cut to 25 characters and "..."; an empty one reads "unknown". Characters,
// not bytes: a cut inside one would leave broken text.
std::string shortValue(std::string v) {
    // The limit is 30 but the cut is 25: a 26 to 30 character value stays whole, while a 31
    // character one becomes 25 characters plus "...", 28 in all.
    if (text::utf8Length(v) > 30)
        v = std::string(text::utf8Prefix(v, 25)) + "...";
    // Only an empty value reads "unknown"; the value was already trimmed by valueAfter, so blanks
    // alone count as empty.
    if (v.empty())
        v = "unknown";
    return v;
}

bool isEmptyModuleReadme(const std::filesystem::path& path) {
    const std::string s = text::pathToUtf8(path);
    // A path joined as text from an empty module name keeps the doubled separator, in either
    // separator style.
    if (s.find("\\aircrafts\\\\readme.txt") != std::string::npos ||
        s.find("/aircrafts//readme.txt") != std::string::npos)
        return true;
    // A path built from an empty module name collapses the doubled separator.
    return text::iequals(text::pathToUtf8(path.filename()), "readme.txt") &&
           text::pathToUtf8(path.parent_path().filename()) == "aircrafts";
}

} // namespace

// The values match the member initializers, so a reset header equals a new one apart from
// authorFull.
void ModuleHeader::reset() {
    author = "-";
    version = "0.0";
    date = "-";
    module = "-";
}

// Function-local static: built on first call and shared by every caller for the rest of the
// program.
ModuleHeader& moduleHeader() {
    static ModuleHeader h;
    return h;
}

bool DocsCheckReadmeFile(const std::filesystem::path& path) {
    if (isEmptyModuleReadme(path))
        return false;
    std::error_code ec;
    // The error_code form never throws: a missing path, a directory or a failed status check all
    // fall through to the log line and false.
    if (std::filesystem::is_regular_file(path, ec))
        return true;
    _log("DocsCheckReadmeFile - " + text::pathToUtf8(path) + " not found", logcat::Error);
    return false;
}

// Each of at most ten lines is decoded from 8-bit text, stripped of tabs and trimmed. One line can
// set several fields, and a later line with the same key overwrites the earlier value.
void ReadModuleInfo(std::istream& in, ModuleHeader& h) {
    h.reset();
    std::string raw;
    for (int n = 0; n < 10 && std::getline(in, raw); ++n) {
        std::string line = text::decode8bit(raw);
        std::erase(line, '\t');
        line = text::trim(line);
        if (line.find("Author:") != std::string::npos) {
            std::string v = valueAfter(line, "Author:");
            h.author = v;
            // Over 33 characters the author is cut to 30 plus "...", 33 in all, and the whole text
            // goes to authorFull. authorFull is set only here, so a short author leaves the one
            // from an earlier read in place.
            if (text::utf8Length(v) > 33) {
                h.authorFull = v;
                h.author = std::string(text::utf8Prefix(v, 30)) + "...";
            }
            // Checked after the cut, so only a value under 4 characters, empty included, reads
            // "n/a".
            if (text::utf8Length(h.author) < 4)
                h.author = "n/a";
        }
        if (line.find("Version:") != std::string::npos)
            h.version = shortValue(valueAfter(line, "Version:"));
        if (line.find("Date:") != std::string::npos)
            h.date = shortValue(valueAfter(line, "Date:"));
        // Either key fills `module`; both are erased when both appear. The counts 7 and 9 are the
        // lengths of "Module:" and "Aircraft:", so "Aircraft: F-16" gives "F-16".
        if (line.find("Module:") != std::string::npos ||
            line.find("Aircraft:") != std::string::npos) {
            std::string v = line;
            if (auto p = v.find("Module:"); p != std::string::npos)
                v.erase(p, 7);
            if (auto p = v.find("Aircraft:"); p != std::string::npos)
                v.erase(p, 9);
            h.module = shortValue(text::trim(v));
        }
    }
}

bool ReadModuleInfo(const std::filesystem::path& readme, ModuleHeader& h) {
    try {
        // Reset before any check, so every false return leaves the header at its initial values.
        h.reset();
        if (!DocsCheckReadmeFile(readme))
            return false;
        // Cleared so that a value left by an earlier call is not reported as this read's error.
        errno = 0;
        bool tooLarge = false;
        // `tooLarge` separates a size refusal from an I/O failure in the log text.
        auto bytes = readBoundedFile(readme, &tooLarge);
        if (!bytes) {
            _log("DocsCheckReadmeFile - Error in " + text::pathToUtf8(readme) + " = " +
                     (tooLarge ? "file too large" : std::strerror(errno)),
                 logcat::Error);
            return false;
        }
        std::istringstream in(std::move(*bytes));
        ReadModuleInfo(in, h);
        return true;
    } catch (const std::exception& e) {
        _log(std::string("DocsCheckReadmeFile - Error in ") + text::pathToUtf8(readme) + " = " +
                 e.what(),
             logcat::Error);
        return false;
    }
}

} // namespace mervo
