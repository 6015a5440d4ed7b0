#pragma once

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mervo {

// Where finished log lines go.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void addLine(std::string line) = 0;
};

// Threaded file logger: lines are appended in call order by a background thread, so the
// caller never waits for the disk. The file is re-created on start. A writer that cannot
// create its file stops silently and drops what it gets; lines added before start are kept
// and written once it starts.
class LogWriter final : public LineSink {
public:
    LogWriter() = default;
    ~LogWriter() override;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void setFileName(const std::filesystem::path& file);
    void start();
    // Writes everything queued so far and waits until it is on disk (used at shutdown and by
    // tests).
    void flush();
    void stop();
    void addLine(std::string line) override;
    bool running() const;

private:
    void run();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::vector<std::string> queue_;
    std::thread thread_;
    std::FILE* out_ = nullptr;
    bool started_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    bool writerIdle_ = true;
    bool flushWanted_ = false;
    unsigned long long queued_ = 0;
    unsigned long long written_ = 0;
};

} // namespace mervo
