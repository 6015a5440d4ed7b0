// The panels' value rules without any state: radio frequency, ADF, transponder and altimeter
// steps on the simulator's words, and the texts and bytes of the five-digit displays.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mervo::saitek {

// Nearest whole number, halves to the even neighbour (the rounding of every panel value).
int64_t roundEven(double x);

enum class Step { FineUp, FineDown, CoarseUp, CoarseDown };

// A standby frequency word after one knob step; false (word unchanged) when the word is not
// BCD, so that a broken value is never written back as a different broken value.
bool stepCom(uint16_t& word, Step step);
bool stepNav(uint16_t& word, Step step);

// ADF: main word = hundreds digit in the high byte, BCD tens and units in the low byte;
// extension word = thousands digit in the high byte, tenths in the low byte.
struct AdfValue {
    int wholeKhz = 0;
    int tenths = 0;
};
bool decodeAdf(uint16_t main, uint16_t extension, AdfValue& value);
void encodeAdf(const AdfValue& value, uint16_t& main, uint16_t& extension);
// The whole ADF step; false when the words are not a valid frequency.
bool stepAdf(uint16_t& main, uint16_t& extension, Step step);

// The transponder digit under the cursor (0 = leftmost) one up or down, 7 and 0 wrapping.
uint16_t stepTransponder(uint16_t code, int cursor, bool up);
// The altimeter word (hPa x 16) one hPa up or down, held within 870 to 1080.
uint16_t stepAltimeter(uint16_t word, bool up);

// Texts of the radio displays; empty when the value does not show (a blank display).
std::string comText(uint16_t word);
std::string navText(uint16_t word);
std::string adfText(uint16_t main, uint16_t extension);
std::string dmeDistanceText(uint16_t tenths);
std::string dmeSpeedText(uint16_t tenths);
std::string altimeterText(uint16_t word, bool hectopascals);
std::string transponderText(uint16_t code, int cursor);

using Display = std::array<uint8_t, 5>;
inline constexpr uint8_t kBlank = 10;
inline constexpr uint8_t kDash = 14;
inline constexpr uint8_t kDot = 208; // added to a digit to light its decimal point
inline constexpr uint8_t kIdle = 224;

// A radio display: digits from the right, a "." lighting the digit on its left; anything that
// is not a number leaves the display blank.
Display radioDisplay(const std::string& text);
// A multi panel display: the number right-aligned, "-" as 14, the rest `fill`; a number longer
// than five characters shows only the fill.
Display numberDisplay(int64_t value, uint8_t fill);

} // namespace mervo::saitek
