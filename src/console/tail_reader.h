// Follows FSUIPC's log file from its end while FSUIPC keeps writing it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace mervo {

// A read-only handle that never locks the writer out (nor its rename or delete).
class SharedReadFile {
public:
    SharedReadFile() = default;
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;

    bool open(const std::filesystem::path& path);
    void close();
    bool isOpen() const;
    // Size of the open file now; -1 on failure.
    int64_t size() const;
    // Reads up to n bytes at `offset`; the count read, 0 at the end, -1 on failure.
    int64_t readAt(int64_t offset, char* buffer, int64_t n) const;
    // True when `path` names another file than the open one (re-created or renamed away).
    // False when `path` does not exist right now: a writer between delete and create.
    bool replacedAt(const std::filesystem::path& path) const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The Console's line source: starts a given number of bytes before the end, reads in chunks,
// hands out complete lines trimmed of blanks and control characters (a line longer than
// 64 KiB is cut there and its rest passed over), keeps the unfinished last line, and starts again
// at the beginning when the file is re-created or truncated.
class TailReader {
public:
    static constexpr int64_t kStartBack = 2048;
    static constexpr int64_t kChunk = 8193;

    // False when the file cannot be opened (it does not exist yet).
    bool open(const std::filesystem::path& path, int64_t startBack = kStartBack);
    void close();
    bool isOpen() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

    // Looks for a re-created or truncated file; true when reading restarted at its beginning.
    bool checkRestart();
    // No split line pending and the position at the file's size.
    bool atEnd();
    // The next complete line (possibly empty); false when none is available now.
    bool nextLine(std::string& line);

    int64_t position() const { return pos_; }
    // Number of times reading restarted at the beginning of a new or truncated file.
    int restarts() const { return restarts_; }

private:
    bool readChunk();
    bool findNewline();
    void restartAtBeginning();

    std::filesystem::path path_;
    SharedReadFile file_;
    int64_t pos_ = 0;
    // Bytes read but not yet handed out: complete lines, then the unfinished last line.
    std::string buffer_;
    size_t consumed_ = 0;                // start of the first line not yet handed out
    size_t scanned_ = 0;                 // bytes from consumed_ known to hold no line feed
    size_t newline_ = std::string::npos; // the next line feed, once found
    std::string seen_;      // the last bytes before pos_, to notice a file rewritten under us
    bool skipping_ = false; // passing over the rest of a line that was cut
    int restarts_ = 0;
};

} // namespace mervo
