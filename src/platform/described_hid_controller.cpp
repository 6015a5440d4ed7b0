/*
 * Builds an HID controller from device description files in one folder. start reads every *.json
 * file there in name order, loads each description and parses its report descriptor, and announces
 * one device per top-level collection, then posts a single change. These devices never produce
 * input, and their feature writes report success without sending anything.
 */
#include "platform/described_hid_controller.h"

#include "hid/device_description.h"
#include "log/event_log.h"

#include <algorithm>
#include <vector>

namespace mervo::hid {

namespace {

namespace fs = std::filesystem;

class DescribedDevice final : public HidDevice {
public:
    using HidDevice::HidDevice;
    // Feature reports are accepted and dropped; true tells the caller the write succeeded.
    bool writeFeature(std::span<const uint8_t>, std::string*) override { return true; }
};

class DescribedHidController final : public HidController {
public:
    explicit DescribedHidController(fs::path folder) : folder_(std::move(folder)) {}

    void start() override {
        std::vector<fs::path> files;
        std::error_code ec;
        // A missing or unreadable folder sets ec and ends the loop, leaving no devices.
        for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".json")
                files.push_back(it->path());
        // Sorting gives devices a stable arrival order by file name.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string error;
            DeviceInfo info;
            info.path = file.string();
            const auto d = loadDeviceDescription(file, &error);
            auto parsed = d ? parseReportDescriptor(d->descriptor, &error) : std::nullopt;
            // Either step can fail; error holds the message from whichever one did.
            if (!parsed) {
                _log("HID device " + info.path + " is not usable: " + error, 99, 1);
                postCreateError(info, error);
                continue;
            }
            info.vendorId = d->vendorId;
            info.productId = d->productId;
            info.productName = d->name;
            info.vendorName = d->vendor;
            info.serialNumber = d->serial;
            // One parsed descriptor is shared by all devices made from the same file.
            auto descriptor = std::make_shared<const ReportDescriptor>(std::move(*parsed));
            for (size_t c = 0; c < descriptor->collections.size(); ++c)
                postArrival(std::make_unique<DescribedDevice>(info, descriptor, int(c)));
        }
        // Posted once after the whole folder, even when no file was usable.
        postChange();
    }

private:
    fs::path folder_;
};

} // namespace

std::unique_ptr<HidController> createDescribedHidController(fs::path folder) {
    return std::make_unique<DescribedHidController>(std::move(folder));
}

} // namespace mervo::hid
