/*
 * Saves and checks the list of a backup's files: each relative name with its byte size and CRC-32
 * checksum, kept as text in the backup folder. writeManifest writes one line per entry (size,
 * eight hex digits, escaped name) and closes with an "end" line carrying the entry count.
 * readManifest parses that back and reports any deviation as damage. manifestDifference compares a
 * promised manifest with one built from what was read, and offeredForRestore combines this with
 * the folder-name and installation checks.
 */
#include "maintenance/backup_manifest.h"

#include "maintenance/maintenance.h"
#include "util/atomic_file.h"
#include "util/files.h"
#include "util/text.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace mervo::maintenance {
namespace {

constexpr std::string_view kHeader = "MERVO backup manifest 1";

// Builds the 256-entry lookup table once, on first call. Each entry is the byte value shifted
// right eight times, with the constant folded in whenever the bit shifted out was set.
const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Names may hold any byte but the line end; "%" escapes the three that would break a line.
std::string encodeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else
            out += c;
    }
    return out;
}

// Only %25, %0A and %0D (upper case, as encodeName writes them) are turned back. Any other "%" is
// copied as it is, together with the characters that follow it.
std::string decodeName(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = text.substr(i + 1, 2);
            if (code == "25" || code == "0A" || code == "0D") {
                out += code == "25" ? '%' : code == "0A" ? '\n' : '\r';
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string sizeText(uint64_t n) {
    return std::to_string(n);
}

} // namespace

// The running value is inverted on entry and on exit, so a checksum can be built in pieces.
// Starting from 0, feeding "ab" in one call or "a" then "b" in two calls gives the same result.
uint32_t crc32Update(uint32_t crc, const void* data, size_t size) {
    const auto& t = crcTable();
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool writeManifest(const fs::path& folder, const Manifest& manifest, std::string* error) {
    std::string text(kHeader);
    text += "\n";
    char crc[16];
    // Entries come out in name order. A 5-byte file "a b" with checksum 0x1f becomes the line "5
    // 0000001f a b".
    for (const auto& [name, sum] : manifest) {
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sum.crc));
        text += sizeText(sum.size) + " " + crc + " " + encodeName(name) + "\n";
    }
    text += "end " + std::to_string(manifest.size()) + "\n";
    return writeFileAtomic(folder / kManifestName, text, error);
}

std::optional<Manifest> readManifest(const fs::path& folder, bool* damaged) {
    if (damaged)
        *damaged = false;
    std::error_code ec;
    const fs::path file = folder / kManifestName;
    if (!fs::exists(file, ec))
        return std::nullopt;
    auto bad = [&] {
        if (damaged)
            *damaged = true;
        return Manifest{};
    };
    // A manifest line is short; a large tree has many. The bound keeps a wrong file harmless.
    const auto bytes = readBoundedFile(file, nullptr, 256u * 1024 * 1024);
    if (!bytes)
        return bad();
    std::istringstream in(*bytes);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return bad();
    Manifest m;
    while (std::getline(in, line)) {
        // Anything after the "end" line is ignored. The count must equal the entries kept, so a
        // file cut short or holding duplicate names, which collapse into one map entry, reads as
        // damaged.
        if (line.rfind("end ", 0) == 0) {
            if (line.substr(4) != std::to_string(m.size()))
                return bad();
            return m;
        }
        // Only the first two spaces split the line, so names may contain spaces: "12 0a1b2c3d my
        // file" gives size 12 and name "my file". Fewer spaces, or nothing after the second, is
        // damage.
        const auto a = line.find(' ');
        const auto b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos || b + 1 >= line.size())
            return bad();
        FileSum sum;
        try {
            size_t used = 0;
            sum.size = std::stoull(line.substr(0, a), &used);
            // Requiring stoull to consume exactly the text before the first space rejects sizes
            // such as "12x".
            if (used != a)
                return bad();
            const std::string crc = line.substr(a + 1, b - a - 1);
            if (crc.size() != 8)
                return bad();
            sum.crc = static_cast<uint32_t>(std::stoul(crc, &used, 16));
            if (used != 8)
                return bad();
        } catch (const std::exception&) {
            return bad();
        }
        m[decodeName(line.substr(b + 1))] = sum;
    }
    return bad(); // cut short: no "end" line
}

// Promised entries are checked first, in name order, so a missing or changed file is reported
// before an extra one.
std::string manifestDifference(const Manifest& promised, const Manifest& read) {
    for (const auto& [name, sum] : promised) {
        const auto it = read.find(name);
        if (it == read.end())
            return "missing file " + name;
        if (it->second.size != sum.size)
            return "wrong size of " + name + " (" + sizeText(it->second.size) + " bytes, " +
                   sizeText(sum.size) + " expected)";
        if (it->second.crc != sum.crc)
            return "damaged file " + name + " (checksum differs)";
    }
    for (const auto& [name, sum] : read)
        if (!promised.count(name))
            return "file not in the backup's list " + name;
    return "";
}

bool offeredForRestore(const fs::path& folder) {
    fs::path f = folder;
    if (!f.has_filename())
        f = f.parent_path();
    if (text::iendsWith(text::pathToUtf8(f.filename()), kPartialEnding))
        return false;
    if (!isCompleteInstallation(f))
        return false;
    bool damaged = false;
    // The manifest itself is not needed here. A folder without one leaves damaged false and is
    // offered; only an unreadable or malformed manifest excludes it.
    readManifest(f, &damaged);
    return !damaged;
}

} // namespace mervo::maintenance
