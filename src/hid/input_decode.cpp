/*
 * Decodes one input report into button and hat states: buttons from usage page 9 (Button), hats
 * from page 1 (Generic Desktop) at the usages the device record lists.
 */
#include "hid/input_decode.h"

#include "hid/report_decoder.h"

namespace mervo::hid {

std::string buttonStateText(const TopCollection& caps, uint16_t buttons, uint8_t reportId,
                            std::span<const uint8_t> data) {
    // Starts all '0'; with 4 buttons and usages 2 and 4 on, the text is "0101", and a usage 7
    // would be ignored.
    std::string state(buttons, '0');
    for (uint16_t u : buttonUsagesOn(caps, 9, reportId, data, 32))
        if (u >= 1 && u <= buttons)
            state[size_t(u - 1)] = '1';
    return state;
}

int hatPosition(std::optional<int64_t> scaled) {
    if (!scaled)
        return 0;
    // Each position accepts one value from each scale, so 90 and 77 both give 3; a value from
    // neither is centred.
    switch (*scaled) {
    case 0:
        return 1;
    case 38:
    case 45:
        return 2;
    case 77:
    case 90:
        return 3;
    case 115:
    case 135:
        return 4;
    case 154:
    case 180:
        return 5;
    case 192:
    case 225:
        return 6;
    case 231:
    case 270:
        return 7;
    case 269:
    case 315:
        return 8;
    default:
        return 0;
    }
}

std::array<uint8_t, 8> hatPositions(const TopCollection& caps, const MyHidDevices& record,
                                    uint8_t reportId, std::span<const uint8_t> data) {
    std::array<uint8_t, 8> out{};
    // At most 8 hats are read; entries past HatsCount stay 0, centred.
    for (int k = 0; k < record.HatsCount && k < 8; ++k)
        out[size_t(k)] =
            uint8_t(hatPosition(scaledUsageValue(caps, 1, record.Hats[size_t(k)], reportId, data)));
    return out;
}

} // namespace mervo::hid
