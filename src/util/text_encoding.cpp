#include "util/text_encoding.h"

#include "util/text.h"

namespace mervo::text {

bool isValidUtf8(std::string_view bytes) {
    // The shared reader keeps UTF-8 as it is and turns every other byte into a sequence.
    return decode8bit(bytes) == bytes;
}

size_t firstNonCp1252(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const size_t next = utf8Advance(utf8, i, 1);
        if (static_cast<unsigned char>(utf8[i]) >= 0x80 &&
            utf8ToCp1252(utf8.substr(i, next - i)) == "?")
            return i;
        i = next;
    }
    return std::string_view::npos;
}

} // namespace mervo::text
