/*
 * Serializes feature-report writes on one worker thread, which the first post starts. mutex_
 * guards the queue, the counters and the flags. The worker writes each job outside that lock and
 * then sleeps the job's pause, so posting never waits on a device. writeMutex_ is held only around
 * the device call, which lets forget wait out a write in progress.
 */
#include "saitek/panel_writer.h"

#include "hid/hid_controller.h"

#include <chrono>

namespace mervo::saitek {

PanelWriter::~PanelWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PanelWriter::post(hid::HidDevice* device, std::vector<uint8_t> report, int pauseMs) {
    if (!device)
        return;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        queue_.push_back({device, std::move(report), pauseMs});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void PanelWriter::forget(const hid::HidDevice* device) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queue_, [&](const Job& j) { return j.device == device; });
    }
    // The worker holds this while it writes; once we have it, no write is under way.
    std::lock_guard wait(writeMutex_);
}

void PanelWriter::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

uint64_t PanelWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

uint64_t PanelWriter::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void PanelWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Taken before mutex_ is released, so forget cannot slip between the dequeue and the
        // write: a job is either still queued or its write already holds this lock.
        std::unique_lock write(writeMutex_);
        lock.unlock();
        bool ok = false;
        try {
            ok = job.device->writeFeature(job.report);
        } catch (...) {
            // A panel that refuses a report changes nothing: the next one is written as usual.
        }
        write.unlock();
        // busy_ stays set through the pause, so drain waits for the pause too.
        if (job.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(job.pauseMs));
        lock.lock();
        // An exception leaves ok false, so it counts as a failure.
        ++(ok ? written_ : failed_);
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}

} // namespace mervo::saitek
