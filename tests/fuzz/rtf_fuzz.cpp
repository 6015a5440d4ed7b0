// The news reader: any bytes give paragraphs of valid UTF-8 text.
#include "fuzz_support.h"

#include "app/rtf_text.h"

using namespace mervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& paragraph : readRtf(fuzz::asText(data, size)))
        for (const auto& run : paragraph)
            FUZZ_CHECK(fuzz::validUtf8(run.text), run.text);
    return 0;
}
