// Building input reports from button and value states: what a device (or the stand-in's
// virtual one) sends, laid out by its descriptor.
#pragma once

#include "hid/report_descriptor.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace mervo::hid {

void insertBits(std::span<uint8_t> data, uint32_t bitOffset, uint32_t bitSize, uint32_t value);

// The current input reports of one top-level collection, one buffer per report ID.
class InputReportBuilder {
public:
    explicit InputReportBuilder(const ReportDescriptor& d, int collection = 0);

    // Sets a button usage on or off; the report ID it lives in, nullopt when there is none.
    std::optional<uint8_t> setButton(uint16_t usagePage, uint16_t usage, bool on);
    // Sets a value field (clamped to its logical range unless `raw`).
    std::optional<uint8_t> setValue(uint16_t usagePage, uint16_t usage, int64_t value,
                                    bool raw = false);
    // Hat k (1-based, in capability order of the hat usages 0x39, 0x24, 0x26) to position 0
    // (centred) .. 8 (north-west), as the device encodes it.
    std::optional<uint8_t> setHat(int hat, int position);
    int hatCount() const;

    // The report as sent: the ID byte first when the device uses report IDs.
    std::vector<uint8_t> report(uint8_t reportId) const;
    // Every report ID with input fields.
    std::vector<uint8_t> reportIds() const;

private:
    const Capability* hatCap(int hat) const;
    const ReportDescriptor& d_;
    const TopCollection& tc_;
    std::map<uint8_t, std::vector<uint8_t>> data_;
};

} // namespace mervo::hid
