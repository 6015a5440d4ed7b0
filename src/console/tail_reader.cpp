/*
 * Reads a log file that another process keeps appending to and hands out its new text line by
 * line. SharedReadFile wraps a read-only platform handle and reads at explicit offsets. On Windows
 * it opens with every share mode, so the writer can still write, rename or delete. It can also
 * tell whether a path now names another file. TailReader holds pos_ (the next file byte to read),
 * buffer_ (bytes read but not yet handed out) and seen_ (a copy of up to 32 bytes before pos_).
 * checkRestart uses these to restart at offset 0 when the file is replaced, shrunk or rewritten.
 * nextLine pulls chunks through readChunk and cuts lines at the line feeds findNewline finds.
 */
#include "console/tail_reader.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mervo {
namespace {

// A longer line is cut here and the rest of it, up to its line feed, is passed over: a binary
// file or a runaway line can neither grow the buffer nor fill the Console with pieces.
constexpr size_t kMaxLine = 64 * 1024;
// The length of seen_: the tail of what was read, compared by checkRestart to notice a rewritten
// file.
constexpr size_t kSeenBytes = 32;

// Every byte up to space (all ASCII controls, including the CR of CRLF endings) and DEL is trimmed
// from both ends of a line; bytes from 0x80 up are kept.
bool isTrimmed(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

} // namespace

// ---- SharedReadFile ----------------------------------------------------------------------

SharedReadFile::~SharedReadFile() {
    close();
}

#ifdef _WIN32

bool SharedReadFile::open(const std::filesystem::path& path) {
    close();
    // The share flags let the writer go on writing, renaming or deleting while this handle is
    // open. OPEN_EXISTING makes a missing file fail instead of being created.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = h;
    return true;
}

void SharedReadFile::close() {
    if (handle_) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
}

bool SharedReadFile::isOpen() const {
    return handle_ != nullptr;
}

int64_t SharedReadFile::size() const {
    LARGE_INTEGER s;
    if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &s))
        return -1;
    return s.QuadPart;
}

int64_t SharedReadFile::readAt(int64_t offset, char* buffer, int64_t n) const {
    if (!handle_)
        return -1;
    OVERLAPPED ov{};
    // The 64-bit offset is split into OVERLAPPED's two 32-bit halves: 0x100000010 gives Offset
    // 0x10 and OffsetHigh 1.
    ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // A failure reported as ERROR_HANDLE_EOF counts as the end (0); any other failure gives -1.
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(n), &got, &ov))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

bool SharedReadFile::replacedAt(const std::filesystem::path& path) const {
    if (!handle_)
        return false;
    // Opened with no access rights, only to read its identity, and with all share flags so that it
    // opens even while the writer holds the file.
    HANDLE other =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    // The same volume serial and file index mean the same file. If either query fails, differs
    // stays false and the file is treated as not replaced.
    bool differs = GetFileInformationByHandle(static_cast<HANDLE>(handle_), &a) &&
                   GetFileInformationByHandle(other, &b) &&
                   (a.dwVolumeSerialNumber != b.dwVolumeSerialNumber ||
                    a.nFileIndexHigh != b.nFileIndexHigh || a.nFileIndexLow != b.nFileIndexLow);
    CloseHandle(other);
    return differs;
}

#else

bool SharedReadFile::open(const std::filesystem::path& path) {
    close();
    // O_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A directory can be opened read-only, so fstat rejects it here and its descriptor is closed.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SharedReadFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool SharedReadFile::isOpen() const {
    return fd_ >= 0;
}

int64_t SharedReadFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t SharedReadFile::readAt(int64_t offset, char* buffer, int64_t n) const {
    if (fd_ < 0)
        return -1;
    ssize_t got;
    // pread reads at the offset without moving the descriptor's position, and is repeated when a
    // signal interrupts it.
    do {
        got = ::pread(fd_, buffer, static_cast<size_t>(n), offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool SharedReadFile::replacedAt(const std::filesystem::path& path) const {
    struct stat mine {
    }, there{};
    if (fd_ < 0 || ::fstat(fd_, &mine) != 0 || ::stat(path.c_str(), &there) != 0)
        return false;
    // Device and inode identify the file, so a new file created or renamed onto the path differs
    // even when its name and size are the same.
    return mine.st_dev != there.st_dev || mine.st_ino != there.st_ino;
}

#endif

// ---- TailReader --------------------------------------------------------------------------

bool TailReader::open(const std::filesystem::path& path, int64_t startBack) {
    close();
    if (!file_.open(path))
        return false;
    path_ = path;
    restarts_ = 0;
    int64_t size = file_.size();
    // For a 10000-byte file and startBack 2048, pos_ is 7952. A file no larger than startBack, or
    // a failed size (-1), starts at 0.
    pos_ = size > startBack ? size - startBack : 0;
    if (pos_ > 0) {
        // seen_ takes the up to 32 bytes before pos_, so checkRestart can notice a rewrite before
        // anything new is read. A short or failed read leaves it shorter or empty.
        seen_.resize(static_cast<size_t>(std::min<int64_t>(pos_, kSeenBytes)));
        int64_t got = file_.readAt(pos_ - static_cast<int64_t>(seen_.size()), seen_.data(),
                                   static_cast<int64_t>(seen_.size()));
        seen_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return true;
}

void TailReader::close() {
    file_.close();
    path_.clear();
    buffer_.clear();
    consumed_ = scanned_ = 0;
    newline_ = std::string::npos;
    skipping_ = false;
    seen_.clear();
    pos_ = 0;
}

// Drops the buffered bytes and the cut-line state, which belong to the old content. The handle
// itself is left as it is.
void TailReader::restartAtBeginning() {
    pos_ = 0;
    buffer_.clear();
    consumed_ = scanned_ = 0;
    newline_ = std::string::npos;
    skipping_ = false;
    seen_.clear();
    ++restarts_;
}

bool TailReader::checkRestart() {
    if (path_.empty())
        return false;
    // A lost handle (the file was replaced and could not be reopened at once) is retried.
    if (!file_.isOpen() || file_.replacedAt(path_)) {
        // If reopening fails, open has already closed the old handle, so isOpen is false and the
        // next call tries again.
        if (!file_.open(path_))
            return false;
        restartAtBeginning();
        return true;
    }
    int64_t size = file_.size();
    // A file smaller than pos_ was truncated. A failed size query (-1) is not taken for
    // truncation.
    if (size >= 0 && size < pos_) {
        restartAtBeginning();
        return true;
    }
    // Truncated and already written past our position again: the bytes before it changed.
    if (!seen_.empty()) {
        std::string now(seen_.size(), '\0');
        int64_t at = pos_ - static_cast<int64_t>(seen_.size());
        int64_t got = file_.readAt(at, now.data(), static_cast<int64_t>(now.size()));
        // Only a full read whose bytes differ counts. A short or failed read leaves reading where
        // it is.
        if (got == static_cast<int64_t>(now.size()) && now != seen_) {
            restartAtBeginning();
            return true;
        }
    }
    return false;
}

bool TailReader::readChunk() {
    if (!file_.isOpen())
        return false;
    // Handed-out bytes are erased from the front and scanned_ is shifted by as much. This runs
    // only while newline_ is unset, so no found line feed needs moving.
    if (consumed_ > 0) {
        buffer_.erase(0, consumed_);
        scanned_ -= consumed_;
        consumed_ = 0;
    }
    size_t old = buffer_.size();
    // The buffer grows by kChunk bytes and is read into directly. At the end of the file or on
    // failure it shrinks back, leaving pos_ and seen_ unchanged.
    buffer_.resize(old + static_cast<size_t>(kChunk));
    int64_t got = file_.readAt(pos_, buffer_.data() + old, kChunk);
    if (got <= 0) {
        buffer_.resize(old);
        return false;
    }
    buffer_.resize(old + static_cast<size_t>(got));
    pos_ += got;
    // Remember the last bytes read, to notice later when they are no longer there.
    size_t keep = std::min(kSeenBytes, buffer_.size());
    // A read of 32 bytes or more replaces seen_ with the buffer's last 32 bytes; a smaller read is
    // appended and the front trimmed. Example: a 32-byte seen_ and a 5-byte read give 37 bytes,
    // and the first 5 are dropped.
    if (static_cast<size_t>(got) >= kSeenBytes || seen_.empty()) {
        seen_.assign(buffer_, buffer_.size() - keep, keep);
    } else {
        seen_.append(buffer_, old, static_cast<size_t>(got));
        if (seen_.size() > kSeenBytes)
            seen_.erase(0, seen_.size() - kSeenBytes);
    }
    return true;
}

bool TailReader::findNewline() {
    // A found line feed stays until nextLine consumes it. scanned_ makes later calls search only
    // bytes added since the last search.
    if (newline_ != std::string::npos)
        return true;
    if (scanned_ >= buffer_.size())
        return false;
    const char* base = buffer_.data();
    const void* nl = std::memchr(base + scanned_, '\n', buffer_.size() - scanned_);
    if (!nl) {
        // With no line feed, the whole buffer is marked scanned, so only bytes from the next
        // readChunk are searched next time.
        scanned_ = buffer_.size();
        return false;
    }
    newline_ = static_cast<size_t>(static_cast<const char*>(nl) - base);
    return true;
}

bool TailReader::atEnd() {
    // A failed size query (-1) makes pos_ >= size true, so it counts as the end.
    if (findNewline())
        return false;
    return pos_ >= file_.size();
}

bool TailReader::nextLine(std::string& line) {
    for (;;) {
        // The rest of a cut line is passed over up to and including its line feed, discarding each
        // chunk read meanwhile; then the next line is read normally.
        if (skipping_) {
            if (findNewline()) {
                consumed_ = scanned_ = newline_ + 1;
                newline_ = std::string::npos;
                skipping_ = false;
            } else {
                consumed_ = scanned_ = buffer_.size();
                if (!readChunk())
                    return false;
            }
            continue;
        }
        const bool nl = findNewline();
        size_t end;
        if (nl) {
            end = newline_;
        } else if (buffer_.size() - consumed_ >= kMaxLine) {
            end = consumed_ + kMaxLine;
        } else {
            // No new bytes: the unfinished line stays in buffer_ and is handed out once its line
            // feed arrives.
            if (!readChunk())
                return false;
            continue;
        }
        const char* base = buffer_.data();
        size_t b = consumed_, e = end;
        // Trimming happens on the buffer in place. A line of only blanks is returned empty, and
        // the call still returns true.
        while (b < e && isTrimmed(static_cast<unsigned char>(base[b])))
            ++b;
        while (e > b && isTrimmed(static_cast<unsigned char>(base[e - 1])))
            --e;
        line.assign(base + b, e - b);
        // consumed_ moves past the line feed, or for a cut line to the cut point, where skipping_
        // takes over.
        consumed_ = scanned_ = nl ? end + 1 : end;
        newline_ = std::string::npos;
        skipping_ = !nl;
        return true;
    }
}

} // namespace mervo
