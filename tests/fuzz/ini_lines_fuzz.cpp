// IniLines (FSUIPC's settings file): reading keeps every byte, every name it hands out can be
// looked up again, and a value set reads back from the saved text without touching the rest.
#include "fuzz_support.h"

#include "settings/ini_lines.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace mervo;

namespace {

// A name or value the way the program passes them: UTF-8 without line breaks, trimmed.
std::string plainText(FuzzedDataProvider& in, size_t max) {
    std::string s = text::decode8bit(in.ConsumeRandomLengthString(max));
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return text::trim(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = plainText(in, 24);
    const std::string key = plainText(in, 24);
    const std::string value = plainText(in, 40);
    const std::string file = in.ConsumeRemainingBytesAsString();

    IniLines ini(file);
    FUZZ_CHECK(ini.bytes() == file, file);
    for (const auto& s : ini.sections()) {
        FUZZ_CHECK(fuzz::validUtf8(s), s);
        for (const auto& k : ini.keys(s)) {
            FUZZ_CHECK(fuzz::validUtf8(k), k);
            FUZZ_CHECK(ini.value(s, k).has_value(), file + "\n[" + s + "] " + k);
        }
    }

    // Names the file cannot hold as a section or key are left alone.
    if (section.empty() || key.empty() || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos || key.front() == ';' || key.front() == '[')
        return 0;
    const size_t sectionsBefore = ini.sections().size();
    const bool hadSection = [&] {
        for (const auto& s : ini.sections())
            if (text::iequals(s, section))
                return true;
        return false;
    }();
    const bool changed = ini.set(section, key, value);
    const auto expected = ini.value(section, key);
    if (!expected) {
        // A name the file cannot hold is refused, and nothing changes.
        FUZZ_CHECK(!changed && ini.bytes() == file, section + "\n" + key);
        return 0;
    }
    FUZZ_CHECK(ini.sections().size() == sectionsBefore + (hadSection ? 0 : 1), file);
    IniLines reread(ini.bytes());
    FUZZ_CHECK(reread.value(section, key) == expected, ini.bytes());
    // The ASCII part of the value always survives; other characters as the code page allows.
    if (text::toAscii(value) == value)
        FUZZ_CHECK(*expected == value, *expected);
    return 0;
}
