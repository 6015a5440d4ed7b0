// Text helpers shared by every reader and writer of framework files.
// Inside the program text is UTF-8; framework files are 7-bit ASCII with CR LF, and
// older files may hold Windows-1252 bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::text {

// Valid UTF-8 sequences are kept; every other byte is taken as a Windows-1252 character.
std::string decode8bit(std::string_view bytes);

// Windows-1252 bytes to UTF-8 (every byte is a character).
std::string cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters the code page lacks become '?'.
std::string utf8ToCp1252(std::string_view utf8);
// The same, appended to `out`, at most `maxChars` characters.
void appendCp1252(std::string& out, std::string_view utf8, size_t maxChars);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// Character positions in valid UTF-8: the byte position `chars` characters after `from` (the
// end when the text is shorter), and the number of characters. Cutting at these positions never
// splits a character.
size_t utf8Advance(std::string_view utf8, size_t from, size_t chars);
size_t utf8Length(std::string_view utf8);
// The first `chars` characters.
std::string_view utf8Prefix(std::string_view utf8, size_t chars);

// UTF-8 (invalid bytes read as Windows-1252) to UTF-16 and back (lone surrogates become '?').
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// UTF-8 to 7-bit ASCII; every non-ASCII character becomes '?'.
std::string toAscii(std::string_view utf8);

// Splits on CR LF, LF or a lone CR. A final line break does not add an empty line.
std::vector<std::string> splitLines(std::string_view text);

// Joins with CR LF after every line (also the last one).
std::string joinCrLf(const std::vector<std::string>& lines);

// Removes spaces and control characters from both ends.
std::string trim(std::string_view s);
std::string_view trimView(std::string_view s);
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool istartsWith(std::string_view s, std::string_view prefix);
bool iendsWith(std::string_view s, std::string_view suffix);

// Reads a whole file as raw bytes; nullopt when it cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

// Reads an 8-bit text file (decode8bit) into lines; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path);

// Writes lines as ASCII with CR LF through the atomic writer.
bool writeAsciiLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     std::string* error = nullptr);

// Path to a UTF-8 string and back, the same on every platform.
std::string pathToUtf8(const std::filesystem::path& p);
std::filesystem::path utf8ToPath(std::string_view s);

} // namespace mervo::text
