// Feature reports to the panels, written on a worker thread in the order they were posted,
// each followed by its pause, so that the panels' pauses never hold the GUI thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace mervo::hid {
class HidDevice;
}

namespace mervo::saitek {

class PanelWriter {
public:
    PanelWriter() = default;
    // Writes what is still queued, then ends the worker.
    ~PanelWriter();
    PanelWriter(const PanelWriter&) = delete;
    PanelWriter& operator=(const PanelWriter&) = delete;

    void post(hid::HidDevice* device, std::vector<uint8_t> report, int pauseMs);
    // The device object is about to go: its queued reports are dropped, and a write to it
    // under way has ended when this returns.
    void forget(const hid::HidDevice* device);
    // Waits until every posted report is written and its pause is over.
    void drain();
    // Reports written and writes that failed, since the start.
    uint64_t written() const;
    uint64_t failed() const;

private:
    struct Job {
        hid::HidDevice* device;
        std::vector<uint8_t> report;
        int pauseMs;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::mutex writeMutex_; // held while a device object is in use
    uint64_t written_ = 0, failed_ = 0;
    std::thread thread_;
};

} // namespace mervo::saitek
