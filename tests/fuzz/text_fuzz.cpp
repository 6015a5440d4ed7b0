// Text conversions and Lua literals: every output is valid UTF-8 (or ASCII where promised),
// and every conversion that claims to be reversible is.
#include "fuzz_support.h"

#include "util/lua_string.h"
#include "util/text.h"

using namespace mervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);

    const std::string decoded = text::decode8bit(bytes);
    FUZZ_CHECK(fuzz::validUtf8(decoded), decoded);
    // Valid UTF-8 is taken as it is.
    if (fuzz::validUtf8(bytes))
        FUZZ_CHECK(decoded == bytes, decoded);

    const std::string cp = text::cp1252ToUtf8(bytes);
    FUZZ_CHECK(fuzz::validUtf8(cp), cp);
    FUZZ_CHECK(text::utf8ToCp1252(cp) == bytes, cp);
    std::string capped;
    text::appendCp1252(capped, cp, 7);
    FUZZ_CHECK(capped == bytes.substr(0, 7), capped);

    const std::u16string wide = text::utf8ToUtf16(decoded);
    FUZZ_CHECK(text::utf16ToUtf8(wide) == decoded, decoded);
    // Arbitrary UTF-16 (lone surrogates among it) still gives valid UTF-8.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    FUZZ_CHECK(fuzz::validUtf8(text::utf16ToUtf8(units)), decoded);

    const std::string ascii = text::toAscii(decoded);
    for (unsigned char c : ascii)
        FUZZ_CHECK(c < 0x80, ascii);

    auto lines = text::splitLines(bytes);
    for (const auto& l : lines)
        FUZZ_CHECK(l.find_first_of("\r\n") == std::string::npos, l);
    FUZZ_CHECK(text::splitLines(text::joinCrLf(lines)) == lines, bytes);

    const std::string trimmed = text::trim(bytes);
    FUZZ_CHECK(text::trim(trimmed) == trimmed, trimmed);

    // A quoted value compiles, reads back as the ASCII form of the text, and Lua sees the same.
    const std::string q = lua::quote(decoded);
    for (unsigned char c : q)
        FUZZ_CHECK(c >= 0x20 && c < 0x7F, q);
    size_t end = 0;
    auto back = lua::readString(q, 0, &end);
    FUZZ_CHECK(back && *back == ascii && end == q.size(), q);
    FUZZ_CHECK(lua::valueText(q) == ascii, q);
    const std::string comment = "-- " + lua::commentText(decoded) + "\r\nx=" + q + "\r\n";
    std::string error = fuzz::luaCompileError(comment);
    FUZZ_CHECK(error.empty(), comment + "\n" + error);

    // The tolerant readers take any line without failing.
    (void)lua::valueText(bytes);
    (void)lua::readString(bytes);
    if (auto a = lua::parseAssignment(bytes))
        FUZZ_CHECK(a->keyCount <= lua::Assignment::kMaxKeys, bytes);
    return 0;
}
