// A module's readme header, from a file or from inside a package: any bytes give valid UTF-8
// fields of the promised lengths.
#include "fuzz_support.h"

#include "modules/module_info.h"

#include <sstream>

using namespace mervo;

namespace {

void checkHeader(const ModuleHeader& h) {
    for (const std::string* field : {&h.author, &h.authorFull, &h.version, &h.date, &h.module})
        FUZZ_CHECK(fuzz::validUtf8(*field), *field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(fuzz::asText(data, size));
    ModuleHeader fromStream;
    std::istringstream in(bytes);
    ReadModuleInfo(in, fromStream);
    checkHeader(fromStream);

    const auto file = fuzz::scratchFolder() / "Fuzz" / "readme.txt";
    fuzz::writeBytes(file, bytes);
    ModuleHeader fromFile;
    FUZZ_CHECK(ReadModuleInfo(file, fromFile), "an existing readme reads");
    checkHeader(fromFile);
    FUZZ_CHECK(fromFile.author == fromStream.author && fromFile.module == fromStream.module &&
                   fromFile.version == fromStream.version && fromFile.date == fromStream.date,
               bytes);
    return 0;
}
