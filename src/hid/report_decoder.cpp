/*
 * Reads the fields of one input report through the capabilities of one top-level collection.
 * extractBits pulls raw bits, fieldValue sign-extends them, and the three public readers decide
 * which capabilities apply. buttonUsagesOn turns variable one-bit fields and array selectors into
 * a list of pressed usages. usageValue and scaledUsageValue each find one value field by page,
 * usage and report ID and return its logical value or its value mapped onto the physical range.
 */
#include "hid/report_decoder.h"

#include <cstdint>

namespace mervo::hid {
namespace {

int64_t fieldValue(const Capability& c, uint32_t raw) {
    // When the sign bit of a short signed field is set, 2^bitSize is subtracted. E.g. 8 bits with
    // raw 0xF0 give 240 - 256 = -16.
    if (c.isSigned() && c.bitSize > 0 && c.bitSize < 32 && (raw & (1u << (c.bitSize - 1))))
        return int64_t(raw) - (int64_t(1) << c.bitSize);
    // A 32-bit signed field reinterprets the whole word; every other field is zero-extended.
    if (c.isSigned() && c.bitSize == 32)
        return int32_t(raw);
    return raw;
}

// The usage an array field value selects; 0 when none.
uint16_t arraySelection(const Capability& c, int64_t value, uint16_t usagePage) {
    // A value outside the logical range, such as 0 under logical 1..n, selects nothing.
    if (value < c.logicalMin || value > c.logicalMax)
        return 0;
    // The index walks the concatenated usage list. E.g. logical minimum 1 with usages 1..4 and
    // 9..10: value 6 gives index 5, which is past the first four entries, so the result is usage 9
    // + 1 = 10.
    int64_t index = value - c.logicalMin;
    for (const auto& r : c.arrayUsages) {
        int64_t n = int64_t(r.max) - r.min + 1;
        if (index < n)
            return r.page == usagePage ? uint16_t(r.min + index) : 0;
        index -= n;
    }
    return 0;
}

} // namespace

uint32_t extractBits(std::span<const uint8_t> data, uint32_t bitOffset, uint32_t bitSize) {
    if (bitSize == 0)
        return 0;
    if (bitSize > 32)
        bitSize = 32;
    // Every byte the field touches is gathered into a 64-bit accumulator, which is at most five
    // bytes for a 32-bit field at any bit position.
    const size_t first = bitOffset / 8;
    const size_t last = (bitOffset + bitSize - 1) / 8;
    uint64_t acc = 0;
    for (size_t i = first; i <= last; ++i)
        if (i < data.size())
            acc |= uint64_t(data[i]) << (8 * (i - first));
    // E.g. offset 12 and size 8 combine bytes 1 and 2, shift right by 4 and keep the low 8 bits.
    acc >>= bitOffset % 8;
    return uint32_t(bitSize == 32 ? acc : acc & ((uint64_t(1) << bitSize) - 1));
}

std::vector<uint16_t> buttonUsagesOn(const TopCollection& tc, uint16_t usagePage, uint8_t reportId,
                                     std::span<const uint8_t> data, size_t maxUsages) {
    std::vector<uint16_t> on;
    for (const auto& c : tc.inputButtons) {
        if (c.reportId != reportId || c.bitSize > 32)
            continue;
        if (c.isArray) {
            // Every capability of one array shares its fields; read them once, at the first.
            if (&c != &tc.inputButtons.front() && (&c - 1)->isArray &&
                (&c - 1)->bitOffset == c.bitOffset && (&c - 1)->reportId == c.reportId)
                continue;
            // Each array field holds one selector; fields that select nothing are dropped, and
            // reading stops at maxUsages.
            for (uint16_t f = 0; f < c.reportCount && on.size() < maxUsages; ++f) {
                uint32_t raw = extractBits(data, c.bitOffset + uint32_t(f) * c.bitSize, c.bitSize);
                if (uint16_t u = arraySelection(c, fieldValue(c, raw), usagePage))
                    on.push_back(u);
            }
            continue;
        }
        if (c.usagePage != usagePage)
            continue;
        for (uint16_t f = 0; f < c.reportCount && on.size() < maxUsages; ++f) {
            // Any nonzero field counts as pressed.
            if (!extractBits(data, c.bitOffset + uint32_t(f) * c.bitSize, c.bitSize))
                continue;
            uint32_t u = c.isRange ? uint32_t(c.usageMin) + f : c.usageMin;
            // A range capability can hold more fields than usages, because the descriptor parser
            // gives the remaining fields to the last usage; those extra fields all report
            // usageMax.
            if (c.isRange && u > c.usageMax)
                u = c.usageMax;
            on.push_back(uint16_t(u));
        }
    }
    return on;
}

namespace {

const Capability* findValue(const TopCollection& tc, uint16_t usagePage, uint16_t usage,
                            uint8_t reportId, uint32_t& bitOffset) {
    // The first match in capability order wins; fields wider than 32 bits never match.
    for (const auto& c : tc.inputValues) {
        if (c.reportId != reportId || c.usagePage != usagePage || c.bitSize > 32)
            continue;
        if (c.isRange) {
            if (usage < c.usageMin || usage > c.usageMax)
                continue;
            // E.g. range 10..12 in 16-bit fields at offset 16 puts usage 12 at bit 48.
            bitOffset = c.bitOffset + uint32_t(usage - c.usageMin) * c.bitSize;
            return &c;
        }
        if (c.usageMin == usage) {
            bitOffset = c.bitOffset;
            return &c;
        }
    }
    return nullptr;
}

} // namespace

std::optional<int64_t> usageValue(const TopCollection& tc, uint16_t usagePage, uint16_t usage,
                                  uint8_t reportId, std::span<const uint8_t> data) {
    uint32_t offset = 0;
    const Capability* c = findValue(tc, usagePage, usage, reportId, offset);
    if (!c)
        return std::nullopt;
    return fieldValue(*c, extractBits(data, offset, c->bitSize));
}

std::optional<int64_t> scaledUsageValue(const TopCollection& tc, uint16_t usagePage, uint16_t usage,
                                        uint8_t reportId, std::span<const uint8_t> data) {
    uint32_t offset = 0;
    const Capability* c = findValue(tc, usagePage, usage, reportId, offset);
    if (!c)
        return std::nullopt;
    // Empty or inverted logical or physical ranges cannot be scaled.
    if (c->logicalMin >= c->logicalMax || c->physicalMin >= c->physicalMax)
        return std::nullopt;
    const int64_t v = fieldValue(*c, extractBits(data, offset, c->bitSize));
    if (v < c->logicalMin || v > c->logicalMax)
        return std::nullopt;
    // Both spans come from 32-bit fields, so each is below 2^32 and their product fits an
    // unsigned 64-bit number; in signed 64 bits a full 32-bit range overflows. A span wider
    // than that cannot come from a descriptor and has no scaled value.
    const uint64_t logicalSpan = uint64_t(c->logicalMax) - uint64_t(c->logicalMin);
    const uint64_t physicalSpan = uint64_t(c->physicalMax) - uint64_t(c->physicalMin);
    if (logicalSpan > UINT32_MAX || physicalSpan > UINT32_MAX)
        return std::nullopt;
    // A linear map truncated toward the physical minimum. E.g. logical 0..1023, physical 0..100
    // and value 512 give 51200 / 1023 = 50.
    const uint64_t scaled = (uint64_t(v) - uint64_t(c->logicalMin)) * physicalSpan / logicalSpan;
    // Wrap-around in the unsigned sum gives the right signed result, e.g. physical minimum -100
    // plus 150 yields 50.
    return int64_t(uint64_t(c->physicalMin) + scaled);
}

} // namespace mervo::hid
