#pragma once

#include "hid/device_description.h"
#include "hid/hid_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mervo::test {

// A device built from a report descriptor; feature reports written to it are recorded.
class FakeHidDevice final : public hid::HidDevice {
public:
    using hid::HidDevice::HidDevice;
    std::string productName() override {
        if (emptyNameAnswers > 0) {
            --emptyNameAnswers;
            return {};
        }
        return hid::HidDevice::productName();
    }
    bool writeFeature(std::span<const uint8_t> report, std::string*) override {
        features.emplace_back(report.begin(), report.end());
        return true;
    }
    int emptyNameAnswers = 0;
    std::vector<std::vector<uint8_t>> features;
};

// A controller whose devices are plugged and operated by the test; events are queued like a
// backend's and delivered by pump().
class FakeHidController final : public hid::HidController {
public:
    void start() override {}
    // Plugs every top-level collection of the description; returns the devices' uids. Each
    // collection answers an empty product name to its first `emptyNameAnswers` asks.
    std::vector<uint64_t> plug(const hid::DeviceDescription& d, const std::string& path = "fake",
                               int emptyNameAnswers = 0) {
        std::string err;
        auto parsed = hid::parseReportDescriptor(d.descriptor, &err);
        EXPECT_TRUE(parsed) << err;
        std::vector<uint64_t> uids;
        if (!parsed)
            return uids;
        auto shared = std::make_shared<const hid::ReportDescriptor>(std::move(*parsed));
        hid::DeviceInfo info{d.vendorId, d.productId, d.name, d.vendor, d.serial, path};
        for (size_t c = 0; c < shared->collections.size(); ++c) {
            auto dev = std::make_unique<FakeHidDevice>(info, shared, int(c));
            dev->emptyNameAnswers = emptyNameAnswers;
            uids.push_back(dev->uid());
            postArrival(std::move(dev));
        }
        postChange();
        return uids;
    }
    void unplug(const std::vector<uint64_t>& uids) {
        for (auto u : uids) {
            postUnplug(u);
            postRemoval(u);
        }
        postChange();
    }
    void report(uint64_t uid, uint8_t reportId, std::vector<uint8_t> data) {
        postData(uid, reportId, data);
    }
};

inline hid::DeviceDescription fixtureDevice(const std::string& file) {
    std::string err;
    auto d = hid::loadDeviceDescription(std::string(MERVO_FIXTURES_DIR) + "/hid/" + file, &err);
    EXPECT_TRUE(d) << file << ": " << err;
    return d ? *d : hid::DeviceDescription{};
}

} // namespace mervo::test
