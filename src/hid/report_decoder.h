// Reading input reports through the capabilities of a parsed descriptor, as the Windows HID
// parser's usage and scaled-value calls do.
#pragma once

#include "hid/report_descriptor.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mervo::hid {

// `bitSize` bits (at most 32) from `bitOffset` of little-endian report data; bits beyond the
// data read as 0.
uint32_t extractBits(std::span<const uint8_t> data, uint32_t bitOffset, uint32_t bitSize);

// The button usages of `usagePage` that are on in input report `reportId` (data after the ID
// byte), at most `maxUsages` of them, in field order.
std::vector<uint16_t> buttonUsagesOn(const TopCollection& tc, uint16_t usagePage, uint8_t reportId,
                                     std::span<const uint8_t> data, size_t maxUsages = 256);

// The logical value of a usage (sign-extended for signed fields); nullopt when the report has
// no such field.
std::optional<int64_t> usageValue(const TopCollection& tc, uint16_t usagePage, uint16_t usage,
                                  uint8_t reportId, std::span<const uint8_t> data);

// The value scaled to the physical range with truncating integer arithmetic; nullopt when the
// report has no such field, the value lies outside the logical range (a null state) or the
// ranges are unusable.
std::optional<int64_t> scaledUsageValue(const TopCollection& tc, uint16_t usagePage, uint16_t usage,
                                        uint8_t reportId, std::span<const uint8_t> data);

} // namespace mervo::hid
