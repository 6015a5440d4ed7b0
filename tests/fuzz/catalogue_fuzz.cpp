// The function catalogue of a Lua file: any file gives valid UTF-8 captions, sections never
// nest, and the file reader and the text scanner agree.
#include "fuzz_support.h"

#include "modules/catalogue.h"

using namespace mervo;

namespace {

void checkEntries(const std::vector<CatalogueEntry>& entries, bool inSection) {
    for (const auto& e : entries) {
        FUZZ_CHECK(fuzz::validUtf8(e.caption), e.caption);
        if (e.kind == CatalogueEntry::Kind::Section)
            FUZZ_CHECK(!inSection, "sections never nest");
        else
            FUZZ_CHECK(e.children.empty(), "only sections hold entries");
        checkEntries(e.children, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    const auto file = fuzz::scratchFolder() / "actions.lua";
    fuzz::writeBytes(file, bytes);
    const auto text = readSourceText(file);
    FUZZ_CHECK(text && fuzz::validUtf8(*text), bytes);
    const Catalogue fromText = scanCatalogue(*text);
    checkEntries(fromText.entries, false);
    const auto fromFile = scanCatalogueFile(file);
    FUZZ_CHECK(fromFile && fromFile->functionCount() == fromText.functionCount(), bytes);

    const size_t nl = text->find_first_of("\r\n");
    const std::string caption = libraryCaption("lib-fuzz.lua", text->substr(0, nl));
    FUZZ_CHECK(fuzz::validUtf8(caption), caption);
    return 0;
}
