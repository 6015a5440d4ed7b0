// Preset files of the VRInsight panels: any file lists and applies, and a preset written from
// what was applied compiles in Lua, keeps its display name and, applied again, writes the same
// file. Input: one byte for panel, block and mode (the 12 MCP blocks and the CDU, times three
// modes), then the file.
#include "vri_files_support.h"

#include "util/lua_string.h"
#include "vri/presets.h"

#include <memory>

using namespace mervo;
using namespace mervo::vri;

namespace {

struct Target {
    int panel, block, mode;
};

Target targetOf(uint8_t b) {
    const int which = b % 13;
    const int mode = (b / 13) % kModes + 1;
    if (which == 12)
        return {kCduPanel, kCdu, 1};
    return {which / 4 + 1, which % 4 + 1, mode};
}

std::unique_ptr<VriConfig> freshConfig(const Target& t) {
    auto c = std::make_unique<VriConfig>();
    c->mcpEnabled = true;
    c->cduEnabled = true;
    c->panelType = t.panel == kCduPanel ? 1 : t.panel;
    if (t.panel != kCduPanel)
        c->markUnavailable(t.panel);
    return c;
}

void checkSlots(const VriConfig& c, const Target& t) {
    if (t.panel == kCduPanel) {
        for (const auto& s : c.cdu)
            FUZZ_CHECK(fuzz::validUtf8(s.value), s.value);
        return;
    }
    for (const auto& mode : c.block(familyOf(t.panel), t.block).modes)
        for (const auto& s : mode)
            FUZZ_CHECK(fuzz::validUtf8(s.value), s.value);
}

// Applies the file to a fresh configuration and writes the preset from it under `name`.
std::string applyAndWrite(const Target& t, const std::filesystem::path& from,
                          const std::filesystem::path& to, const std::string& name) {
    auto c = freshConfig(t);
    applyPreset(*c, t.panel, t.block, t.mode, from);
    checkSlots(*c, t);
    FUZZ_CHECK(writePreset(*c, t.panel, t.block, t.mode, to, name), name);
    return fuzz::readBytes(to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDemoFolders();
    if (size < 1)
        return 0;
    const Target t = targetOf(data[0]);
    const std::string_view bytes = fuzz::asText(data + 1, size - 1);

    const auto folder = fuzz::scratchFolder() / "presets";
    std::filesystem::remove_all(folder);
    const auto input = folder / "Input.txt";
    fuzz::writeBytes(input, bytes);
    const auto listed = listPresetFolder(folder);
    FUZZ_CHECK(listed.size() == 1 && listed[0].file == "Input", bytes);
    const std::string name = listed[0].name;
    FUZZ_CHECK(fuzz::validUtf8(name) && name.find('\n') == std::string::npos, name);
    FUZZ_CHECK(name == presetDisplayName(input), name);

    // The program refuses such names when a preset is saved; the file may still hold one.
    const std::string saveName = presetDisplayNameProblem(name) ? "Fuzzed" : name;
    const auto first = folder / "First.txt";
    const std::string written = applyAndWrite(t, input, first, saveName);
    const std::string error = fuzz::luaCompileError(written);
    FUZZ_CHECK(error.empty(), written + "\n" + error);
    std::string shown = text::trim(lua::commentText(saveName));
    if (shown.empty())
        shown = "First";
    FUZZ_CHECK(presetDisplayName(first) == shown, saveName + "\n----\n" + written);

    const std::string again = applyAndWrite(t, first, folder / "Second.txt", saveName);
    FUZZ_CHECK(again == written, written + "\n----\n" + again);
    return 0;
}
