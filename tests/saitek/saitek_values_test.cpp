/*
 * Checks the pure value helpers of the Saitek panels: stepping packed BCD radio words within their
 * bands, the two-word ADF encoding, transponder and altimeter steps, the texts made from these
 * values, and the five-byte panel displays built from texts or numbers. Every test calls the
 * helpers directly on local values, so the tests share no state and need no call order.
 */
#include "saitek/saitek_values.h"

#include <gtest/gtest.h>

namespace mervo::saitek {
namespace {

using D = Display;

// One COM or NAV step: the word before it, the step, and the word it must leave. The flag picks
// stepCom over stepNav.
struct FrequencyCase {
    bool com;
    uint16_t word;
    Step step;
    uint16_t expected;
};

TEST(SaitekValues, FrequencyStepsWrapWithinTheirBands) {
    // COM words hold the digits after the leading 1, as comText(0x2205) giving "122.05" shows. So
    // 0x3697 is the top of the COM band, and a fine step up wraps to 0x1800. Fine COM steps walk
    // the last two digits through 00, 02, 05, 07 and 10. NAV wraps between 0x0800 and 0x1795, with
    // fine steps of five.
    const FrequencyCase cases[] = {
        {true, 0x3697, Step::FineUp, 0x1800},    {true, 0x1800, Step::FineDown, 0x3697},
        {true, 0x1800, Step::FineUp, 0x1802},    {true, 0x1802, Step::FineUp, 0x1805},
        {true, 0x1805, Step::FineUp, 0x1807},    {true, 0x1807, Step::FineUp, 0x1810},
        {true, 0x1810, Step::FineDown, 0x1807},  {true, 0x1807, Step::FineDown, 0x1805},
        {true, 0x3650, Step::CoarseUp, 0x1850},  {true, 0x1850, Step::CoarseDown, 0x3650},
        {false, 0x1795, Step::FineUp, 0x0800},   {false, 0x0800, Step::FineDown, 0x1795},
        {false, 0x1750, Step::CoarseUp, 0x0850}, {false, 0x0850, Step::CoarseDown, 0x1750},
        {false, 0x1090, Step::FineUp, 0x1095},   {false, 0x1095, Step::FineUp, 0x1100},
    };
    for (const auto& c : cases) {
        uint16_t w = c.word;
        // The step returns true for a valid BCD word and changes the word in place through the
        // reference.
        EXPECT_TRUE(c.com ? stepCom(w, c.step) : stepNav(w, c.step));
        EXPECT_EQ(w, c.expected) << std::hex << (c.com ? "COM " : "NAV ") << c.word << " step "
                                 << int(c.step);
    }
}

TEST(SaitekValues, AWordThatIsNotBcdIsNotStepped) {
    // Each word has a nibble above 9, so stepping must return false and leave the word exactly as
    // it was.
    for (uint16_t bad : {uint16_t(0x1A00), uint16_t(0x18F0), uint16_t(0xFFFF)}) {
        uint16_t w = bad;
        EXPECT_FALSE(stepCom(w, Step::FineUp));
        EXPECT_FALSE(stepNav(w, Step::CoarseDown));
        EXPECT_EQ(w, bad);
    }
    // The main word has a non-decimal digit, so the ADF pair is rejected too.
    uint16_t main = 0x0A34, ext = 0x0005;
    EXPECT_FALSE(stepAdf(main, ext, Step::FineUp));
}

struct AdfCase {
    AdfValue from;
    Step step;
    AdfValue to;
};

TEST(SaitekValues, AdfStepsWrapBetween190And1750) {
    // In-band steps keep the tenths, but a wrap can reset them. Coarse up from 1745.3 passes 1750
    // and lands on 190.0, while 1740.3 stays in band at 1750.3. Fine steps carry through the
    // tenths, so 999.9 becomes 1000.0.
    const AdfCase cases[] = {
        {{1750, 9}, Step::FineUp, {190, 0}},    {{190, 0}, Step::FineDown, {1750, 9}},
        {{1745, 3}, Step::CoarseUp, {190, 0}},  {{199, 5}, Step::CoarseDown, {1750, 0}},
        {{200, 5}, Step::CoarseDown, {190, 5}}, {{234, 5}, Step::FineUp, {234, 6}},
        {{999, 9}, Step::FineUp, {1000, 0}},    {{1740, 3}, Step::CoarseUp, {1750, 3}},
    };
    for (const auto& c : cases) {
        uint16_t main = 0, ext = 0;
        // Each case goes through encode, step and decode, so a mistake in any of the three fails
        // it.
        encodeAdf(c.from, main, ext);
        ASSERT_TRUE(stepAdf(main, ext, c.step));
        AdfValue got;
        ASSERT_TRUE(decodeAdf(main, ext, got));
        EXPECT_EQ(got.wholeKhz, c.to.wholeKhz) << c.from.wholeKhz << "." << c.from.tenths;
        EXPECT_EQ(got.tenths, c.to.tenths) << c.from.wholeKhz << "." << c.from.tenths;
    }
    // The words' layout: thousands and tenths in the extension, the rest in the main word.
    uint16_t main = 0, ext = 0;
    encodeAdf({1234, 5}, main, ext);
    EXPECT_EQ(main, 0x0234);
    EXPECT_EQ(ext, 0x0105);
    EXPECT_EQ(adfText(main, ext), "1234.5");
}

TEST(SaitekValues, TransponderAndAltimeterSteps) {
    // The index picks a digit from the left, 0 being the first. Each digit stays within 0..7, so
    // digit 3 wraps 7 up to 0 and 0 down to 7.
    EXPECT_EQ(stepTransponder(0x1277, 1, true), 0x1377);
    EXPECT_EQ(stepTransponder(0x1277, 3, true), 0x1270);
    EXPECT_EQ(stepTransponder(0x1270, 3, false), 0x1277);
    EXPECT_EQ(stepTransponder(0x1277, 0, false), 0x0277);
    // The altimeter value is in sixteenths of a hectopascal. It stays at 1080 going up and at 870
    // going down, and a step up from 1013 and 5/16 snaps to the whole 1014.
    EXPECT_EQ(stepAltimeter(1080 * 16, true), 1080 * 16);
    EXPECT_EQ(stepAltimeter(870 * 16, false), 870 * 16);
    EXPECT_EQ(stepAltimeter(1013 * 16 + 5, true), 1014 * 16);
}

struct TextCase {
    std::string text;
    D bytes;
};

TEST(SaitekValues, RadioTextsAndTheirDisplayBytes) {
    EXPECT_EQ(comText(0x2205), "122.05");
    // A word outside the COM band gives an empty text instead of a number.
    EXPECT_EQ(comText(0x1799), "");
    EXPECT_EQ(comText(0x3700), "");
    EXPECT_EQ(navText(0x0800), "108.00");
    EXPECT_EQ(navText(0x1800), "");
    EXPECT_EQ(dmeDistanceText(123), "12.3");
    EXPECT_EQ(dmeSpeedText(125), "12"); // 12.5 rounds to the even 12
    EXPECT_EQ(dmeSpeedText(135), "14");
    // With false the value is shown in inches of mercury; with true it is shown in whole
    // hectopascals, dropping the 15/16.
    EXPECT_EQ(altimeterText(1013 * 16, false), "29.91");
    EXPECT_EQ(altimeterText(1013 * 16 + 15, true), "1013");
    // The dot follows the digit at the given index.
    EXPECT_EQ(transponderText(0x1277, 1), "12.77");
    EXPECT_EQ(transponderText(0x1277, 3), "1277.");

    // Bytes are right-aligned, with 10 for a blank position and kDot added to the digit that a dot
    // follows. Text other than digits with at most one dot blanks all five positions, such as a
    // second dot or a leading space.
    const TextCase cases[] = {
        {"122.05", {1, 2, 2 + kDot, 0, 5}}, {"0234.5", {0, 2, 3, 4 + kDot, 5}},
        {"1277.", {10, 1, 2, 7, 7 + kDot}}, {"29.91", {10, 2, 9 + kDot, 9, 1}},
        {"7", {10, 10, 10, 10, 7}},         {"", {10, 10, 10, 10, 10}},
        {"11a.ff", {10, 10, 10, 10, 10}}, // a frequency word that is not BCD
        {"1.2.3", {10, 10, 10, 10, 10}},    {" 9.50", {10, 10, 10, 10, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(radioDisplay(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(SaitekValues, NumbersOnTheMultiDisplay) {
    // The second argument fills unused leading positions, and 10000 uses all five. A minus sign
    // takes a position as kDash, so -15000 would need six and blanks the display.
    EXPECT_EQ(numberDisplay(10000, 48), (D{1, 0, 0, 0, 0}));
    EXPECT_EQ(numberDisplay(250, 48), (D{48, 48, 2, 5, 0}));
    EXPECT_EQ(numberDisplay(-1500, 10), (D{kDash, 1, 5, 0, 0}));
    EXPECT_EQ(numberDisplay(-15000, 10), (D{10, 10, 10, 10, 10}));
    EXPECT_EQ(numberDisplay(0, 10), (D{10, 10, 10, 10, 0}));
}

TEST(SaitekValues, RoundingTakesHalvesToTheEvenNeighbour) {
    // Halves go to the even neighbour for both signs, so -2.5 gives -2.
    EXPECT_EQ(roundEven(2.5), 2);
    EXPECT_EQ(roundEven(3.5), 4);
    EXPECT_EQ(roundEven(-2.5), -2);
    EXPECT_EQ(roundEven(2.6), 3);
}

} // namespace
} // namespace mervo::saitek
