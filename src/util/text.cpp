/*
 * Converts between the program's UTF-8 and the Windows-1252 and UTF-16 forms, and adds ASCII case,
 * trimming, line and whole-file helpers. utf8SeqLen decides what counts as valid UTF-8.
 * forEachCodePoint and decode8bit send any byte that starts no valid sequence through cp1252Char,
 * so every byte string decodes to something. appendCp1252 reverses that mapping through the same
 * table. readTextLines chains readFileBytes, decode8bit and splitLines.
 */
#include "util/text.h"

#include "util/atomic_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>

namespace mervo::text {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes, which map to the C1 control.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Picks 1 to 4 bytes by range. Example: U+00E9 is below 0x800, giving 0xC0|0x03 = 0xC3 and
// 0x80|0x29 = 0xA9.
void putUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes 0x80..0x9F go through the table, and a zero entry yields the byte itself as its C1 control
// code point. Every other byte is already its own code point.
char32_t cp1252Char(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) {
        char16_t c = kCp1252High[b - 0x80];
        return c ? c : b;
    }
    return b;
}

// Length of a valid UTF-8 sequence at s[i], or 0 when there is none.
size_t utf8SeqLen(std::string_view s, size_t i, char32_t* cp) {
    // The lead byte fixes the length and its payload bits, and each continuation byte adds six
    // more bits.
    auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t v;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        v = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        v = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        v = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so the caller reads its lead
    // byte as Windows-1252.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, which is below kMin[2] = 0x80, so it is rejected.
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

// Invalid bytes are consumed one at a time as Windows-1252 characters, so the loop always advances
// and f is called once per character.
template <typename F> void forEachCodePoint(std::string_view utf8, F f) {
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t n = utf8SeqLen(utf8, i, &cp);
        if (n == 0) {
            cp = cp1252Char(static_cast<unsigned char>(utf8[i]));
            n = 1;
        }
        f(cp);
        i += n;
    }
}

// Space, every control byte below it and DEL are trimmed. Bytes from 0x80 up never are, so
// non-ASCII characters at the ends stay.
bool isTrimmed(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp) {
    putUtf8(out, cp);
}

// A character is a lead byte plus the continuation bytes that follow it, and `from` past the end
// is clamped. Example: in "aé" (61 C3 A9), advancing 1 from 0 gives 1, and advancing 2 gives 3.
size_t utf8Advance(std::string_view utf8, size_t from, size_t chars) {
    size_t i = std::min(from, utf8.size());
    for (; chars > 0 && i < utf8.size(); --chars) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

// Counts every byte that is not a continuation byte (10xxxxxx), the same rule utf8Advance steps
// by.
size_t utf8Length(std::string_view utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string_view utf8Prefix(std::string_view utf8, size_t chars) {
    return utf8.substr(0, utf8Advance(utf8, 0, chars));
}

// Code points above U+FFFF become a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600,
// giving 0xD83D and 0xDE00.
std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t cp) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    });
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate is combined only when a low surrogate follows it; otherwise it falls to
        // the next branch.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = U'?';
        }
        putUtf8(out, c);
    }
    return out;
}

std::string decode8bit(std::string_view bytes) {
    // Framework files are nearly always plain ASCII, which needs no decoding.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    // Valid sequences are copied unchanged, so a file mixing UTF-8 and Windows-1252 text keeps
    // both.
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t n = utf8SeqLen(bytes, i, &cp);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            putUtf8(out, cp1252Char(static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return out;
}

// Unlike decode8bit, every byte is mapped, even bytes that would form valid UTF-8.
std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        putUtf8(out, cp1252Char(b));
    return out;
}

// maxChars counts characters, not bytes. The ASCII run counts toward it, and the code point pass
// stops appending once it is reached.
void appendCp1252(std::string& out, std::string_view utf8, size_t maxChars) {
    size_t added = 0;
    size_t i = 0;
    // Log and file texts are nearly always ASCII: copy that run in one go.
    while (i < utf8.size() && added < maxChars && static_cast<unsigned char>(utf8[i]) < 0x80) {
        ++i;
        ++added;
    }
    out.append(utf8.data(), i);
    if (i == utf8.size() || added == maxChars)
        return;
    forEachCodePoint(utf8.substr(i), [&](char32_t cp) {
        if (added == maxChars)
            return;
        ++added;
        // These code points have the same value as their Windows-1252 byte, so they are written as
        // one byte.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            return;
        }
        // The undefined bytes were read as their C1 controls: they go back as themselves.
        if (cp >= 0x80 && cp < 0xA0 && kCp1252High[cp - 0x80] == 0) {
            out += static_cast<char>(cp);
            return;
        }
        // Any other code point is looked up in the table, and its index plus 0x80 is the byte.
        // Anything not found becomes '?', which firstNonCp1252 tests for.
        for (size_t k = 0; k < kCp1252High.size(); ++k) {
            if (kCp1252High[k] == cp) {
                out += static_cast<char>(0x80 + k);
                return;
            }
        }
        out += '?';
    });
}

std::string utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendCp1252(out, utf8, std::string::npos);
    return out;
}

std::string_view trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && isTrimmed(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string toAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t cp) { out += cp < 0x80 ? static_cast<char>(cp) : '?'; });
    return out;
}

// Example: "a\r\nb\rc\n" gives "a", "b" and "c". A CR directly followed by LF ends one line, and
// empty lines between breaks are kept.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string trim(std::string_view s) {
    return std::string(trimView(s));
}

std::string toLower(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string toUpper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Bytes are compared after std::tolower, and texts of different byte length are never equal.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool istartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool iendsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

std::optional<std::string> readFileBytes(const std::filesystem::path& path) {
    // A folder opens as a stream here, with a size no string can hold.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One read for the whole file; a file that grows meanwhile is read to its new end.
    std::string data;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, so a size of zero or less skips the bulk read and leaves
    // everything to the append below.
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        in.read(data.data(), size);
        // gcount shrinks the buffer when fewer bytes arrived than the measured size.
        data.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    // Clears the eof state left by a short read, so the iterator can append whatever lies past the
    // measured size.
    in.clear();
    data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return data;
}

std::optional<std::vector<std::string>> readTextLines(const std::filesystem::path& path) {
    auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return splitLines(decode8bit(*bytes));
}

// Each line goes through toAscii, so non-ASCII characters are written as '?'. writeFileAtomic
// gives the result and fills error.
bool writeAsciiLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     std::string* error) {
    std::string data;
    for (const auto& l : lines) {
        data += toAscii(l);
        data += "\r\n";
    }
    return writeFileAtomic(path, data, error);
}

std::string pathToUtf8(const std::filesystem::path& p) {
    // u8string holds char8_t, copied byte for byte into a plain string; utf8ToPath builds the path
    // back from the same bytes.
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path utf8ToPath(std::string_view s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

} // namespace mervo::text
