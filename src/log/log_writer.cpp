/*
 * Appends log lines to one file from a background thread that start launches. addLine only queues
 * under the mutex. run wakes every 20 ms, or sooner on stop, flush or a long queue, swaps out the
 * queue and writes the batch with the lock released. The counters queued_ and written_ let flush
 * wait for exactly the lines queued before it. stop sets stopping_; the thread writes what is
 * left, closes the file, and is joined.
 */
#include "log/log_writer.h"

#include "util/files.h"

namespace mervo {

namespace {
constexpr auto kWriteInterval = std::chrono::milliseconds(20);
constexpr size_t kWakeQueueLength = 4096;
} // namespace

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
    out_ = openFile(file_, "wb");
    if (out_) {
        std::fclose(out_);
        out_ = openFile(file_, "ab");
    }
    if (!out_) {
        // failed_ makes every later addLine return at once, so nothing piles up.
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
        // Lines added before start are also queued here, and the thread writes them in its first
        // batch.
        queue_.push_back(std::move(line));
        ++queued_;
        // The writer looks every few milliseconds by itself; waking it per line would cost a
        // system call per log call. Only a long queue calls it at once.
        wake = started_ && writerIdle_ && queue_.size() >= kWakeQueueLength;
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
        wake_.wait_for(lock, kWriteInterval, [this] {
            return stopping_ || flushWanted_ || queue_.size() >= kWakeQueueLength;
        });
        flushWanted_ = false;
        writerIdle_ = false;
        if (queue_.empty()) {
            if (stopping_)
                break;
            // Notifying on an idle wake releases a flush that asked when there was nothing left to
            // write.
            drained_.notify_all();
            continue;
        }
        // The swap hands the writer the whole queue and leaves the cleared batch vector behind as
        // the new queue.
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
    // Example: with queued_ = 10 and written_ = 7, flush waits until the batch with the last 3
    // lines is written. out_ == nullptr also releases it if the thread has finished.
    auto target = queued_;
    flushWanted_ = true;
    wake_.notify_one();
    drained_.wait(lock, [&] { return written_ >= target || out_ == nullptr; });
}

void LogWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        // A second call returns at once; the destructor relies on this when stop was already
        // called.
        if (stopping_)
            return;
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

} // namespace mervo
