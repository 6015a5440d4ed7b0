/*
 * Implements the HID controller for Windows. Present HID interfaces are found through SetupAPI,
 * each is opened for overlapped I/O, and arrivals, removals, input reports and change notices are
 * handed on through the postArrival, postData and related calls. Every open device is a
 * WinHidDevice that shares a Handle with the controller's Node, so the file handle and the
 * preparsed data stay alive until both are released. Reports are decoded by the system's HidP
 * parser using that preparsed data. start performs the first scan on the caller's thread; after
 * that, only the reader thread touches nodes_ and failed_, rescanning about once a second.
 */
#include "platform/win/hid_win.h"

#include "log/event_log.h"

#include <windows.h>

// MinGW's hidsdi.h declares its functions without C linkage.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace mervo::hid {
namespace {

// The first call measures the length including the terminator, so the string holds n - 1
// characters. The second call's terminator lands in the string's own closing null. Null, empty or
// unconvertible input gives an empty string.
std::string narrow(const wchar_t* w) {
    if (!w || !*w)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

// Owns the device's file handle and its preparsed data, and frees both when the last shared owner
// lets go.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    ~Handle() {
        if (preparsed)
            HidD_FreePreparsedData(preparsed);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// The system's capabilities in our shape (no bit positions: reports are decoded by the
// system's parser below).
std::shared_ptr<const ReportDescriptor> capabilities(PHIDP_PREPARSED_DATA pp) {
    HIDP_CAPS caps{};
    auto d = std::make_shared<ReportDescriptor>();
    // If the capabilities cannot be read, the descriptor is returned with no collections.
    if (HidP_GetCaps(pp, &caps) != HIDP_STATUS_SUCCESS)
        return d;
    TopCollection tc;
    tc.usagePage = caps.UsagePage;
    tc.usage = caps.Usage;
    tc.inputReportByteLength = caps.InputReportByteLength;
    tc.featureReportByteLength = caps.FeatureReportByteLength;
    tc.outputReportByteLength = caps.OutputReportByteLength;
    ULONG nodes = caps.NumberLinkCollectionNodes;
    // The vector always has at least one element, so data() is a valid pointer even for a count of
    // zero. The call updates nodes to the number of entries it actually wrote.
    std::vector<HIDP_LINK_COLLECTION_NODE> link(nodes ? nodes : 1);
    if (nodes && HidP_GetLinkCollectionNodes(link.data(), &nodes, pp) == HIDP_STATUS_SUCCESS) {
        for (ULONG i = 0; i < nodes; ++i) {
            LinkCollectionNode n;
            n.usagePage = link[i].LinkUsagePage;
            n.usage = link[i].LinkUsage;
            n.parent = link[i].Parent;
            n.numberOfChildren = link[i].NumberOfChildren;
            n.nextSibling = link[i].NextSibling;
            n.firstChild = link[i].FirstChild;
            n.collectionType = uint8_t(link[i].CollectionType);
            tc.nodes.push_back(n);
        }
    }
    // Without link nodes, one node is built from the top-level usage, so every collection has at
    // least one node.
    if (tc.nodes.empty())
        tc.nodes.push_back(LinkCollectionNode{caps.UsagePage, caps.Usage});
    USHORT nb = caps.NumberInputButtonCaps;
    std::vector<HIDP_BUTTON_CAPS> bc(nb ? nb : 1);
    if (nb && HidP_GetButtonCaps(HidP_Input, bc.data(), &nb, pp) == HIDP_STATUS_SUCCESS)
        for (USHORT i = 0; i < nb; ++i) {
            Capability c;
            c.usagePage = bc[i].UsagePage;
            c.reportId = bc[i].ReportID;
            c.isRange = bc[i].IsRange;
            // A single usage fills both ends of the range; for example, usage 0x30 gives a minimum
            // and a maximum of 0x30.
            c.usageMin = bc[i].IsRange ? bc[i].Range.UsageMin : bc[i].NotRange.Usage;
            c.usageMax = bc[i].IsRange ? bc[i].Range.UsageMax : bc[i].NotRange.Usage;
            c.linkCollection = bc[i].LinkCollection;
            // Buttons are one bit each; only value caps carry a real size and range.
            c.bitSize = 1;
            tc.inputButtons.push_back(c);
        }
    USHORT nv = caps.NumberInputValueCaps;
    std::vector<HIDP_VALUE_CAPS> vc(nv ? nv : 1);
    if (nv && HidP_GetValueCaps(HidP_Input, vc.data(), &nv, pp) == HIDP_STATUS_SUCCESS)
        for (USHORT i = 0; i < nv; ++i) {
            Capability c;
            c.usagePage = vc[i].UsagePage;
            c.reportId = vc[i].ReportID;
            c.isRange = vc[i].IsRange;
            c.usageMin = vc[i].IsRange ? vc[i].Range.UsageMin : vc[i].NotRange.Usage;
            c.usageMax = vc[i].IsRange ? vc[i].Range.UsageMax : vc[i].NotRange.Usage;
            c.linkCollection = vc[i].LinkCollection;
            c.bitSize = uint8_t(vc[i].BitSize);
            c.reportCount = vc[i].ReportCount;
            c.hasNull = vc[i].HasNull;
            c.logicalMin = vc[i].LogicalMin;
            c.logicalMax = vc[i].LogicalMax;
            c.physicalMin = vc[i].PhysicalMin;
            c.physicalMax = vc[i].PhysicalMax;
            c.units = vc[i].Units;
            c.unitExponent = vc[i].UnitsExp;
            tc.inputValues.push_back(c);
        }
    d->collections.push_back(std::move(tc));
    return d;
}

// A device whose reports are interpreted by the system parser through the preparsed data in the
// shared Handle.
class WinHidDevice final : public HidDevice {
public:
    WinHidDevice(DeviceInfo info, std::shared_ptr<const ReportDescriptor> d,
                 std::shared_ptr<Handle> handle)
        : HidDevice(std::move(info), std::move(d), 0), handle_(std::move(handle)) {}

    // Returns the usages on `page` that the report marks as set, capped at maxUsages. n goes in as
    // the capacity and comes back as the count. Any non-success status gives an empty list.
    std::vector<uint16_t> buttonUsages(uint16_t page, uint8_t reportId,
                                       std::span<const uint8_t> data,
                                       size_t maxUsages) const override {
        std::vector<uint8_t> report = withId(reportId, data);
        // A limit of 0 still allocates one slot, so data() stays valid while the capacity passed
        // remains 0.
        ULONG n = ULONG(maxUsages);
        std::vector<USAGE> usages(n ? n : 1);
        if (HidP_GetUsages(HidP_Input, page, 0, usages.data(), &n, handle_->preparsed,
                           reinterpret_cast<PCHAR>(report.data()),
                           ULONG(report.size())) != HIDP_STATUS_SUCCESS)
            return {};
        return {usages.begin(), usages.begin() + n};
    }
    // Reads a value already scaled to its physical range by the system parser; a non-success
    // status gives nullopt.
    std::optional<int64_t> scaledValue(uint16_t page, uint16_t usage, uint8_t reportId,
                                       std::span<const uint8_t> data) const override {
        std::vector<uint8_t> report = withId(reportId, data);
        LONG v = 0;
        if (HidP_GetScaledUsageValue(HidP_Input, page, 0, usage, &v, handle_->preparsed,
                                     reinterpret_cast<PCHAR>(report.data()),
                                     ULONG(report.size())) != HIDP_STATUS_SUCCESS)
            return std::nullopt;
        return v;
    }
    // Copies the report because HidD_SetFeature takes a writable buffer. The error text carries
    // the GetLastError code.
    bool writeFeature(std::span<const uint8_t> report, std::string* error) override {
        std::vector<uint8_t> buf(report.begin(), report.end());
        if (HidD_SetFeature(handle_->h, buf.data(), ULONG(buf.size())))
            return true;
        if (error)
            *error = "HidD_SetFeature failed (" + std::to_string(GetLastError()) + ")";
        return false;
    }

private:
    // Rebuilds the full report with the ID in front, zero-padded to the input report length. For
    // example, a length of 9, ID 2 and 5 data bytes give [2, d0..d4, 0, 0, 0]. Longer data is cut
    // to fit, and a length of 0 falls back to data.size() + 1.
    std::vector<uint8_t> withId(uint8_t id, std::span<const uint8_t> data) const {
        std::vector<uint8_t> r(
            size_t(caps().inputReportByteLength ? caps().inputReportByteLength : data.size() + 1),
            0);
        r[0] = id;
        std::copy_n(data.begin(), std::min(data.size(), r.size() - 1), r.begin() + 1);
        return r;
    }
    std::shared_ptr<Handle> handle_;
};

class WindowsHidController final : public HidController {
public:
    // Stopping first joins the reader thread before the nodes and handles it uses are destroyed.
    ~WindowsHidController() override { stop(); }

    // The first scan runs on the calling thread, so devices already present are posted before
    // start returns. A second call while running does nothing.
    void start() override {
        if (running_)
            return;
        scan();
        running_ = true;
        thread_ = std::thread([this] { run(); });
    }
    // The reader thread cancels its outstanding reads before it exits. Only then are the nodes
    // cleared, which closes their events and drops their shares of the handles.
    void stop() override {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        nodes_.clear();
    }

private:
    // Read state for one open device. pending is true while a ReadFile is outstanding, and ov and
    // buf must outlive that read.
    struct Node {
        std::shared_ptr<Handle> handle;
        uint64_t uid = 0;
        OVERLAPPED ov{};
        std::vector<uint8_t> buf;
        bool pending = false;
        ~Node() {
            if (ov.hEvent)
                CloseHandle(ov.hEvent);
        }
    };

    // Opens interfaces that are neither known nor marked failed. Nodes whose path is no longer
    // present are cancelled, reported as unplugged and removed. Failed paths that vanished are
    // forgotten, so a re-plugged device is tried again. postChange is sent once, and only if
    // anything changed.
    void scan() {
        GUID guid;
        HidD_GetHidGuid(&guid);
        HDEVINFO set =
            SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE)
            return;
        std::set<std::string> present;
        SP_DEVICE_INTERFACE_DATA ifd{};
        ifd.cbSize = sizeof ifd;
        bool changed = false;
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &ifd); ++i) {
            DWORD size = 0;
            // This call only asks for the required size. cbSize must be the fixed structure size,
            // not the buffer size.
            SetupDiGetDeviceInterfaceDetailW(set, &ifd, nullptr, 0, &size, nullptr);
            std::vector<uint8_t> buf(size);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buf.data());
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!SetupDiGetDeviceInterfaceDetailW(set, &ifd, detail, size, nullptr, nullptr))
                continue;
            const std::string path = narrow(detail->DevicePath);
            present.insert(path);
            if (nodes_.count(path) || failed_.count(path))
                continue;
            // open is evaluated first, so it runs even after an earlier change.
            changed = open(detail->DevicePath, path) || changed;
        }
        SetupDiDestroyDeviceInfoList(set);
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            if (!present.count(it->first)) {
                cancelRead(*it->second);
                postUnplug(it->second->uid);
                postRemoval(it->second->uid);
                it = nodes_.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        for (auto it = failed_.begin(); it != failed_.end();)
            it = present.count(*it) ? std::next(it) : failed_.erase(it);
        if (changed)
            postChange();
    }

    // A cancelled read still writes its OVERLAPPED and buffer: it is waited for before the
    // node goes.
    static void cancelRead(Node& n) {
        if (!n.pending)
            return;
        // The wait is blocking (TRUE), so the call returns only once the cancelled read has
        // finished writing.
        CancelIoEx(n.handle->h, &n.ov);
        DWORD got = 0;
        GetOverlappedResult(n.handle->h, &n.ov, &got, TRUE);
        n.pending = false;
    }

    // Returns true only when a device was created and posted.
    bool open(const wchar_t* wpath, const std::string& path) {
        auto handle = std::make_shared<Handle>();
        handle->h =
            CreateFileW(wpath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        DeviceInfo info;
        info.path = path;
        if (handle->h == INVALID_HANDLE_VALUE) {
            failed_.insert(path); // keyboards and mice are held by the system
            return false;
        }
        HIDD_ATTRIBUTES attr{};
        attr.Size = sizeof attr;
        if (!HidD_GetAttributes(handle->h, &attr) ||
            !HidD_GetPreparsedData(handle->h, &handle->preparsed)) {
            // Missing attributes or preparsed data also mark the path as failed, and are reported
            // as a creation error.
            failed_.insert(path);
            postCreateError(info, "no HID attributes");
            return false;
        }
        info.vendorId = attr.VendorID;
        info.productId = attr.ProductID;
        wchar_t text[256] = {};
        // sizeof text is the buffer length in bytes (512), which is the size these calls take.
        if (HidD_GetProductString(handle->h, text, sizeof text))
            info.productName = narrow(text);
        text[0] = 0;
        if (HidD_GetManufacturerString(handle->h, text, sizeof text))
            info.vendorName = narrow(text);
        text[0] = 0;
        if (HidD_GetSerialNumberString(handle->h, text, sizeof text))
            info.serialNumber = narrow(text);
        auto caps = capabilities(handle->preparsed);
        auto node = std::make_unique<Node>();
        node->handle = handle;
        // Manual-reset and initially unsignalled; run resets it before each new read.
        node->ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The buffer holds the whole input report including its ID byte, and is never smaller than
        // one byte.
        node->buf.resize(std::max<size_t>(caps->collections[0].inputReportByteLength, 1));
        auto dev = std::make_unique<WinHidDevice>(info, caps, handle);
        // The uid is taken before dev is moved away; all later posts for this device use it.
        node->uid = dev->uid();
        postArrival(std::move(dev));
        nodes_[path] = std::move(node);
        return true;
    }

    // Each pass starts a read on every idle node, waits up to 200 ms on their events, handles one
    // completed read and rescans about once a second.
    void run() {
        DWORD lastScan = GetTickCount();
        while (running_) {
            std::vector<HANDLE> events;
            std::vector<std::string> paths;
            for (auto& [path, n] : nodes_) {
                if (!n->pending) {
                    ResetEvent(n->ov.hEvent);
                    if (ReadFile(n->handle->h, n->buf.data(), DWORD(n->buf.size()), nullptr,
                                 &n->ov) ||
                        GetLastError() == ERROR_IO_PENDING)
                        n->pending = true;
                }
                // Only MAXIMUM_WAIT_OBJECTS events (64) can be waited on. Reads of further nodes
                // stay pending without being watched this pass.
                if (n->pending && events.size() < MAXIMUM_WAIT_OBJECTS) {
                    events.push_back(n->ov.hEvent);
                    paths.push_back(path);
                }
            }
            DWORD r = events.empty()
                          ? WAIT_TIMEOUT
                          : WaitForMultipleObjects(DWORD(events.size()), events.data(), FALSE, 200);
            // Only the lowest signalled index is handled per pass. Other completed reads keep
            // their manual-reset events set, and their pending flag stops a reset, so a later pass
            // picks them up. WAIT_TIMEOUT and WAIT_FAILED fall outside the range.
            if (r < WAIT_OBJECT_0 + events.size()) {
                auto it = nodes_.find(paths[r - WAIT_OBJECT_0]);
                Node& n = *it->second;
                DWORD got = 0;
                n.pending = false;
                if (GetOverlappedResult(n.handle->h, &n.ov, &got, FALSE) && got > 0) {
                    // The first byte is the report ID; for example, 9 bytes read give ID buf[0]
                    // and 8 data bytes.
                    postData(n.uid, n.buf[0], std::span<const uint8_t>(n.buf.data() + 1, got - 1));
                } else if (GetLastError() == ERROR_DEVICE_NOT_CONNECTED) {
                    postUnplug(n.uid);
                    postRemoval(n.uid);
                    nodes_.erase(it);
                    postChange();
                }
            } else if (events.empty()) {
                // With nothing to wait on, the sleep keeps the loop from spinning until the next
                // scan.
                Sleep(200);
            }
            // The subtraction is unsigned, so the difference stays correct when GetTickCount
            // wraps.
            if (GetTickCount() - lastScan > 1000) { // arrivals and removals
                scan();
                lastScan = GetTickCount();
            }
        }
        // Outstanding reads are finished before the loop exits, so no buffer is written after stop
        // clears the nodes.
        for (auto& [path, n] : nodes_)
            cancelRead(*n);
    }

    std::map<std::string, std::unique_ptr<Node>> nodes_;
    std::set<std::string> failed_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace

// Returns a controller that is not yet started; start must be called before any device is
// reported.
std::unique_ptr<HidController> createWindowsHidController() {
    return std::make_unique<WindowsHidController>();
}

} // namespace mervo::hid
