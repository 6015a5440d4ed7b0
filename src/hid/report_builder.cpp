/*
 * Writes button, value and hat states into one byte buffer per input report ID, laid out by the
 * input capabilities of one top-level collection, and hands them out as complete reports.
 * insertBits is the only writer. setButton, setValue and setHat each pick the first capability
 * that matches, write its field and return that capability's report ID, so the caller knows which
 * report changed and must be sent. The constructor zero-fills every input report and then centres
 * every hat, so a freshly built report is already a valid rest state.
 */
#include "hid/report_builder.h"

#include <algorithm>

namespace mervo::hid {

void insertBits(std::span<uint8_t> data, uint32_t bitOffset, uint32_t bitSize, uint32_t value) {
    // Bits go least significant first from bitOffset, little-endian across bytes; bits past 32 or
    // past the buffer end are dropped. E.g. offset 6, size 4 and value 0b1011 set bits 6 and 7 of
    // byte 0, clear bit 0 of byte 1 and set its bit 1.
    for (uint32_t i = 0; i < bitSize && i < 32; ++i) {
        const uint32_t bit = bitOffset + i;
        if (bit / 8 >= data.size())
            return;
        const uint8_t mask = uint8_t(1u << (bit % 8));
        if (value & (1u << i))
            data[bit / 8] |= mask;
        else
            data[bit / 8] &= uint8_t(~mask);
    }
}

namespace {
bool isHatUsage(uint16_t u) {
    return u == 0x39 || u == 0x24 || u == 0x26;
}
} // namespace

InputReportBuilder::InputReportBuilder(const ReportDescriptor& d, int collection)
    : d_(d), tc_(d.collections.at(size_t(collection))) {
    for (uint8_t id : tc_.inputReportIds)
        data_[id].assign(d.inputReportDataBytes(id), 0);
    // All zeros need not mean centred for a hat, so each hat is written explicitly.
    for (int h = 1; h <= hatCount(); ++h)
        setHat(h, 0);
}

std::optional<uint8_t> InputReportBuilder::setButton(uint16_t usagePage, uint16_t usage, bool on) {
    for (const auto& c : tc_.inputButtons) {
        // Array capabilities are skipped, so only variable bit fields can be set.
        if (c.isArray || c.usagePage != usagePage || c.bitSize > 32)
            continue;
        const uint16_t last = c.isRange ? c.usageMax : c.usageMin;
        if (usage < c.usageMin || usage > last)
            continue;
        // Within a range, usage usageMin+k is field k. E.g. usages 1..16 in 1-bit fields at offset
        // 8 put usage 5 at bit 12.
        const uint32_t field = c.isRange ? uint32_t(usage - c.usageMin) : 0;
        if (field >= c.reportCount)
            continue;
        auto& buf = data_[c.reportId];
        insertBits(buf, c.bitOffset + field * c.bitSize, c.bitSize, on ? 1 : 0);
        return c.reportId;
    }
    return std::nullopt;
}

std::optional<uint8_t> InputReportBuilder::setValue(uint16_t usagePage, uint16_t usage,
                                                    int64_t value, bool raw) {
    for (const auto& c : tc_.inputValues) {
        if (c.usagePage != usagePage || c.bitSize > 32)
            continue;
        const uint16_t last = c.isRange ? c.usageMax : c.usageMin;
        if (usage < c.usageMin || usage > last)
            continue;
        // A raw value is written as its low bitSize bits, so a negative number lands in two's
        // complement.
        if (!raw)
            value = std::clamp(value, c.logicalMin, c.logicalMax);
        const uint32_t field = c.isRange ? uint32_t(usage - c.usageMin) : 0;
        insertBits(data_[c.reportId], c.bitOffset + field * c.bitSize, c.bitSize, uint32_t(value));
        return c.reportId;
    }
    return std::nullopt;
}

const Capability* InputReportBuilder::hatCap(int hat) const {
    int k = 0;
    // Hats are counted in capability order by their first usage only, the same order hatCount
    // counts.
    for (const auto& c : tc_.inputValues)
        if (isHatUsage(c.usageMin) && ++k == hat)
            return &c;
    return nullptr;
}

int InputReportBuilder::hatCount() const {
    int k = 0;
    for (const auto& c : tc_.inputValues)
        k += isHatUsage(c.usageMin) ? 1 : 0;
    return k;
}

std::optional<uint8_t> InputReportBuilder::setHat(int hat, int position) {
    const Capability* c = hatCap(hat);
    if (!c || position < 0 || position > 8)
        return std::nullopt;
    int64_t v = 0;
    if (position == 0) {
        // Centred: a value outside the logical range (the null state).
        v = c->logicalMin > 0 ? c->logicalMin - 1 : c->logicalMax + 1;
        // When that value does not fit the field, the other end of the field's range is used
        // instead: 0 or all ones.
        if (c->bitSize < 32 && v >= (int64_t(1) << c->bitSize))
            v = c->logicalMin > 0 ? 0 : (int64_t(1) << c->bitSize) - 1;
    } else {
        const int64_t steps = c->logicalMax - c->logicalMin + 1;
        // Eight positions over the range; a four-position hat takes the nearest.
        v = c->logicalMin + (int64_t(position - 1) * steps) / 8;
    }
    insertBits(data_[c->reportId], c->bitOffset, c->bitSize, uint32_t(v));
    return c->reportId;
}

std::vector<uint8_t> InputReportBuilder::report(uint8_t reportId) const {
    std::vector<uint8_t> out;
    // Without report IDs the report is only the data buffer.
    if (d_.usesReportIds)
        out.push_back(reportId);
    auto it = data_.find(reportId);
    // An ID with no buffer yields just the ID byte, or an empty report when IDs are not used.
    if (it != data_.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}

std::vector<uint8_t> InputReportBuilder::reportIds() const {
    std::vector<uint8_t> ids;
    for (const auto& [id, buf] : data_)
        ids.push_back(id);
    return ids;
}

} // namespace mervo::hid
