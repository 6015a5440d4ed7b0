// A backup's manifest, read at restore time from a folder the user picked: any bytes read as a
// manifest or as a damaged one (empty), and a manifest that read well is written and reads
// back to the same entries.
#include "fuzz_support.h"

#include "maintenance/backup_manifest.h"

using namespace mervo;
using namespace mervo::maintenance;

namespace {

std::string describe(const Manifest& m) {
    std::string s;
    for (const auto& [name, sum] : m)
        s += std::to_string(sum.size) + " " + std::to_string(sum.crc) + " [" + name + "]\n";
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = fuzz::asText(data, size);
    const auto backup = fuzz::scratchFolder() / "backup";
    fuzz::writeBytes(backup / kManifestName, bytes);
    bool damaged = true;
    const auto read = readManifest(backup, &damaged);
    FUZZ_CHECK(read.has_value(), "an existing manifest is read");
    if (damaged) {
        FUZZ_CHECK(read->empty(), describe(*read));
        return 0;
    }
    FUZZ_CHECK(manifestDifference(*read, *read).empty(), describe(*read));

    const auto copy = fuzz::scratchFolder() / "copy";
    std::filesystem::create_directories(copy);
    std::string error;
    FUZZ_CHECK(writeManifest(copy, *read, &error), error);
    bool againDamaged = true;
    const auto again = readManifest(copy, &againDamaged);
    FUZZ_CHECK(again && !againDamaged, fuzz::readBytes(copy / kManifestName));
    FUZZ_CHECK(*again == *read, describe(*read) + "--\n" + describe(*again));
    return 0;
}
