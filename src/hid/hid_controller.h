// The HID device controller as the program uses it: device objects with their identity and
// capabilities, and the events of arrival, removal, change, enumeration and input. Backends
// (hidraw, the stand-in, Windows, test fakes) feed a queue from their own thread; `pump`
// delivers the queued events on the thread that calls it (the GUI thread).
#pragma once

#include "hid/report_decoder.h"
#include "hid/report_descriptor.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mervo::hid {

struct DeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string productName;
    std::string vendorName;
    std::string serialNumber;
    std::string path; // the system's name of the device (hidraw node, Windows device path)
};

// One top-level collection of a HID device, as Windows presents it: a device of its own.
class HidDevice {
public:
    HidDevice(DeviceInfo info, std::shared_ptr<const ReportDescriptor> descriptor, int collection);
    virtual ~HidDevice() = default;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    uint64_t uid() const { return uid_; }
    uint16_t vendorId() const { return info_.vendorId; }
    uint16_t productId() const { return info_.productId; }
    virtual std::string productName() { return info_.productName; }
    virtual std::string vendorName() { return info_.vendorName; }
    virtual std::string serialNumber() { return info_.serialNumber; }
    const std::string& path() const { return info_.path; }
    // A readable name of the object for log lines.
    std::string identifier() const;
    const DeviceInfo& info() const { return info_; }

    const ReportDescriptor& descriptor() const { return *descriptor_; }
    int collectionIndex() const { return collection_; }
    const TopCollection& caps() const { return descriptor_->collections[size_t(collection_)]; }
    size_t linkCollectionCount() const { return caps().nodes.size(); }
    const LinkCollectionNode* linkCollectionNode(size_t index) const;
    // The input capabilities, at most 255 of each kind.
    std::span<const Capability> inputValueCaps() const;
    std::span<const Capability> inputButtonCaps() const;

    // Decoding through the parsed capabilities; a backend whose system parses reports itself
    // (Windows) answers these from there.
    virtual std::vector<uint16_t> buttonUsages(uint16_t usagePage, uint8_t reportId,
                                               std::span<const uint8_t> data,
                                               size_t maxUsages) const {
        return buttonUsagesOn(caps(), usagePage, reportId, data, maxUsages);
    }
    virtual std::optional<int64_t> scaledValue(uint16_t usagePage, uint16_t usage, uint8_t reportId,
                                               std::span<const uint8_t> data) const {
        return scaledUsageValue(caps(), usagePage, usage, reportId, data);
    }

    // Writes a feature report: the report ID byte, then the data.
    virtual bool writeFeature(std::span<const uint8_t> report, std::string* error = nullptr) = 0;

    int tag = 0;             // the device list position the program gave it
    bool checkedOut = false; // open for input reports
    bool unplugged = false;

private:
    DeviceInfo info_;
    std::shared_ptr<const ReportDescriptor> descriptor_;
    int collection_;
    uint64_t uid_;
};

class HidEvents {
public:
    virtual ~HidEvents() = default;
    virtual void hidArrival(HidDevice&) {}
    virtual void hidRemoval(HidDevice&) {}
    virtual void hidDeviceChange() {}
    // Returns whether the enumeration goes on.
    virtual bool hidEnumerate(HidDevice&, int /*index*/) { return true; }
    virtual void hidDeviceData(HidDevice&, uint8_t /*reportId*/, std::span<const uint8_t>) {}
    virtual void hidDeviceDataError(HidDevice&, int /*error*/) {}
    virtual void hidDeviceUnplug(HidDevice&) {}
    // A device object could not be created. Set `retry` to ask for another attempt later.
    virtual void hidDeviceCreateError(const DeviceInfo&, const std::string& /*reason*/,
                                      bool& /*retry*/) {}
};

class HidController {
public:
    virtual ~HidController();

    void setEvents(HidEvents* events) { events_ = events; }
    // Starts watching: the devices present are reported as arrivals, then one device change.
    virtual void start() = 0;
    virtual void stop() {}
    // Runs the enumeration callback for every present device.
    void enumerate();
    bool checkOut(HidDevice& device);
    void checkIn(HidDevice& device);
    // Drops the queued input reports of a device.
    void flushQueue(HidDevice& device);
    // Delivers the queued events; returns how many.
    size_t pump();
    const std::vector<std::unique_ptr<HidDevice>>& devices() const { return devices_; }
    HidDevice* find(uint64_t uid) const;
    // Waits until an event is queued or `ms` passed (for command-line tools and tests).
    bool waitForEvents(int ms);

protected:
    // Backend side, callable from any thread.
    void postArrival(std::unique_ptr<HidDevice> device);
    void postRemoval(uint64_t uid);
    void postUnplug(uint64_t uid);
    void postChange();
    void postData(uint64_t uid, uint8_t reportId, std::span<const uint8_t> data);
    void postDataError(uint64_t uid, int error);
    void postCreateError(DeviceInfo info, std::string reason);
    // Told on the pump's thread when the program is done with a removed device, and whether a
    // failed device object may be retried.
    virtual void deviceReleased(uint64_t /*uid*/) {}
    virtual void createErrorHandled(const DeviceInfo&, bool /*retry*/) {}

private:
    struct Event {
        enum Kind { Arrival, Removal, Unplug, Change, Data, DataError, CreateError };
        Kind kind = Change;
        uint64_t uid = 0;
        std::unique_ptr<HidDevice> device;
        uint8_t reportId = 0;
        int error = 0;
        std::vector<uint8_t> data;
        DeviceInfo info;
        std::string reason;
    };
    void post(Event e);

    HidEvents* events_ = nullptr;
    std::vector<std::unique_ptr<HidDevice>> devices_;
    std::mutex mutex_;
    std::deque<Event> queue_;
    std::condition_variable wake_;
};

// The stand-in's virtual devices live in a hidraw-like tree (sys/ and dev/) in this folder of
// the working folder, unless MERVO_HID_DIR names another.
inline constexpr const char* kStandinHidFolder = "sim-standin-hid";
// Where no hidraw tree can be served (Windows), the stand-in describes its devices instead:
// one description (*.json) per device in this folder of that folder.
inline constexpr const char* kDescribedDevicesFolder = "devices";
std::filesystem::path standinHidRoot();

// The controller the program uses: chosen by the environment (MERVO_HID=standin for the
// stand-in's virtual devices), else the platform's own.
std::unique_ptr<HidController> createHidController();

} // namespace mervo::hid
