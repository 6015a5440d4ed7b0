/*
 * Encodes and decodes the byte messages exchanged between copies of the program. A parameter block
 * holds UTF-16LE strings, each ended by a NUL, with one more NUL closing the block. A frame is
 * three little-endian 32-bit words (message, id, data length) followed by the data. takeFrame
 * pulls complete frames off a receive buffer, and luaParameterPath makes a ".lua" parameter
 * absolute.
 */
#include "app/instance_message.h"

#include "util/text.h"

#include <filesystem>

namespace mervo {
namespace {

// Low byte first: 0x01020304 is written as 04 03 02 01.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The caller must make sure that four bytes exist from `at` onwards.
uint32_t getU32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

void putU16(std::string& out, char16_t c) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
}

std::u16string utf8To16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. Any other byte, such as a stray continuation byte, is taken alone as its own
        // value.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off at the end of the string falls back to its single lead byte.
        if (i + n > s.size())
            n = 1;
        // Keeps the payload bits of the lead byte: for n = 2 the mask is 0xFF >> 3 = 0x1F.
        // Continuation bytes are not checked for their 10xxxxxx form.
        cp = n == 1 ? b : b & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        // Above the 16-bit range a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    std::u8string u8 = std::filesystem::path(std::u32string(1, cp)).u8string();
    out.append(u8.begin(), u8.end());
}

} // namespace

std::string encodeParameterBlock(const std::vector<std::string>& paramsUtf8) {
    std::string out;
    for (const auto& p : paramsUtf8) {
        for (char16_t c : utf8To16(p))
            putU16(out, c);
        putU16(out, 0);
    }
    putU16(out, 0);
    return out;
}

std::vector<std::string> decodeParameterBlock(const std::string& bytes) {
    std::vector<std::string> params;
    std::string cur;
    bool any = false;
    // A trailing odd byte is ignored, and text after the last NUL is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == 0) {
            // Any NUL with no characters since the previous one is taken as the closing NUL and
            // ends decoding.
            if (!any)
                break; // the closing NUL
            params.push_back(cur);
            cur.clear();
            any = false;
            continue;
        }
        // A high surrogate followed by a low one is joined into one code point, and the extra two
        // bytes are skipped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = static_cast<unsigned char>(bytes[i + 2]) |
                          (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        // A surrogate left without its partner becomes '?'.
        if (c >= 0xD800 && c <= 0xDFFF)
            c = U'?';
        appendUtf8(cur, c);
        any = true;
    }
    return params;
}

std::string encodeFrame(uint32_t message, uint32_t id, const std::string& data) {
    std::string out;
    putU32(out, message);
    putU32(out, id);
    putU32(out, static_cast<uint32_t>(data.size()));
    out += data;
    return out;
}

// Returns nullopt and keeps the buffer while the header or the data is incomplete, so a caller
// appends more bytes and calls again. A length above maxData throws away everything buffered.
std::optional<Frame> takeFrame(std::string& buffer, size_t maxData) {
    if (buffer.size() < 12)
        return std::nullopt;
    uint32_t len = getU32(buffer, 8);
    if (len > maxData) {
        buffer.clear();
        return std::nullopt;
    }
    if (buffer.size() < 12 + static_cast<size_t>(len))
        return std::nullopt;
    Frame f{getU32(buffer, 0), getU32(buffer, 4), buffer.substr(12, len)};
    // Removes exactly one frame; repeated calls drain every complete frame in the buffer.
    buffer.erase(0, 12 + static_cast<size_t>(len));
    return f;
}

std::optional<std::string> luaParameterPath(const std::string& param,
                                            const std::string& currentFolder) {
    // The ".lua" check ignores case; any other parameter gives nullopt.
    if (!text::iendsWith(param, ".lua"))
        return std::nullopt;
    auto p = text::utf8ToPath(param);
    if (p.is_relative())
        p = text::utf8ToPath(currentFolder) / p;
    return text::pathToUtf8(p);
}

} // namespace mervo
