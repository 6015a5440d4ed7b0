#include "virtual_hid.h"

#include "control.h"
#include "hid_feature.h"
#include "standin.h"

#include "hid/device_identity.h"
#include "hid/hid_controller.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace standin {
namespace fs = std::filesystem;
using namespace mervo::hid;

// Per-device state; it owns the listening socket and the reader sockets, so erasing a Device from
// devices_ disconnects its readers.
struct VirtualHid::Device {
    int node = 0;
    DeviceDescription description;
    std::unique_ptr<ReportDescriptor> descriptor;
    std::unique_ptr<InputReportBuilder> reports;
    int listenFd = -1;
    std::vector<int> clients;
    std::string id; // VVVVPPPP + instance digit among plugged devices of the model
    std::vector<uint8_t> lastFeature;
    std::vector<std::vector<uint8_t>> newFeatures; // since the last featureReportsOf

    ~Device() {
        for (int fd : clients)
            ::close(fd);
        if (listenFd >= 0)
            ::close(listenFd);
    }
};

// Clears the tree, creates the empty hidraw and dev folders, then opens the wake pipe before
// starting the poll thread, which reads wake_. If the pipe fails, both ends stay -1: poll ignores
// a negative fd, and new devices are seen only after the one-second timeout.
VirtualHid::VirtualHid(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    // A tree left behind by an earlier run is stale.
    fs::remove_all(root_ / "sys", ec);
    fs::remove_all(root_ / "dev", ec);
    fs::create_directories(root_ / "sys" / "class" / "hidraw", ec);
    fs::create_directories(root_ / "dev", ec);
    // Non-blocking, so run's draining read loop ends when the pipe is empty instead of blocking.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

// The thread is stopped and joined before any device is unplugged, so it never polls or touches a
// device being destroyed.
VirtualHid::~VirtualHid() {
    running_ = false;
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Node numbers are copied first because unplug erases from devices_, which would invalidate
    // the iteration.
    std::vector<int> nodes;
    for (const auto& [n, d] : devices_)
        nodes.push_back(n);
    for (int n : nodes)
        unplug(n);
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
    std::error_code ec;
    fs::remove_all(root_ / "sys", ec);
    fs::remove_all(root_ / "dev", ec);
    fs::remove(root_, ec);
}

// The descriptor is parsed before the lock is taken. Every failure path writes through error, so
// it must not be null.
int VirtualHid::plug(const DeviceDescription& desc, std::string* error) {
    std::string why;
    auto parsed = parseReportDescriptor(desc.descriptor, &why);
    if (!parsed) {
        *error = "report descriptor refused: " + why;
        return -1;
    }
    std::lock_guard lock(mutex_);
    // Takes the lowest free node number; with nodes 0 and 2 plugged, the new device becomes
    // hidraw1.
    int node = 0;
    while (devices_.count(node))
        ++node;
    auto d = std::make_unique<Device>();
    d->node = node;
    d->description = desc;
    d->descriptor = std::make_unique<ReportDescriptor>(std::move(*parsed));
    d->reports = std::make_unique<InputReportBuilder>(*d->descriptor, 0);
    // The instance digit counts plugged devices of the same model. With two 06A3075C devices
    // present, the third gets id 06A3075C2. The modulo wraps, so an eleventh device repeats digit
    // 0.
    const std::string model = hex4(desc.vendorId) + hex4(desc.productId);
    int instance = 0;
    for (const auto& [n, other] : devices_)
        if (other->id.starts_with(model))
            ++instance;
    d->id = model + std::to_string(instance % 10);

    const std::string name = "hidraw" + std::to_string(node);
    const fs::path sys = root_ / "sys" / "class" / "hidraw" / name / "device";
    const fs::path dev = root_ / "dev" / name;
    std::error_code ec;
    fs::create_directories(sys, ec);
    {
        std::ofstream u(sys / "uevent");
        char line[64];
        std::snprintf(line, sizeof line, "HID_ID=0003:%08X:%08X\n", desc.vendorId, desc.productId);
        u << "DRIVER=hid-generic\n"
          << line << "HID_NAME=" << desc.name << "\n"
          << "HID_UNIQ=" << desc.serial << "\n";
        std::ofstream r(sys / "report_descriptor", std::ios::binary);
        r.write(reinterpret_cast<const char*>(desc.descriptor.data()),
                std::streamsize(desc.descriptor.size()));
        if (!u || !r) {
            *error = "cannot write " + sys.string();
            return -1;
        }
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = dev.string();
    // sun_path must also hold the terminating NUL, hence the >= test.
    if (p.size() >= sizeof addr.sun_path) {
        fs::remove_all(sys.parent_path(), ec);
        *error = "socket path too long: " + p;
        return -1;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    ::unlink(p.c_str());
    // SEQPACKET keeps message boundaries, so each send carries one whole input report and each
    // recv in run returns one whole feature report.
    d->listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (d->listenFd < 0 || ::bind(d->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ||
        ::listen(d->listenFd, 8)) {
        *error = "cannot listen on " + p + ": " + std::strerror(errno);
        fs::remove_all(sys.parent_path(), ec);
        return -1;
    }
    // The device is stored only once its socket is listening. The wake byte makes the poller add
    // the new listener at once rather than after its timeout.
    devices_[node] = std::move(d);
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    return node;
}

// Removes the files first, then erases the Device, whose destructor closes its sockets. The wake
// byte makes run rebuild its poll set without them.
bool VirtualHid::unplug(int node) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(node);
    if (it == devices_.end())
        return false;
    const std::string name = "hidraw" + std::to_string(node);
    std::error_code ec;
    fs::remove(root_ / "dev" / name, ec);
    fs::remove_all(root_ / "sys" / "class" / "hidraw" / name, ec);
    devices_.erase(it); // closes the connections: the reader sees the device go
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    return true;
}

// "hidraw12" or "12" gives node 12 if it exists; at most three digits are taken as a number. Any
// other text is upper-cased and compared with each id in node order, either whole or as an
// eight-character model prefix. A prefix match returns the lowest node of that model.
int VirtualHid::find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    std::string s = id;
    if (s.rfind("hidraw", 0) == 0)
        s = s.substr(6);
    if (!s.empty() && s.size() <= 3 && s.find_first_not_of("0123456789") == std::string::npos) {
        int n = std::atoi(s.c_str());
        return devices_.count(n) ? n : -1;
    }
    std::string upper;
    for (char c : id)
        upper += char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [n, d] : devices_)
        if (d->id == upper || (upper.size() == 8 && d->id.starts_with(upper)))
            return n;
    return -1;
}

// The caller holds mutex_. Sends never block: a reader whose buffer is full misses this report.
// MSG_NOSIGNAL keeps a reader that has gone from raising SIGPIPE.
void VirtualHid::send(Device& d, uint8_t reportId) {
    const std::vector<uint8_t> r = d.reports->report(reportId);
    for (int fd : d.clients)
        ::send(fd, r.data(), r.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool VirtualHid::setButton(int node, int button, bool on, std::string* error) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(node);
    if (it == devices_.end()) {
        *error = "no such device";
        return false;
    }
    Device& d = *it->second;
    // Usage page 9 is the HID Button page; the builder returns the id of the report holding that
    // button, or nothing if the descriptor has no such button.
    auto id = d.reports->setButton(9, uint16_t(button), on);
    if (!id) {
        *error = "device " + d.id + " has no button " + std::to_string(button);
        return false;
    }
    send(d, *id);
    return true;
}

bool VirtualHid::setHat(int node, int hat, int position, std::string* error) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(node);
    if (it == devices_.end()) {
        *error = "no such device";
        return false;
    }
    Device& d = *it->second;
    // Positions run from 0 (centred) to 8; the builder checks that the hat number exists.
    if (position < 0 || position > 8) {
        *error = "hat position must be 0 (centred) to 8";
        return false;
    }
    auto id = d.reports->setHat(hat, position);
    if (!id) {
        *error = "device " + d.id + " has " + std::to_string(d.reports->hatCount()) + " hat(s)";
        return false;
    }
    send(d, *id);
    return true;
}

void VirtualHid::list(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    if (devices_.empty())
        out << "no virtual HID devices\n";
    for (const auto& [n, d] : devices_) {
        unsigned buttons = 0;
        // Buttons are counted in the first collection only.
        for (const auto& c : d->descriptor->collections[0].inputButtons)
            buttons += c.usageCount();
        out << "hidraw" << n << "  " << d->id << "  " << d->description.name << "  buttons "
            << buttons << ", hats " << d->reports->hatCount() << ", "
            << (d->clients.empty() ? "not open" : "open") << "\n";
    }
}

std::vector<std::string> VirtualHid::takeFeatureReports() {
    std::lock_guard lock(mutex_);
    // Hands over the logged lines and leaves the log empty.
    return std::exchange(features_, {});
}

std::vector<std::vector<uint8_t>> VirtualHid::featureReportsOf(int node, bool all) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(node);
    if (it == devices_.end())
        return {};
    Device& d = *it->second;
    // newFeatures is cleared in both modes, so a call without all also starts the next "since".
    // lastFeature is kept until the next write replaces it.
    auto fresh = std::exchange(d.newFeatures, {});
    if (all)
        return fresh;
    if (d.lastFeature.empty())
        return {};
    return {d.lastFeature};
}

// Each pass rebuilds the poll set under the lock, then polls with the lock released so plug,
// unplug and the setters can run. fds[0] is the wake pipe, so who[i - 1] describes fds[i].
void VirtualHid::run() {
    while (running_) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
        std::vector<std::pair<int, int>> who; // node, client index (-1: listener)
        {
            std::lock_guard lock(mutex_);
            for (const auto& [n, d] : devices_) {
                fds.push_back({d->listenFd, POLLIN, 0});
                who.push_back({n, -1});
                for (size_t i = 0; i < d->clients.size(); ++i) {
                    fds.push_back({d->clients[i], POLLIN, 0});
                    who.push_back({n, int(i)});
                }
            }
        }
        // A timeout or poll error starts a fresh pass. The one-second limit also bounds how long a
        // missed wake takes to be noticed.
        if (::poll(fds.data(), fds.size(), 1000) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        std::lock_guard lock(mutex_);
        std::vector<std::pair<int, int>> closed;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // The device may have been unplugged while poll waited.
            auto it = devices_.find(who[i - 1].first);
            if (it == devices_.end())
                continue;
            Device& d = *it->second;
            if (who[i - 1].second < 0) {
                int c = ::accept4(d.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (c >= 0)
                    d.clients.push_back(c);
                continue;
            }
            const int fd = fds[i].fd;
            uint8_t buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                std::string line = "hidraw" + std::to_string(d.node) + " " + d.id + " feature:";
                char hex[4];
                for (ssize_t k = 0; k < n; ++k) {
                    std::snprintf(hex, sizeof hex, " %02X", buf[k]);
                    line += hex;
                }
                std::cout << line << std::endl;
                features_.push_back(line);
                // Both logs keep at most 1000 entries, dropping the oldest.
                if (features_.size() > 1000)
                    features_.erase(features_.begin());
                d.lastFeature.assign(buf, buf + n);
                d.newFeatures.push_back(d.lastFeature);
                if (d.newFeatures.size() > 1000)
                    d.newFeatures.erase(d.newFeatures.begin());
            } else if (n == 0 || (fds[i].revents & (POLLHUP | POLLERR))) {
                closed.push_back({d.node, fd});
            }
        }
        // Sockets are removed by fd value and closed only after every ready descriptor of this
        // pass has been handled.
        for (auto [node, fd] : closed) {
            auto it = devices_.find(node);
            if (it == devices_.end())
                continue;
            auto& c = it->second->clients;
            c.erase(std::remove(c.begin(), c.end(), fd), c.end());
            ::close(fd);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Scenario commands

namespace {

// One VirtualHid per Standin, created on its first hid command.
std::mutex instancesMutex;
std::map<Standin*, std::unique_ptr<VirtualHid>> instances;

VirtualHid& virtualHid(Standin& s) {
    std::lock_guard lock(instancesMutex);
    auto& v = instances[&s];
    if (!v) {
        fs::path root;
        // A non-empty MERVO_HID_DIR overrides the tree's root.
        if (const char* dir = std::getenv("MERVO_HID_DIR"); dir && *dir)
            root = dir;
        else
            root = s.options().folder / mervo::hid::kStandinHidFolder;
        v = std::make_unique<VirtualHid>(root);
    }
    return *v;
}

// Frees the virtual devices of the stand-ins still alive at exit (their sockets and tree).
struct Cleanup {
    // At exit, clearing the map runs each VirtualHid destructor, which joins its thread and
    // removes its tree.
    ~Cleanup() {
        std::lock_guard lock(instancesMutex);
        instances.clear();
    }
} cleanup;

// The 100000 cap keeps the later casts to long and int in range.
bool number(const std::string& s, long& v) {
    unsigned long long u = 0;
    if (!parseNumber(s, u) || u > 100000)
        return false;
    v = long(u);
    return true;
}

// Returns 0 on success, 1 when the action fails and 2 on a usage error.
int hidCommand(Standin& s, const ControlArgs& a, std::ostream& out) {
    const char* usage = "usage: hid plug FILE | hid unplug ID | hid press ID BUTTON | "
                        "hid release ID BUTTON | hid hat ID HAT POSITION | hid feature ID [--all] "
                        "| hid list\n";
    if (a.empty()) {
        out << usage;
        return 2;
    }
    VirtualHid& hid = virtualHid(s);
    const std::string& sub = a[0];
    std::string error;
    if (sub == "list" && a.size() == 1) {
        hid.list(out);
        return 0;
    }
    if (sub == "plug" && a.size() == 2) {
        fs::path file = a[1];
        std::error_code ec;
        if (file.is_relative() && !fs::exists(file, ec))
            file = s.options().folder / file;
        auto d = loadDeviceDescription(file, &error);
        if (!d) {
            out << "hid plug: " << error;
            if (fs::path(a[1]).is_relative())
                out << " (a relative FILE is taken from the stand-in's folder; give a full path)";
            out << "\n";
            return 1;
        }
        const int node = hid.plug(*d, &error);
        if (node < 0) {
            out << "hid plug: " << error << "\n";
            return 1;
        }
        out << "plugged hidraw" << node << " (" << hex4(d->vendorId) << ":" << hex4(d->productId)
            << " " << d->name << ")\n";
        return 0;
    }
    if (a.size() < 2) {
        out << usage;
        return 2;
    }
    const int node = hid.find(a[1]);
    if (node < 0) {
        out << "hid " << sub << ": no virtual device " << a[1] << "\n";
        return 1;
    }
    long button = 0, hat = 0, position = 0;
    if (sub == "unplug" && a.size() == 2) {
        // find has already confirmed the node, so unplug's result needs no check.
        hid.unplug(node);
        return 0;
    }
    if ((sub == "press" || sub == "release") && a.size() == 3) {
        if (!number(a[2], button) || button < 1) {
            out << "hid " << sub << ": BUTTON must be a number from 1\n";
            return 2;
        }
        if (!hid.setButton(node, int(button), sub == "press", &error)) {
            out << "hid " << sub << ": " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (sub == "feature")
        return hidFeatureCommand(hid, node, a, out);
    if (sub == "hat" && a.size() == 4) {
        // Only HAT's lower bound is checked here; setHat checks the position range and whether the
        // hat exists.
        if (!number(a[2], hat) || !number(a[3], position) || hat < 1) {
            out << "hid hat: HAT (from 1) and POSITION (0 centred, 1 north .. 8 north-west) "
                   "must be numbers\n";
            return 2;
        }
        if (!hid.setHat(node, int(hat), int(position), &error)) {
            out << "hid hat: " << error << "\n";
            return 1;
        }
        return 0;
    }
    out << usage;
    return 2;
}

const ControlCommandRegistrar hidRegistrar(
    {"hid", "hid plug|unplug|press|release|hat|feature|list ...",
     "virtual HID devices: plug FILE, unplug ID, press/release ID BUTTON, hat ID HAT POSITION, "
     "feature ID [--all]",
     hidCommand});

} // namespace

} // namespace standin
