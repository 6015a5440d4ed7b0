#include "log/log_writer.h"

namespace mervo {

LogWriter::~LogWriter() {
    stop();
}

void LogWriter::setFileName(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    file_ = file;
}

void LogWriter::start() {
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    // Re-created empty, then appended to: a second copy that hands over may add its line too.
    out_ = std::fopen(file_.string().c_str(), "wb");
    if (out_) {
        std::fclose(out_);
        out_ = std::fopen(file_.string().c_str(), "ab");
    }
    if (!out_) {
        failed_ = true;
        queue_.clear();
        return;
    }
    thread_ = std::thread([this] { run(); });
}

bool LogWriter::running() const {
    std::lock_guard lock(mutex_);
    return started_ && !failed_ && !stopping_;
}

void LogWriter::addLine(std::string line) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        if (failed_ || stopping_)
            return;
        queue_.push_back(std::move(line));
        ++queued_;
        wake = started_ && writerIdle_;
    }
    if (wake)
        wake_.notify_one();
}

void LogWriter::run() {
    std::vector<std::string> batch;
    std::string buffer;
    std::unique_lock lock(mutex_);
    for (;;) {
        writerIdle_ = true;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        writerIdle_ = false;
        if (queue_.empty() && stopping_)
            break;
        batch.swap(queue_);
        lock.unlock();
        buffer.clear();
        for (const auto& l : batch) {
            buffer += l;
            buffer += "\r\n";
        }
        std::fwrite(buffer.data(), 1, buffer.size(), out_);
        std::fflush(out_);
        auto n = batch.size();
        batch.clear();
        lock.lock();
        written_ += n;
        drained_.notify_all();
    }
    std::fclose(out_);
    out_ = nullptr;
    drained_.notify_all();
}

void LogWriter::flush() {
    std::unique_lock lock(mutex_);
    if (!started_ || failed_ || !thread_.joinable())
        return;
    auto target = queued_;
    wake_.notify_one();
    drained_.wait(lock, [&] { return written_ >= target || out_ == nullptr; });
}

void LogWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

} // namespace mervo
