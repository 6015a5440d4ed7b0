/*
 * Converts the simulator's packed radio words to stepped values and display texts. COM and NAV
 * words hold MHz (without the leading 1) and hundredths as two BCD bytes. ADF is split over a main
 * and an extension word, the transponder holds four digits of 0 to 7 as nibbles, and the altimeter
 * holds hPa times 16. Step functions wrap within band limits and return false, leaving the word as
 * it was, when a byte is not BCD. The text functions feed radioDisplay and numberDisplay, which
 * right-align digits into display bytes.
 */
#include "saitek/saitek_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mervo::saitek {

namespace {

// Each nibble must be a decimal digit: 0x27 passes, 0x2A fails.
bool isBcd(unsigned byte) {
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}
int fromBcd(unsigned byte) {
    return int(byte >> 4) * 10 + int(byte & 0x0F);
}
unsigned toBcd(int n) {
    return unsigned((n / 10) << 4 | (n % 10));
}

// A whole-MHz step that wraps within [low, high].
int wrapStep(int mhz, int delta, int low, int high) {
    mhz += delta;
    // Steps here are only ±1, so going past an end lands on the other end.
    if (mhz > high)
        return low;
    if (mhz < low)
        return high;
    return mhz;
}

// snprintf cuts any text longer than 31 characters.
std::string format(const char* pattern, auto... values) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, values...);
    return buf;
}

} // namespace

// For example 2.5 gives 2 and 3.5 gives 4.
int64_t roundEven(double x) {
    // The default floating-point rounding mode rounds halves to even.
    return int64_t(std::nearbyint(x));
}

bool stepCom(uint16_t& word, Step step) {
    const unsigned hi = word >> 8, lo = word & 0xFF;
    if (!isBcd(hi) || !isBcd(lo))
        return false;
    int mm = fromBcd(hi), kk = fromBcd(lo);
    switch (step) {
    case Step::FineUp:
        // Hundredths run 00, 02, 05, 07, 10 and so on. From 97 the +3 gives 100, so it wraps to 00
        // and the MHz byte steps within 18 to 36 (118 to 136 MHz). FineDown from 00 gives -3, so
        // it becomes 97 and the MHz byte steps down.
        kk += kk % 5 != 0 ? 3 : 2;
        if (kk > 97) {
            kk = 0;
            mm = wrapStep(mm, 1, 18, 36);
        }
        break;
    case Step::FineDown:
        kk -= kk % 5 == 0 ? 3 : 2;
        if (kk < 0) {
            kk = 97;
            mm = wrapStep(mm, -1, 18, 36);
        }
        break;
    case Step::CoarseUp:
        mm = wrapStep(mm, 1, 18, 36);
        break;
    case Step::CoarseDown:
        mm = wrapStep(mm, -1, 18, 36);
        break;
    }
    word = uint16_t(toBcd(mm) << 8 | toBcd(kk));
    return true;
}

bool stepNav(uint16_t& word, Step step) {
    const unsigned hi = word >> 8, lo = word & 0xFF;
    if (!isBcd(hi) || !isBcd(lo))
        return false;
    int mm = fromBcd(hi), kk = fromBcd(lo);
    switch (step) {
    case Step::FineUp:
        // Hundredths move by 5. From 95 the result is 100, so it goes to 00 and the MHz byte wraps
        // within 8 to 17 (108 to 117 MHz).
        kk += 5;
        if (kk >= 96) {
            kk = 0;
            mm = wrapStep(mm, 1, 8, 17);
        }
        break;
    case Step::FineDown:
        kk -= 5;
        if (kk < 0) {
            kk = 95;
            mm = wrapStep(mm, -1, 8, 17);
        }
        break;
    case Step::CoarseUp:
        mm = wrapStep(mm, 1, 8, 17);
        break;
    case Step::CoarseDown:
        mm = wrapStep(mm, -1, 8, 17);
        break;
    }
    word = uint16_t(toBcd(mm) << 8 | toBcd(kk));
    return true;
}

// Main holds the hundreds digit in its high byte and BCD tens and units in its low byte. Extension
// holds thousands and tenths. Main 0x0345 with extension 0x0102 decodes as 1345.2 kHz.
bool decodeAdf(uint16_t main, uint16_t extension, AdfValue& value) {
    const unsigned hundreds = main >> 8, tensUnits = main & 0xFF;
    const unsigned thousands = extension >> 8, tenths = extension & 0xFF;
    if (hundreds > 9 || thousands > 9 || tenths > 9 || !isBcd(tensUnits))
        return false;
    value.wholeKhz = int(thousands) * 1000 + int(hundreds) * 100 + fromBcd(tensUnits);
    value.tenths = int(tenths);
    return true;
}

void encodeAdf(const AdfValue& v, uint16_t& main, uint16_t& extension) {
    main = uint16_t((v.wholeKhz / 100 % 10) << 8 | toBcd(v.wholeKhz % 100));
    extension = uint16_t((v.wholeKhz / 1000) << 8 | v.tenths);
}

bool stepAdf(uint16_t& main, uint16_t& extension, Step step) {
    AdfValue v;
    if (!decodeAdf(main, extension, v))
        return false;
    switch (step) {
    case Step::FineUp:
        // Tenths carry into whole kHz, which wrap from 1750 to 190 and back.
        if (++v.tenths > 9) {
            v.tenths = 0;
            if (++v.wholeKhz > 1750)
                v.wholeKhz = 190;
        }
        break;
    case Step::FineDown:
        if (--v.tenths < 0) {
            v.tenths = 9;
            if (--v.wholeKhz < 190)
                v.wholeKhz = 1750;
        }
        break;
    case Step::CoarseUp:
        v.wholeKhz += 10;
        if (v.wholeKhz > 1750) {
            v.wholeKhz = 190;
            v.tenths = 0;
        }
        break;
    case Step::CoarseDown:
        // Below 200 a 10 kHz step would leave the band, so 195 goes to 1750 with tenths cleared.
        if (v.wholeKhz >= 200) {
            v.wholeKhz -= 10;
        } else {
            v.wholeKhz = 1750;
            v.tenths = 0;
        }
        break;
    }
    encodeAdf(v, main, extension);
    return true;
}

uint16_t stepTransponder(uint16_t code, int cursor, bool up) {
    // Cursor 0 is the leftmost digit (shift 12). Digits cycle 0 to 7, and a digit above 7 going
    // down becomes 7. For example, 0x1200 at cursor 1, up, gives 0x1300.
    const int shift = 12 - 4 * std::clamp(cursor, 0, 3);
    int digit = (code >> shift) & 0x0F;
    if (up)
        digit = digit >= 7 ? 0 : digit + 1;
    else
        digit = digit == 0 ? 7 : std::min(digit - 1, 7);
    return uint16_t((code & ~(0x0F << shift)) | (digit << shift));
}

uint16_t stepAltimeter(uint16_t word, bool up) {
    // The part below one hPa is dropped: 16208 (1013 hPa) up gives 1014 × 16 = 16224, kept within
    // 870 to 1080 hPa.
    const int hpa = std::clamp(word / 16 + (up ? 1 : -1), 870, 1080);
    return uint16_t(hpa * 16);
}

std::string comText(uint16_t word) {
    if (word < 0x1800 || word > 0x36FF)
        return {};
    // BCD bytes print as decimal through %x: 0x2250 gives "122.50".
    return format("1%.2x.%.2x", word >> 8, word & 0xFF);
}

std::string navText(uint16_t word) {
    if (word < 0x0800 || word > 0x17FF)
        return {};
    return format("1%.2x.%.2x", word >> 8, word & 0xFF);
}

std::string adfText(uint16_t main, uint16_t extension) {
    return format("%x%.1x%.2x.%x", extension >> 8, main >> 8, main & 0xFF, extension & 0xFF);
}

std::string dmeDistanceText(uint16_t tenths) {
    return format("%d.%d", tenths / 10, tenths % 10);
}

std::string dmeSpeedText(uint16_t tenths) {
    // Halves go to even: 1235 tenths gives "124", and 1225 gives "122".
    return format("%d", int(roundEven(tenths / 10.0)));
}

std::string altimeterText(uint16_t word, bool hectopascals) {
    const int hpa = word / 16;
    if (hectopascals)
        return format("%d", hpa);
    // hPa times 2.953 gives hundredths of inHg: 1013 becomes 2991, shown as "29.91".
    const int x = int(roundEven(hpa * 2.952998751));
    return format("%2d.%.2d", x / 100, x % 100);
}

std::string transponderText(uint16_t code, int cursor) {
    std::string t = format("%.4x", code);
    // The dot follows the cursor digit: code 0x7700 at cursor 1 gives "77.00".
    t.insert(size_t(std::clamp(cursor, 0, 3)) + 1, ".");
    return t;
}

Display radioDisplay(const std::string& text) {
    Display d;
    d.fill(kBlank);
    if (text.empty() || std::count(text.begin(), text.end(), '.') > 1 ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
        return d;
    // Digits fill positions 4 down to 0 from the right. A dot adds kDot to the digit on its left,
    // and digits beyond position 0 are dropped. "122.50" becomes 1, 2, 2+kDot, 5, 0.
    int pos = 4;
    bool dot = false;
    for (auto it = text.rbegin(); it != text.rend() && pos >= 0; ++it) {
        if (*it == '.') {
            dot = true;
            continue;
        }
        d[size_t(pos--)] = uint8_t((*it - '0') + (dot ? kDot : 0));
        dot = false;
    }
    return d;
}

Display numberDisplay(int64_t value, uint8_t fill) {
    Display d;
    d.fill(fill);
    std::string t = std::to_string(value < 0 ? -value : value);
    if (value < 0)
        t.insert(0, "-");
    // Text longer than the display leaves it all fill. A minus sign shows as kDash, so -45 ends
    // with kDash, 4, 5.
    if (t.size() > d.size())
        return d;
    const size_t start = d.size() - t.size();
    for (size_t i = 0; i < t.size(); ++i)
        d[start + i] = t[i] == '-' ? kDash : uint8_t(t[i] - '0');
    return d;
}

} // namespace mervo::saitek
