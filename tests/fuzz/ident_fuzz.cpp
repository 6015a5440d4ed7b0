// ident.lua: any file gives a valid UTF-8 pattern in both readers, and a pattern written
// compiles in Lua and reads back in both as the text it was (non-ASCII as "?").
#include "fuzz_support.h"

#include "modules/ident.h"

using namespace mervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    const auto file = fuzz::scratchFolder() / "ident.lua";
    fuzz::writeBytes(file, bytes);
    const std::string pattern = readIdentPattern(file);
    FUZZ_CHECK(fuzz::validUtf8(pattern), pattern);
    const std::string edited = readIdentEditPattern(file);
    FUZZ_CHECK(fuzz::validUtf8(edited), edited);
    (void)MatchIdent(pattern, text::decode8bit(bytes));

    // What the module dialog would write for the text it read.
    const std::string written = identFileText(edited);
    const std::string error = fuzz::luaCompileError(written);
    FUZZ_CHECK(error.empty(), written + "\n" + error);
    fuzz::writeBytes(file, written);
    FUZZ_CHECK(readIdentEditPattern(file) == text::toAscii(edited), written);
    FUZZ_CHECK(readIdentPattern(file) == text::toAscii(edited), written);
    return 0;
}
