// Virtual HID devices: each is described by a real report descriptor and appears in a
// hidraw-like tree (sys/class/hidraw/hidrawN/device/{uevent,report_descriptor} and a local
// socket dev/hidrawN) that MERVO opens with MERVO_HID=standin. Input reports go out on the
// socket; feature reports that MERVO writes come back on it and are logged.
#pragma once

#include "hid/device_description.h"
#include "hid/report_builder.h"
#include "hid/report_descriptor.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace standin {

class VirtualHid {
public:
    explicit VirtualHid(std::filesystem::path root);
    ~VirtualHid();

    const std::filesystem::path& root() const { return root_; }

    // Returns the node number, or -1 with the reason in `error`.
    int plug(const mervo::hid::DeviceDescription& d, std::string* error);
    bool unplug(int node);
    // A device named by node number ("0", "hidraw0") or by VID+PID and instance digit
    // ("06A3075C0"); -1 when none.
    int find(const std::string& id) const;
    bool setButton(int node, int button, bool on, std::string* error);
    bool setHat(int node, int hat, int position, std::string* error);
    void list(std::ostream& out) const;
    // Feature reports received, as "hidrawN: hex bytes" lines (for tests and the log).
    std::vector<std::string> takeFeatureReports();
    // The feature reports written to one device: the last one, or with `all` every one since
    // the previous call. Each call starts the next "since".
    std::vector<std::vector<uint8_t>> featureReportsOf(int node, bool all);

private:
    struct Device;
    void run();
    void send(Device& d, uint8_t reportId);

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<int, std::unique_ptr<Device>> devices_;
    std::vector<std::string> features_;
    std::thread thread_;
    std::atomic<bool> running_{true};
    int wake_[2] = {-1, -1};
};

} // namespace standin
