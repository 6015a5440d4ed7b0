// The simulator control lists (fsx-alpha.lst, fsx-numeric.lst): any file loads, every line
// splits into valid UTF-8 name and number, and the picker's filter takes any pattern.
#include "fuzz_support.h"

#include "modules/pickers.h"
#include "modules/sim_control_lists.h"
#include "state/folders.h"

using namespace mervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    static const Folders folders = Folders::build(fuzz::scratchFolder());
    fuzz::writeBytes(folders.simControlsByNameFile, bytes);
    fuzz::writeBytes(folders.simControlsByNumberFile, bytes);
    loadSimControlLists(folders);
    const auto& byName = simControlsByName();
    FUZZ_CHECK(byName == simControlsByNumber(), "both lists read the same bytes alike");
    for (const auto& line : byName) {
        FUZZ_CHECK(fuzz::validUtf8(line), line);
        for (auto order : {ControlListOrder::ByName, ControlListOrder::ByNumber}) {
            const ControlLine c = parseControlLine(line, order);
            FUZZ_CHECK(fuzz::validUtf8(c.name) && fuzz::validUtf8(c.number), line);
        }
    }
    // The first line doubles as the filter pattern a user types.
    const std::string filter = byName.empty() ? std::string() : byName.front();
    const auto shown = filterControlLines(byName, filter);
    FUZZ_CHECK(shown.size() <= byName.size(), filter);
    return 0;
}
