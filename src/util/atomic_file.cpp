/*
 * Saves a file by writing a temporary sibling and renaming it over the target, with a fault switch
 * for tests. The fault and its byte count live in atomics. writeFileAtomic reads the fault once
 * per call, and it stays set for later saves until setAtomicWriteFault is called again.
 */
#include "util/atomic_file.h"

#include "util/files.h"
#include "util/text.h"

#include <algorithm>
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

namespace {
std::atomic<AtomicWriteFault> g_fault{AtomicWriteFault::None};
std::atomic<size_t> g_faultBytes{0};
} // namespace

void setAtomicWriteFault(AtomicWriteFault fault, size_t bytesBeforeFailure) {
    g_faultBytes = bytesBeforeFailure;
    g_fault = fault;
}

bool writeFileAtomic(const std::filesystem::path& target, std::string_view data,
                     std::string* error) {
    namespace fs = std::filesystem;
    // Numbers the temporary names so that overlapping saves of one target get distinct files, such
    // as "a.ini.tmp0" and "a.ini.tmp1".
    static std::atomic<unsigned> counter{0};
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(counter++);
    const AtomicWriteFault fault = g_fault;
    std::FILE* f = fault == AtomicWriteFault::Create ? nullptr : openFile(tmp, "wb");
    if (fault == AtomicWriteFault::Create)
        errno = ENOSPC;
    if (!f)
        return fail("Cannot create " + text::pathToUtf8(tmp) + ": " + std::strerror(errno));
    int firstErrno = 0; // of the first step that failed, for the message
    // Records only the errno of the first failed step, or the injected code, so the message names
    // the cause rather than a later side effect.
    auto step = [&](bool done, int injected = 0) {
        if (!done && firstErrno == 0)
            firstErrno = injected ? injected : errno;
        return done;
    };
    bool ok;
    if (fault == AtomicWriteFault::Write) {
        if (const size_t part = std::min<size_t>(g_faultBytes, data.size()))
            std::fwrite(data.data(), 1, part, f);
        ok = step(false, ENOSPC);
    } else {
        ok = step(data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size());
    }
    // The step comes before && ok, so flush, sync and close run even after a failed write, and the
    // file handle is always closed.
    ok = step(std::fflush(f) == 0) && ok;
    if (fault == AtomicWriteFault::Flush)
        ok = step(false, EIO);
#ifndef _WIN32
    ok = step(::fsync(::fileno(f)) == 0) && ok;
#endif
    ok = step(std::fclose(f) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        // The half-written temporary file is removed; the target has not been touched yet.
        fs::remove(tmp, ec);
        return fail("Cannot write " + text::pathToUtf8(tmp) + ": " +
                    std::strerror(firstErrno ? firstErrno : EIO));
    }
    std::error_code ec;
    // An injected rename fault also skips the Windows ReplaceFile fallback below.
    if (fault == AtomicWriteFault::Rename)
        ec = std::make_error_code(std::errc::io_error);
    else
        fs::rename(tmp, target, ec);
#ifdef _WIN32
    // Windows refuses a rename over a file that a reader holds open, even one that shares
    // deletion (the Console's, FSUIPC's); ReplaceFile swaps the contents under such a handle.
    std::error_code exists;
    if (ec && fault != AtomicWriteFault::Rename && fs::is_regular_file(target, exists) &&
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
