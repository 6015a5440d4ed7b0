/*
 * Wraps file access by path. openFile opens by native name, fileIgnoringCase looks a name up in a
 * folder without regard to case, and readBoundedFile reads a whole file under a size limit and
 * logs when it refuses a large one.
 */
#include "util/files.h"

#include "log/event_log.h"
#include "util/text.h"

#include <string>
#include <system_error>

namespace mervo {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wideMode;
    // Each mode character is widened on its own, which holds for ASCII modes such as "rb".
    for (const char* m = mode; *m; ++m)
        wideMode += static_cast<wchar_t>(*m);
    return ::_wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::filesystem::path fileIgnoringCase(const std::filesystem::path& folder,
                                       const std::filesystem::path& name) {
    namespace fs = std::filesystem;
    const fs::path exact = folder / name;
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    const std::string wanted = text::pathToUtf8(name);
    // An error opening or advancing the listing ends the search, and the exact path is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (text::iequals(text::pathToUtf8(it->path().filename()), wanted))
            return it->path();
    return exact;
}

std::optional<std::string> readBoundedFile(const std::filesystem::path& path, bool* tooLarge,
                                           std::uintmax_t limit) {
    if (tooLarge)
        *tooLarge = false;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::nullopt;
    std::FILE* f = openFile(path, "rb");
    if (!f)
        return std::nullopt;
    // Read by chunks up to one byte past the limit: the size asked beforehand may be stale
    // for a file that grows meanwhile.
    std::string out;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size <= limit)
        out.reserve(static_cast<size_t>(size));
    char buf[65536];
    // A size already known to exceed the limit refuses the file before any read; with the 4 MiB
    // default, a 5,000,000-byte file stops here.
    bool large = !ec && size > limit;
    while (!large) {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n == 0)
            break;
        // A chunk that would take the total past the limit ends the read and discards it, which
        // catches a file that grew after its size was taken.
        if (out.size() + n > limit) {
            large = true;
            break;
        }
        out.append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (large) {
        if (tooLarge)
            *tooLarge = true;
        const std::string sizeText =
            ec ? "more than " + std::to_string(limit) : std::to_string(size);
        _log("File too large, not read: " + text::pathToUtf8(path) + " (" + sizeText +
                 " bytes, at most " + std::to_string(limit) + ")",
             logcat::Error);
        return std::nullopt;
    }
    if (failed)
        return std::nullopt;
    return out;
}

} // namespace mervo
