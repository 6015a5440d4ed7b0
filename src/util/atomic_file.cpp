#include "util/atomic_file.h"

#include "util/files.h"
#include "util/text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mervo {

bool writeFileAtomic(const std::filesystem::path& target, std::string_view data,
                     std::string* error) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> counter{0};
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(counter++);
    std::FILE* f = openFile(tmp, "wb");
    if (!f)
        return fail("Cannot create " + text::pathToUtf8(tmp) + ": " + std::strerror(errno));
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fflush(f) == 0 && ok;
#ifndef _WIN32
    ok = ::fsync(::fileno(f)) == 0 && ok;
#endif
    int savedErrno = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return fail("Cannot write " + text::pathToUtf8(tmp) + ": " + std::strerror(savedErrno));
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
#ifdef _WIN32
    // Windows refuses a rename over a file that a reader holds open, even one that shares
    // deletion (the Console's, FSUIPC's); ReplaceFile swaps the contents under such a handle.
    std::error_code exists;
    if (ec && fs::is_regular_file(target, exists) &&
        ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr))
        return true;
#endif
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return fail("Cannot replace " + text::pathToUtf8(target) + ": " + ec.message());
    }
    return true;
}

} // namespace mervo
