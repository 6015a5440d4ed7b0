// FSUIPC macro files (*.mcro): any file gives valid UTF-8 macro names and commands.
#include "fuzz_support.h"

#include "modules/pickers.h"

using namespace mervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::scratchFolder() / "fuzz.mcro";
    fuzz::writeBytes(file, fuzz::asText(data, size));
    const auto lines = readMacroFile(file);
    // The file was just written, so reading it must succeed.
    FUZZ_CHECK(lines.has_value(), "an existing file reads");
    const std::string entry = macroFileEntry(file);
    // Whatever bytes the file holds, every macro name and the command built for it from the file's
    // entry must be valid UTF-8.
    for (const auto& name : macroNames(*lines)) {
        FUZZ_CHECK(fuzz::validUtf8(name), name);
        const std::string command = macroCommand(entry, name);
        FUZZ_CHECK(fuzz::validUtf8(command), command);
    }
    return 0;
}
