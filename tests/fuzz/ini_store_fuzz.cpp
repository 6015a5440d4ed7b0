// IniStore in both styles over a file of any bytes: reading never fails, and a value written
// reads back, also after the rest of the file was whatever it was.
#include "fuzz_support.h"

#include "settings/ini_lines.h"
#include "settings/ini_store.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace mervo;

namespace {

std::string plainText(FuzzedDataProvider& in, size_t max) {
    std::string s = text::decode8bit(in.ConsumeRandomLengthString(max));
    std::string out;
    for (char c : s)
        if (c != '\0')
            out += c;
    return text::trim(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool userFile = in.ConsumeBool();
    const std::string section = plainText(in, 20);
    const std::string key = plainText(in, 20);
    const std::string value = plainText(in, 40);
    const std::string file = in.ConsumeRemainingBytesAsString();

    const auto path = fuzz::scratchFolder() / "store.ini";
    fuzz::writeBytes(path, file);
    IniStore store(path, userFile ? IniStore::Style::UserFile : IniStore::Style::Ours);
    for (const auto& s : store.sections()) {
        FUZZ_CHECK(fuzz::validUtf8(s), s);
        // A header ends at its line's end: every name handed out can be written to again.
        FUZZ_CHECK(iniEntryProblem(s, "k", "").empty(), s);
        for (const auto& k : store.keys(s)) {
            FUZZ_CHECK(fuzz::validUtf8(k), k);
            FUZZ_CHECK(store.read(s, k).has_value(), file + "\n[" + s + "] " + k);
        }
    }
    if (section.empty() || key.empty())
        return 0;
    if (!store.writeString(section, key, value)) {
        // Refused (a name the file cannot hold): the file stays as it was.
        FUZZ_CHECK(fuzz::readBytes(path) == file, section + "\n" + key);
        return 0;
    }
    const auto back = store.read(section, key);
    FUZZ_CHECK(back.has_value(), fuzz::readBytes(path));
    if (text::toAscii(value) == value)
        FUZZ_CHECK(*back == value, fuzz::readBytes(path));
    FUZZ_CHECK(store.deleteKey(section, key), fuzz::readBytes(path));
    FUZZ_CHECK(!store.read(section, key).has_value(), fuzz::readBytes(path));
    return 0;
}
