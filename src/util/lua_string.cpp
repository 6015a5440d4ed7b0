#include "util/lua_string.h"

#include "util/text.h"

#include <cstdio>

namespace mervo::lua {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_';
}

// Returns -1 for a non-hex character, which every caller tests as < 0.
int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t skipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// One byte that Lua holds in the string, as the file readers see a raw byte.
void appendByte(std::string& out, unsigned value) {
    // A byte of 0x80 or more goes through text::cp1252ToUtf8 as a one-character string, so it may
    // add several bytes to out.
    if (value < 0x80)
        out += static_cast<char>(value);
    else
        out += text::cp1252ToUtf8(std::string(1, static_cast<char>(value)));
}

// One byte of a double-quoted literal; bytes Lua or a reader would take otherwise are escaped.
void appendQuoted(std::string& out, char c) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        // Byte 0xE9 becomes \233 and 0x07 becomes \007; printable ASCII is kept as it is.
        if (u < 0x20 || u >= 0x7F) {
            // Three digits, so that a digit after it cannot join the escape.
            const char digits[] = {'\\', char('0' + u / 100), char('0' + u / 10 % 10),
                                   char('0' + u % 10)};
            out.append(digits, sizeof digits);
        } else {
            out += c;
        }
    }
}

} // namespace

std::string quote(std::string_view utf8) {
    const std::string ascii = text::toAscii(utf8);
    std::string out;
    out.reserve(ascii.size() + 2);
    out += '"';
    for (char c : ascii)
        appendQuoted(out, c);
    out += '"';
    return out;
}

std::string quoteKey(std::string_view utf8) {
    const std::u16string units = text::utf8ToUtf16(utf8);
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    std::string one;
    for (size_t i = 0; i < units.size(); ++i) {
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate goes on unpaired.
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (cp < 0x80) {
            appendQuoted(out, char(cp));
            continue;
        }
        one.clear();
        text::appendUtf8(one, cp);
        // Any other code point is written as the first byte that text::utf8ToCp1252 returns, which
        // appendQuoted escapes when it is 0x7F or above.
        const std::string byte = text::utf8ToCp1252(one);
        if (byte != "?") {
            appendQuoted(out, byte[0]);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%X}", unsigned(cp));
            out += hex;
        }
    }
    out += '"';
    return out;
}

std::string commentText(std::string_view utf8) {
    std::string s = text::toAscii(utf8);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

std::optional<std::string> readString(std::string_view s, size_t pos, size_t* end) {
    // Either quote character opens a literal, and only the same one closes it; *end is set just
    // past the closing quote.
    if (pos >= s.size() || (s[pos] != '"' && s[pos] != '\''))
        return std::nullopt;
    const char q = s[pos];
    std::string out;
    size_t i = pos + 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == q) {
            if (end)
                *end = i + 1;
            return out;
        }
        if (c == '\r' || c == '\n')
            return std::nullopt; // Lua: unfinished string
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (++i >= s.size())
            return std::nullopt;
        const char e = s[i];
        switch (e) {
        case 'a':
            out += '\a';
            ++i;
            break;
        case 'b':
            out += '\b';
            ++i;
            break;
        case 'f':
            out += '\f';
            ++i;
            break;
        case 'n':
            out += '\n';
            ++i;
            break;
        case 'r':
            out += '\r';
            ++i;
            break;
        case 't':
            out += '\t';
            ++i;
            break;
        case 'v':
            out += '\v';
            ++i;
            break;
        case '\\':
        case '"':
        case '\'':
            out += e;
            ++i;
            break;
        case '\r':
        case '\n': {
            // An escaped line break is a line break; CR LF and LF CR count as one.
            out += '\n';
            ++i;
            // A second break of the other kind is swallowed as part of the same break. A repeated
            // one, such as LF LF, is left in place and then ends the literal with nullopt as a raw
            // line break.
            if (i < s.size() && (s[i] == '\r' || s[i] == '\n') && s[i] != e)
                ++i;
            break;
        }
        case 'z':
            // \z drops itself and every following blank, line breaks included.
            i = skipBlanks(s, i + 1);
            break;
        case 'x': {
            // \x needs exactly two hex digits: \x41 gives 'A'.
            if (i + 2 >= s.size())
                return std::nullopt;
            const int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
            if (h < 0 || l < 0)
                return std::nullopt;
            appendByte(out, unsigned(h * 16 + l));
            i += 3;
            break;
        }
        case 'u': {
            if (i + 1 >= s.size() || s[i + 1] != '{')
                return std::nullopt;
            size_t k = i + 2;
            unsigned long cp = 0;
            int n = 0;
            for (; k < s.size() && hexValue(s[k]) >= 0; ++k, ++n) {
                cp = cp * 16 + unsigned(hexValue(s[k]));
                // Stops an overlong digit run before cp can grow without bound.
                if (cp > 0x7FFFFFFFul)
                    return std::nullopt;
            }
            if (n == 0 || k >= s.size() || s[k] != '}')
                return std::nullopt;
            // Values past U+10FFFF and surrogate values parse but are stored as '?'.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                out += '?';
            else
                text::appendUtf8(out, char32_t(cp));
            i = k + 1;
            break;
        }
        default: {
            if (!isDigit(e))
                return std::nullopt; // Lua: invalid escape sequence
            unsigned v = 0;
            int n = 0;
            // Up to three decimal digits: \65 and \065 both give 'A', \0651 gives 'A' and then
            // '1', and \256 fails.
            for (; n < 3 && i < s.size() && isDigit(s[i]); ++n, ++i)
                v = v * 10 + unsigned(s[i] - '0');
            if (v > 255)
                return std::nullopt;
            appendByte(out, v);
        }
        }
    }
    // The text ended before a closing quote.
    return std::nullopt;
}

std::string valueText(std::string_view rhs) {
    const std::string_view v = text::trimView(rhs);
    size_t end = 0;
    if (auto s = readString(v, 0, &end)) {
        size_t i = skipBlanks(v, end);
        if (i < v.size() && v[i] == ';')
            i = skipBlanks(v, i + 1);
        // A lone literal, with an optional ';' and a trailing -- comment, yields its decoded text:
        // "abc"; -- note gives abc.
        if (i == v.size() || v.substr(i).starts_with("--"))
            return *s;
    }
    std::string out;
    out.reserve(v.size());
    for (char c : v)
        if (c != '"')
            out += c;
    return out;
}

std::optional<Assignment> parseAssignment(std::string_view line) {
    Assignment a;
    size_t i = skipBlanks(line, 0);
    const size_t nameStart = i;
    // The name must start with a letter or an underscore: a leading digit or any other character
    // gives nullopt.
    if (i >= line.size() || isDigit(line[i]))
        return std::nullopt;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    if (i == nameStart)
        return std::nullopt;
    a.name = std::string(line.substr(nameStart, i - nameStart));
    // Reads [key] groups until '='; a line like cfg["A"][2] = 5 gives the name cfg, the keys A
    // (quoted) and 2 (unquoted), and the rhs 5.
    for (;;) {
        i = skipBlanks(line, i);
        if (i >= line.size())
            return std::nullopt;
        if (line[i] == '=') {
            if (i + 1 < line.size() && line[i + 1] == '=')
                return std::nullopt; // a comparison, not an assignment
            // Whatever follows the '=' is taken, trimmed, without further checks.
            a.rhs = text::trimView(line.substr(i + 1));
            return a;
        }
        // More than Assignment::kMaxKeys keys, or any other character such as '.', means the line
        // is not read as a plain assignment.
        if (line[i] != '[' || a.keyCount == Assignment::kMaxKeys)
            return std::nullopt;
        i = skipBlanks(line, i + 1);
        if (i >= line.size())
            return std::nullopt;
        if (line[i] == '"' || line[i] == '\'') {
            size_t end = 0;
            auto key = readString(line, i, &end);
            if (!key)
                return std::nullopt;
            a.keys[a.keyCount] = std::move(*key);
            a.keyQuoted[a.keyCount++] = true;
            i = end;
        } else {
            // An unquoted key is read as an optional sign and digits, and is kept as raw text
            // rather than converted to a number.
            const size_t start = i;
            if (i < line.size() && (line[i] == '-' || line[i] == '+'))
                ++i;
            while (i < line.size() && isDigit(line[i]))
                ++i;
            if (i == start)
                return std::nullopt;
            a.keys[a.keyCount] = line.substr(start, i - start);
            a.keyQuoted[a.keyCount++] = false;
        }
        i = skipBlanks(line, i);
        if (i >= line.size() || line[i] != ']')
            return std::nullopt;
        ++i;
    }
}

} // namespace mervo::lua
