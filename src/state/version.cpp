/*
 * Gives the build's version in two ways: as numbers compiled in, and as a tagged text marker kept
 * in the program file. readProgramVersion finds that marker by scanning any file's raw bytes.
 * timeStampText formats the current local time as ten digits.
 */
#include "state/version.h"

#include "util/text.h"
#include "version_config.h"

#include <cstdio>
#include <ctime>

// Two levels, so that each version macro expands to its number before # turns it into text; with
// one level the result would be the macro's name.
#define MERVO_STR2(x) #x
#define MERVO_STR(x) MERVO_STR2(x)

// The version as it stands in the program file, found by readProgramVersion in any copy.
extern "C" {
[[gnu::used]] const char mervoEmbeddedVersion[] =
    "@(#)MERVO-VERSION " MERVO_STR(MERVO_VERSION_MAJOR) "." MERVO_STR(
        MERVO_VERSION_MINOR) "." MERVO_STR(MERVO_VERSION_RELEASE) "." MERVO_STR(MERVO_VERSION_BUILD);
}

namespace mervo {

std::string ProgramVersion::shortText() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

std::string ProgramVersion::longText() const {
    return shortText() + "." + std::to_string(build);
}

ProgramVersion programVersion() {
    // Referencing the marker keeps it in the program file.
    static volatile const char* keep = mervoEmbeddedVersion;
    (void)keep;
    return {MERVO_VERSION_MAJOR, MERVO_VERSION_MINOR, MERVO_VERSION_RELEASE, MERVO_VERSION_BUILD};
}

std::optional<ProgramVersion> readProgramVersion(const std::filesystem::path& programFile) {
    auto bytes = text::readFileBytes(programFile);
    if (!bytes)
        return std::nullopt;
    // Built at run time so that the search text itself never stands whole in a program file.
    std::string tag = std::string("@(#)MERVO") + "-VERSION ";
    // Every occurrence of the tag is tried in turn, and the first one followed by four
    // dot-separated numbers wins; a failed one is passed over by searching again from the next
    // byte.
    for (size_t pos = bytes->find(tag); pos != std::string::npos; pos = bytes->find(tag, pos + 1)) {
        unsigned parts[4];
        size_t i = pos + tag.size();
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            if (k > 0) {
                ok = i < bytes->size() && (*bytes)[i] == '.';
                ++i;
            }
            unsigned v = 0;
            size_t start = i;
            while (ok && i < bytes->size() && (*bytes)[i] >= '0' && (*bytes)[i] <= '9' &&
                   i - start < 6)
                v = v * 10 + static_cast<unsigned>((*bytes)[i++] - '0');
            ok = ok && i > start;
            parts[k] = v;
        }
        if (ok)
            return ProgramVersion{parts[0], parts[1], parts[2], parts[3]};
    }
    return std::nullopt;
}

std::string timeStampText() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    // Sixteen bytes hold the ten digits and the terminating NUL.
    char buf[16];
    std::strftime(buf, sizeof buf, "%y%m%d%H%M", &tm);
    return buf;
}

} // namespace mervo
