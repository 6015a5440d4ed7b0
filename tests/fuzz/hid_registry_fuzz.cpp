// The joystick registry ("config-hid.lua" of the system folder): any file loads, what is
// written runs in Lua, and reading that back gives the same registry and the same text.
#include "hid_files_support.h"

using namespace mervo;
using namespace mervo::hid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HidConfig first;
    fuzz::pointAtScratch(first);
    fuzz::writeBytes(first.paths.registryFile, fuzz::asText(data, size));
    first.hidSysConfigLoad();
    FUZZ_CHECK(first.registry.count >= 0 &&
                   size_t(first.registry.count) == first.registry.entries.size(),
               std::to_string(first.registry.count));
    const std::string written = first.registryText();
    std::string error = fuzz::runInLua(written);
    FUZZ_CHECK(error.empty(), written + "\n" + error);

    HidConfig second;
    fuzz::pointAtScratch(second);
    fuzz::writeBytes(second.paths.registryFile, written);
    second.hidSysConfigLoad();
    FUZZ_CHECK(second.registry.count == first.registry.count, written);
    // Framework files are ASCII: the entries come back as their ASCII form, but for the IDs,
    // which are keys, and the short names, which are kept as typed: they come back whole.
    for (size_t i = 0; i < first.registry.entries.size(); ++i) {
        FUZZ_CHECK(second.registry.entries[i][0] == first.registry.entries[i][0], written);
        FUZZ_CHECK(second.registry.entries[i][1] == first.registry.entries[i][1], written);
        for (size_t k = 2; k < 8; ++k)
            FUZZ_CHECK(second.registry.entries[i][k] == text::toAscii(first.registry.entries[i][k]),
                       written);
    }
    for (int i = 1; i <= first.registry.count; ++i)
        FUZZ_CHECK(second.idOf(i) == first.idOf(i), written);
    FUZZ_CHECK(second.registryText() == written, written);
    return 0;
}
