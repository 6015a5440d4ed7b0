// Turning one input report into the states the relay and the joystick page work with: the
// button state text and the hat positions.
#pragma once

#include "hid/device_record.h"
#include "hid/report_descriptor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mervo::hid {

// `buttons` characters, "1" at position n for each button usage n that is on (usages beyond
// `buttons` are left out); at most 32 usages are taken from one report.
std::string buttonStateText(const TopCollection& caps, uint16_t buttons, uint8_t reportId,
                            std::span<const uint8_t> data);

// A hat's scaled value to its position: 0 centred, 1 north .. 8 north-west (both the 45° and
// the 0..269 scales); any other value, or none, is centred.
int hatPosition(std::optional<int64_t> scaled);

// The positions of the record's hats in a report (page 1, as the record's hat usages).
std::array<uint8_t, 8> hatPositions(const TopCollection& caps, const MyHidDevices& record,
                                    uint8_t reportId, std::span<const uint8_t> data);

} // namespace mervo::hid
