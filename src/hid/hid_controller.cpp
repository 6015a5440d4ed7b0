/*
 * Turns device arrivals, removals, unplugs, changes, data and errors posted from any thread into
 * callbacks on the thread that calls pump. Each post method queues an event under mutex_ and wakes
 * waitForEvents. pump pops one event at a time and dispatches it to events_. An arrival moves
 * ownership of its device into devices_, and a removal marks the device unplugged, notifies, then
 * frees it. Data reaches a handler only while its device is checked out and plugged in, and
 * checkIn drops data still queued.
 */
#include "hid/hid_controller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace mervo::hid {
namespace {
// The atomic increment lets constructors on any thread draw distinct uids, starting at 1.
std::atomic<uint64_t> nextUid{1};
} // namespace

HidDevice::HidDevice(DeviceInfo info, std::shared_ptr<const ReportDescriptor> descriptor,
                     int collection)
    : info_(std::move(info)), descriptor_(std::move(descriptor)), collection_(collection),
      uid_(nextUid++) {}

// Uses the path, or vendor and product as four hex digits each when the path is empty (0x45E,
// 0x28E gives "045E:028E"). When the descriptor has several collections, "#" and this collection's
// number are appended, so each collection gets its own identifier.
std::string HidDevice::identifier() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04X:%04X", info_.vendorId, info_.productId);
    std::string id = info_.path.empty() ? std::string(buf) : info_.path;
    if (descriptor_->collections.size() > 1)
        id += "#" + std::to_string(collection_);
    return id;
}

const LinkCollectionNode* HidDevice::linkCollectionNode(size_t index) const {
    const auto& nodes = caps().nodes;
    return index < nodes.size() ? &nodes[index] : nullptr;
}

// Capped at 255 entries: a descriptor with 300 value capabilities shows only the first 255.
std::span<const Capability> HidDevice::inputValueCaps() const {
    const auto& v = caps().inputValues;
    return {v.data(), std::min<size_t>(v.size(), 255)};
}

std::span<const Capability> HidDevice::inputButtonCaps() const {
    const auto& v = caps().inputButtons;
    return {v.data(), std::min<size_t>(v.size(), 255)};
}

HidController::~HidController() = default;

// index counts only plugged devices, so the callback sees 0, 1, 2… with gaps closed. Re-reading
// size() each pass also visits devices the callback adds, and a false return stops the walk.
void HidController::enumerate() {
    int index = 0;
    // The callback may add or check out devices but never removes any.
    for (size_t i = 0; i < devices_.size(); ++i) {
        HidDevice& d = *devices_[i];
        if (d.unplugged)
            continue;
        if (events_ && !events_->hidEnumerate(d, index))
            break;
        ++index;
    }
}

bool HidController::checkOut(HidDevice& device) {
    // An unplugged device cannot be checked out; a checked-out one receives Data events.
    if (device.unplugged)
        return false;
    device.checkedOut = true;
    return true;
}

void HidController::checkIn(HidDevice& device) {
    device.checkedOut = false;
    // Drops this device's pending reports so a later checkout does not receive stale data.
    flushQueue(device);
}

void HidController::flushQueue(HidDevice& device) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_,
                  [&](const Event& e) { return e.kind == Event::Data && e.uid == device.uid(); });
}

HidDevice* HidController::find(uint64_t uid) const {
    for (const auto& d : devices_)
        if (d->uid() == uid)
            return d.get();
    return nullptr;
}

void HidController::post(Event e) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(e));
    }
    wake_.notify_all();
}

void HidController::postArrival(std::unique_ptr<HidDevice> device) {
    Event e;
    e.kind = Event::Arrival;
    e.uid = device->uid();
    e.device = std::move(device);
    post(std::move(e));
}

void HidController::postRemoval(uint64_t uid) {
    Event e;
    e.kind = Event::Removal;
    e.uid = uid;
    post(std::move(e));
}

void HidController::postUnplug(uint64_t uid) {
    Event e;
    e.kind = Event::Unplug;
    e.uid = uid;
    post(std::move(e));
}

void HidController::postChange() {
    Event e;
    e.kind = Event::Change;
    post(std::move(e));
}

void HidController::postData(uint64_t uid, uint8_t reportId, std::span<const uint8_t> data) {
    Event e;
    e.kind = Event::Data;
    e.uid = uid;
    e.reportId = reportId;
    e.data.assign(data.begin(), data.end());
    post(std::move(e));
}

void HidController::postDataError(uint64_t uid, int error) {
    Event e;
    e.kind = Event::DataError;
    e.uid = uid;
    e.error = error;
    post(std::move(e));
}

void HidController::postCreateError(DeviceInfo info, std::string reason) {
    Event e;
    e.kind = Event::CreateError;
    e.info = std::move(info);
    e.reason = std::move(reason);
    post(std::move(e));
}

bool HidController::waitForEvents(int ms) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once when events are already queued and ignores spurious wakeups;
    // false means the wait timed out with the queue still empty.
    return wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !queue_.empty(); });
}

size_t HidController::pump() {
    // Counts every event popped, including those whose handler was skipped; events posted by
    // handlers during the loop are drained in the same call.
    size_t delivered = 0;
    for (;;) {
        Event e;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                break;
            // The event is moved out and the lock released before dispatch, so a handler that
            // posts or calls flushQueue does not wait on the lock held here.
            e = std::move(queue_.front());
            queue_.pop_front();
        }
        ++delivered;
        switch (e.kind) {
        case Event::Arrival: {
            // The raw pointer is taken before the move, since e.device is empty afterwards.
            HidDevice* d = e.device.get();
            devices_.push_back(std::move(e.device));
            if (events_)
                events_->hidArrival(*d);
            break;
        }
        case Event::Removal: {
            auto it = std::find_if(devices_.begin(), devices_.end(),
                                   [&](const auto& d) { return d->uid() == e.uid; });
            if (it == devices_.end())
                break;
            (*it)->unplugged = true;
            (*it)->checkedOut = false;
            if (events_)
                events_->hidRemoval(**it);
            // The handler may have changed the list; look again before freeing.
            it = std::find_if(devices_.begin(), devices_.end(),
                              [&](const auto& d) { return d->uid() == e.uid; });
            if (it != devices_.end())
                devices_.erase(it);
            // Runs with the uid even when the handler already removed the device from the list.
            deviceReleased(e.uid);
            break;
        }
        case Event::Unplug:
            // Only a checked-out device is told; it stays in devices_ until its Removal.
            if (HidDevice* d = find(e.uid); d && d->checkedOut && events_)
                events_->hidDeviceUnplug(*d);
            break;
        case Event::Change:
            if (events_)
                events_->hidDeviceChange();
            break;
        case Event::Data:
            if (HidDevice* d = find(e.uid); d && d->checkedOut && !d->unplugged && events_)
                events_->hidDeviceData(*d, e.reportId, e.data);
            break;
        case Event::DataError:
            if (HidDevice* d = find(e.uid); d && events_)
                events_->hidDeviceDataError(*d, e.error);
            break;
        case Event::CreateError: {
            // The handler may set retry, and createErrorHandled acts on its choice.
            bool retry = false;
            if (events_)
                events_->hidDeviceCreateError(e.info, e.reason, retry);
            createErrorHandled(e.info, retry);
            break;
        }
        }
    }
    return delivered;
}

} // namespace mervo::hid
