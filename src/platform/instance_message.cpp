/*
 * Converts the two single-instance requests to and from bytes. Parameter lists become
 * NUL-separated UTF-16LE blocks. Each frame is a 12-byte little-endian header followed by its
 * data, and frames are cut one at a time from the front of a growing receive buffer. A separate
 * helper turns a ".lua" parameter into a path that no longer depends on the sender's folder.
 */
#include "platform/instance_message.h"

#include "util/text.h"

namespace mervo {
namespace {

// Writes the lowest byte first, so 0x0401 becomes the bytes 01 04 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The caller must ensure that at + 4 <= s.size(); takeFrame checks this against the 12-byte header
// before it reads any field.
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

} // namespace

std::string encodeParameterBlock(const std::vector<std::string>& paramsUtf8) {
    std::string out;
    for (const auto& p : paramsUtf8) {
        for (char16_t c : text::utf8ToUtf16(p))
            putU16(out, c);
        putU16(out, 0);
    }
    putU16(out, 0);
    return out;
}

std::vector<std::string> decodeParameterBlock(const std::string& bytes) {
    std::vector<std::string> params;
    std::u16string cur;
    // Each pair of bytes is one UTF-16 unit with the low byte first. A trailing odd byte is never
    // read.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (c != 0) {
            cur += c;
            continue;
        }
        if (cur.empty())
            break; // the closing NUL
        params.push_back(text::utf16ToUtf8(cur));
        cur.clear();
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

std::optional<Frame> takeFrame(std::string& buffer, size_t maxData) {
    // The header is three u32 values, so nothing can be decided until 12 bytes are present.
    if (buffer.size() < 12)
        return std::nullopt;
    uint32_t len = getU32(buffer, 8);
    // An oversized length throws away everything buffered, including any bytes that follow it. No
    // frame comes out of this data.
    if (len > maxData) {
        buffer.clear();
        return std::nullopt;
    }
    if (buffer.size() < 12 + static_cast<size_t>(len))
        return std::nullopt;
    // For example, with a length of 3 and 15 bytes buffered, bytes 12 to 14 become the data and
    // the buffer ends up empty.
    Frame f{getU32(buffer, 0), getU32(buffer, 4), buffer.substr(12, len)};
    buffer.erase(0, 12 + static_cast<size_t>(len));
    return f;
}

std::optional<std::string> luaParameterPath(const std::string& param,
                                            const std::string& currentFolder) {
    if (!text::iendsWith(param, ".lua"))
        return std::nullopt;
    auto p = text::utf8ToPath(param);
    // A relative "scripts/a.lua" with the folder "/home/x" becomes "/home/x/scripts/a.lua"; an
    // absolute parameter is returned as given.
    if (p.is_relative())
        p = text::utf8ToPath(currentFolder) / p;
    return text::pathToUtf8(p);
}

} // namespace mervo
