// A virtual or recorded HID device described in a small JSON file: "name", "vendor_id",
// "product_id" (hex), optional "serial", "vendor", and "report_descriptor_hex".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::hid {

struct DeviceDescription {
    std::string name;
    std::string vendor;
    std::string serial;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<uint8_t> descriptor;
};

// The string value of a top-level key of a flat JSON object (escapes decoded); nullopt when
// the key is absent or its value is not a string.
std::optional<std::string> jsonStringField(std::string_view json, std::string_view key);

std::optional<DeviceDescription> parseDeviceDescription(std::string_view json,
                                                        std::string* error = nullptr);
std::optional<DeviceDescription> loadDeviceDescription(const std::filesystem::path& file,
                                                       std::string* error = nullptr);

} // namespace mervo::hid
