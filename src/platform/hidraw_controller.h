// The Linux HID controller: hidraw devices found through sysfs, opened under /dev, watched for
// hot-plug and read on a thread of their own. Both roots are settable, so that tests and the
// stand-in's virtual devices use a tree of their own; a device node that is a local socket
// (the stand-in's) is connected to instead of opened.
#pragma once

#include "hid/hid_controller.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace mervo::hid {

class HidrawController final : public HidController {
public:
    HidrawController(std::filesystem::path sysfsRoot = "/sys",
                     std::filesystem::path devRoot = "/dev");
    ~HidrawController() override;

    void start() override;
    void stop() override;

    // Finds added and removed nodes now (the thread also does this on its own).
    void rescan();

    // The log line for a node that could not be opened.
    static std::string openErrorText(const std::string& node, int error);

private:
    struct Node;
    void run();
    void scan();
    void openNode(const std::string& name);
    void closeNode(const std::string& name, bool unplugged);
    void readNode(Node& node);
    void createErrorHandled(const DeviceInfo& info, bool retry) override;

    std::filesystem::path sysfsRoot_, devRoot_;
    std::map<std::string, std::unique_ptr<Node>> nodes_; // by hidraw name; thread side
    std::mutex scanMutex_;
    std::set<std::string> failed_; // nodes not to try again while they exist
    std::set<std::string> retry_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    int wakePipe_[2] = {-1, -1};
    int inotify_ = -1;
};

} // namespace mervo::hid
