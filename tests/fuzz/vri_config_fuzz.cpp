// The VRInsight panel files (config-mcp*.lua, config-cdu2.lua): any file loads, what is written
// from the templates compiles in Lua, and loading that gives the same file again.
// Input: one byte for the file kind (MCP types 1 to 3, or the CDU), then the file.
#include "vri_files_support.h"

#include "vri/vri_config.h"

#include <memory>

using namespace mervo;
using namespace mervo::vri;

namespace {

std::unique_ptr<VriConfig> freshConfig(int type) {
    auto c = std::make_unique<VriConfig>();
    c->mcpEnabled = true;
    c->cduEnabled = true;
    c->panelType = type;
    return c;
}

std::string loadAndWrite(int kind, std::string_view bytes) {
    const auto file = fuzz::scratchFolder() / "config-vri.lua";
    fuzz::writeBytes(file, bytes);
    const int type = kind == 0 ? 1 : kind;
    auto c = freshConfig(type);
    if (kind == 0) {
        c->CDUConfigLoad(file, false);
        for (const auto& s : c->cdu)
            FUZZ_CHECK(fuzz::validUtf8(s.value), s.value);
        return c->cduFileText();
    }
    c->VRIConfigLoad(type, file, false);
    for (const auto& family : c->families)
        for (const auto& block : family)
            for (const auto& mode : block.modes)
                for (const auto& s : mode)
                    FUZZ_CHECK(fuzz::validUtf8(s.value), s.value);
    return c->vriFileText(type);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDemoFolders();
    if (size < 1)
        return 0;
    const int kind = data[0] % 4; // 0 the CDU, else the MCP type
    const std::string_view bytes = fuzz::asText(data + 1, size - 1);
    for (const auto& line : text::splitLines(text::decode8bit(bytes)))
        if (auto e = parseEntryLine(line))
            FUZZ_CHECK(fuzz::validUtf8(e->key) && fuzz::validUtf8(e->value), line);

    const std::string written = loadAndWrite(kind, bytes);
    const std::string error = fuzz::luaCompileError(written);
    FUZZ_CHECK(error.empty(), written + "\n" + error);
    const std::string again = loadAndWrite(kind, written);
    auto body = [](std::string_view s) {
        const size_t nl = s.find('\n');
        return nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
    };
    FUZZ_CHECK(body(again) == body(written), written + "\n----\n" + again);
    return 0;
}
