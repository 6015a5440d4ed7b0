/*
 * Finds hidraw devices through a sysfs root and opens their nodes under a device root, turning
 * each node into one device object per top-level collection of its report descriptor. scan
 * compares the sysfs listing with open and failed nodes, posting removals, arrivals and one
 * change. The thread started by start polls a wake pipe, an inotify watch on the device root and
 * every open node, forwards input reports, closes nodes that hang up, and rescans every two
 * seconds, or sooner after a hidraw node appears. scanMutex_ guards nodes_, failed_ and retry_
 * between that thread and callers of scan, rescan, createErrorHandled and stop.
 */
#include "platform/hidraw_controller.h"

#include "hid/device_identity.h"
#include "log/event_log.h"
#include "util/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace mervo::hid {
namespace fs = std::filesystem;

namespace {

// An open node shared by the reading thread and the device objects: closed when the last one
// lets go, so a feature write never reaches a reused descriptor.
struct Fd {
    int fd = -1;
    // True when the node is a Unix socket rather than a device file; feature writes then go out as
    // a packet instead of an ioctl.
    bool socket = false;
    explicit Fd(int f, bool s) : fd(f), socket(s) {}
    // The descriptor is closed only here, when the last shared owner lets go.
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

class HidrawDevice final : public HidDevice {
public:
    HidrawDevice(DeviceInfo info, std::shared_ptr<const ReportDescriptor> d, int collection,
                 std::shared_ptr<Fd> fd)
        : HidDevice(std::move(info), std::move(d), collection), fd_(std::move(fd)) {}

    bool writeFeature(std::span<const uint8_t> report, std::string* error) override {
        // An empty report is refused before anything is sent.
        if (report.empty()) {
            if (error)
                *error = "empty report";
            return false;
        }
        // Copied because the ioctl takes a writable buffer.
        std::vector<uint8_t> buf(report.begin(), report.end());
        // MSG_NOSIGNAL makes a closed peer fail with EPIPE rather than raising SIGPIPE.
        long rc = fd_->socket ? ::send(fd_->fd, buf.data(), buf.size(), MSG_NOSIGNAL)
                              : ::ioctl(fd_->fd, HIDIOCSFEATURE(buf.size()), buf.data());
        if (rc < 0) {
            if (error)
                *error = std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<Fd> fd_;
};

std::optional<std::string> readSmallFile(const fs::path& p) {
    auto bytes = text::readFileBytes(p);
    // Files over 64 KiB are treated as unreadable.
    if (!bytes || bytes->size() > 65536)
        return std::nullopt;
    return bytes;
}

// Example: "Pad X \nrest" gives "Pad X".
std::string firstLine(std::string s) {
    size_t nl = s.find('\n');
    if (nl != std::string::npos)
        s.resize(nl);
    return text::trim(s);
}

int openNodeFile(const fs::path& path, bool& socket) {
    socket = false;
    const std::string p = path.string();
    // Read-write first; on permission denied read-only, so input still works while feature writes
    // fail.
    int fd = ::open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Opening a Unix socket fails with ENXIO; every other outcome is returned as it is.
    if (fd >= 0 || errno != ENXIO)
        return fd;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        errno = ENXIO;
        return -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating null.
    if (p.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    // SOCK_SEQPACKET keeps each report a separate message, as reads from a device file are.
    fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved so close cannot overwrite the connect error.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    socket = true;
    return fd;
}

} // namespace

struct HidrawController::Node {
    std::string name;
    std::shared_ptr<Fd> fd;
    std::shared_ptr<const ReportDescriptor> descriptor;
    std::vector<uint64_t> uids; // one device object per top-level collection
};

HidrawController::HidrawController(fs::path sysfsRoot, fs::path devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

HidrawController::~HidrawController() {
    stop();
}

std::string HidrawController::openErrorText(const std::string& node, int error) {
    // Permission errors get instructions; any other error gets the system's message.
    if (error == EACCES || error == EPERM)
        return "HID device " + node +
               " cannot be opened: permission denied. Install the udev rule "
               "70-mervo-hid.rules (see README, \"HID devices on Linux\"), then unplug and "
               "replug the device.";
    return "HID device " + node + " cannot be opened: " + std::strerror(error);
}

void HidrawController::start() {
    // A second start does nothing.
    if (running_)
        return;
    // The first scan runs on the caller's thread before the reading thread exists.
    scan();
    // Without a wake pipe, stop waits for the poll timeout, at most one second; poll ignores the
    // -1 slot.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the watch cannot be set up, new nodes are found only by the periodic rescan.
    if (inotify_ >= 0)
        ::inotify_add_watch(inotify_, devRoot_.string().c_str(),
                            IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM);
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void HidrawController::stop() {
    if (!running_)
        return;
    // Cleared before waking the thread so its loop sees it after poll returns.
    running_ = false;
    if (wakePipe_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, so the thread never polls a closed descriptor.
    for (int* fd : {&wakePipe_[0], &wakePipe_[1], &inotify_})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    std::lock_guard lock(scanMutex_);
    // Nodes are dropped without posting removals.
    nodes_.clear();
}

void HidrawController::rescan() {
    scan();
}

void HidrawController::createErrorHandled(const DeviceInfo& info, bool retry) {
    std::lock_guard lock(scanMutex_);
    // A retried name is removed from failed_ at the next scan, so the node is opened again.
    if (retry)
        retry_.insert(fs::path(info.path).filename().string());
}

void HidrawController::scan() {
    std::lock_guard lock(scanMutex_);
    std::set<std::string> present;
    std::error_code ec;
    const fs::path classDir = sysfsRoot_ / "class" / "hidraw";
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only entries whose names begin with hidraw are devices.
        if (name.rfind("hidraw", 0) != 0)
            continue;
        if (!fs::exists(devRoot_ / name, ec))
            continue; // the node is not there (yet)
        present.insert(name);
    }
    bool changed = false;
    // Nodes whose sysfs entry or device file is gone post an unplug and a removal for each of
    // their devices.
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (!present.count(it->first)) {
            for (uint64_t uid : it->second->uids) {
                postUnplug(uid);
                postRemoval(uid);
            }
            it = nodes_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (auto it = failed_.begin(); it != failed_.end();)
        it = present.count(*it) && !retry_.count(*it) ? std::next(it) : failed_.erase(it);
    retry_.clear();
    for (const auto& name : present) {
        if (nodes_.count(name) || failed_.count(name))
            continue;
        // openNode adds nothing on failure, so growth of nodes_ shows that a node opened.
        const size_t before = nodes_.size();
        openNode(name);
        changed = changed || nodes_.size() != before;
    }
    if (changed)
        postChange();
}

void HidrawController::openNode(const std::string& name) {
    const fs::path sysDev = sysfsRoot_ / "class" / "hidraw" / name / "device";
    const fs::path devPath = devRoot_ / name;
    DeviceInfo info;
    info.path = devPath.string();
    auto uevent = readSmallFile(sysDev / "uevent");
    auto rawDescriptor = readSmallFile(sysDev / "report_descriptor");
    if (!uevent || !rawDescriptor) {
        // A node without these files is marked failed and skipped by later scans until it is
        // retried or its entry goes away.
        failed_.insert(name);
        postCreateError(info, "no uevent or report descriptor in sysfs");
        return;
    }
    for (const auto& line : text::splitLines(*uevent)) {
        if (line.rfind("HID_ID=", 0) == 0) {
            unsigned bus = 0, vid = 0, pid = 0;
            // HID_ID holds bus, vendor and product in hex: "0003:00001234:00005678" gives vendor
            // 0x1234 and product 0x5678, cut to 16 bits.
            if (std::sscanf(line.c_str() + 7, "%x:%x:%x", &bus, &vid, &pid) == 3) {
                info.vendorId = uint16_t(vid);
                info.productId = uint16_t(pid);
            }
        } else if (line.rfind("HID_NAME=", 0) == 0) {
            info.productName = text::decode8bit(line.substr(9));
        } else if (line.rfind("HID_UNIQ=", 0) == 0) {
            info.serialNumber = text::decode8bit(line.substr(9));
        }
    }
    // A USB device names its maker and product apart; HID_NAME joins the two.
    const fs::path usb = sysDev / ".." / "..";
    // When these files exist they replace the names taken from uevent.
    if (auto product = readSmallFile(usb / "product"))
        info.productName = text::decode8bit(firstLine(*product));
    if (auto maker = readSmallFile(usb / "manufacturer"))
        info.vendorName = text::decode8bit(firstLine(*maker));
    // The USB serial is used only when HID_UNIQ gave none.
    if (info.serialNumber.empty())
        if (auto serial = readSmallFile(usb / "serial"))
            info.serialNumber = text::decode8bit(firstLine(*serial));

    std::string error;
    const std::vector<uint8_t> bytes(rawDescriptor->begin(), rawDescriptor->end());
    auto parsed = parseReportDescriptor(bytes, &error);
    if (!parsed) {
        _log("HID device " + info.path + " [" + hex4(info.vendorId) + hex4(info.productId) +
                 "] has an unusable report descriptor: " + error,
             99, 1);
        failed_.insert(name);
        postCreateError(info, error);
        return;
    }
    bool socket = false;
    // The node is opened only after its descriptor parses, so an unusable device never holds an
    // open descriptor.
    const int fd = openNodeFile(devPath, socket);
    if (fd < 0) {
        const int e = errno;
        _log(openErrorText(info.path, e), 99, 1);
        failed_.insert(name);
        postCreateError(info, std::strerror(e));
        return;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    // The node and all its devices share one Fd, so feature writes stay valid until the last of
    // them is released.
    node->fd = std::make_shared<Fd>(fd, socket);
    node->descriptor = std::make_shared<const ReportDescriptor>(std::move(*parsed));
    for (size_t c = 0; c < node->descriptor->collections.size(); ++c) {
        auto dev = std::make_unique<HidrawDevice>(info, node->descriptor, int(c), node->fd);
        node->uids.push_back(dev->uid());
        postArrival(std::move(dev));
    }
    nodes_[name] = std::move(node);
}

void HidrawController::closeNode(const std::string& nodeName, bool unplugged) {
    // Copied because nodeName may be the node's own name, which the erase below destroys.
    const std::string name = nodeName; // the node, and its name, go away here
    auto it = nodes_.find(name);
    if (it == nodes_.end())
        return;
    for (uint64_t uid : it->second->uids) {
        if (unplugged)
            postUnplug(uid);
        postRemoval(uid);
    }
    nodes_.erase(it);
    // Marked failed so scans do not reopen it while its sysfs entry remains; an inotify event for
    // the name clears this.
    failed_.insert(name); // until its sysfs entry goes away
    postChange();
}

void HidrawController::readNode(Node& node) {
    uint8_t buf[4096];
    // At most 64 reports per wake-up, so one busy node cannot hold up the others.
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::read(node.fd->fd, buf, sizeof buf);
        if (n < 0) {
            // EAGAIN means the node is drained for now.
            if (errno == EAGAIN || errno == EINTR)
                return;
            // These errors mean the device or the socket's peer is gone.
            if (errno == ENODEV || errno == EIO || errno == ECONNRESET || errno == EPIPE) {
                closeNode(node.name, true);
                return;
            }
            // Any other error is reported to each of the node's devices and the node stays open.
            for (uint64_t uid : node.uids)
                postDataError(uid, errno);
            return;
        }
        if (n == 0) { // the other end of a socket went away
            closeNode(node.name, true);
            return;
        }
        uint8_t id = 0;
        std::span<const uint8_t> data(buf, size_t(n));
        // With report IDs the first byte is the ID and is cut off; without them the ID is 0.
        if (node.descriptor->usesReportIds) {
            id = buf[0];
            data = data.subspan(1);
        }
        int c = node.descriptor->collectionOfInputReport(id);
        // An ID matching no known collection goes to the first device.
        if (c < 0 || size_t(c) >= node.uids.size())
            c = 0;
        postData(node.uids[size_t(c)], id, data);
    }
}

void HidrawController::run() {
    using Clock = std::chrono::steady_clock;
    // start has just scanned, so the first periodic scan comes two seconds later.
    auto nextScan = Clock::now() + std::chrono::seconds(2);
    while (running_) {
        std::vector<pollfd> fds;
        std::vector<std::string> names;
        // Slots 0 and 1 are fixed; node slots follow from index 2, with names kept in parallel so
        // results can be matched after the lock is released.
        fds.push_back({wakePipe_[0], POLLIN, 0});
        fds.push_back({inotify_, POLLIN, 0});
        {
            std::lock_guard lock(scanMutex_);
            for (const auto& [name, node] : nodes_) {
                fds.push_back({node->fd->fd, POLLIN, 0});
                names.push_back(name);
            }
        }
        // Waits until the next scan is due, at most one second so running_ is checked regularly;
        // an overdue scan gives 0.
        const int timeout = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(nextScan - Clock::now()).count());
        const int rc = ::poll(fds.data(), fds.size(), std::max(0, std::min(timeout, 1000)));
        if (!running_)
            break;
        // A persistent poll error sleeps briefly instead of spinning.
        if (rc < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (rc > 0 && (fds[1].revents & POLLIN)) {
            alignas(inotify_event) char buf[4096];
            bool ours = false;
            std::lock_guard lock(scanMutex_);
            // Drains every pending event; the non-blocking read ends the loop once none are left.
            for (ssize_t n; (n = ::read(inotify_, buf, sizeof buf)) > 0;) {
                for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
                    const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                    const std::string name = ev->len ? std::string(ev->name) : std::string();
                    if (name.rfind("hidraw", 0) == 0) {
                        ours = true;
                        failed_.erase(name); // new access rights deserve another try
                    }
                    // Each event is a fixed header followed by len bytes of name.
                    off += ssize_t(sizeof(inotify_event)) + ev->len;
                }
            }
            // udev sets the node's access rights a moment after it appears.
            if (ours)
                nextScan = std::min(nextScan, Clock::now() + std::chrono::milliseconds(250));
        }
        if (rc > 0) {
            std::lock_guard lock(scanMutex_);
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                // A node may have closed since the list was built, so it is looked up again by
                // name.
                auto it = nodes_.find(names[i - 2]);
                if (it == nodes_.end())
                    continue;
                // Readable data comes first; readNode itself closes a node whose read shows it is
                // gone.
                if (fds[i].revents & POLLIN)
                    readNode(*it->second);
                else if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL))
                    closeNode(names[i - 2], true);
            }
        }
        if (Clock::now() >= nextScan) {
            scan();
            // The two-second period restarts after each scan, however it was triggered.
            nextScan = Clock::now() + std::chrono::seconds(2);
        }
    }
}

} // namespace mervo::hid
