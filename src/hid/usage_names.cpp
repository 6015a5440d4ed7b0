/*
 * Turns HID usage page and usage numbers into readable names, and falls back to hex digits for
 * numbers the tables do not list. The four per-page tables and pageName each return nullptr for an
 * unlisted number. The public functions test for that and build the hex fallback with hex4, so a
 * caller always receives a non-empty string. Only pages 0x01, 0x02, 0x05 and 0x0C have usage
 * tables; the Button page is named by arithmetic, and every other page gets at most an "Undefined"
 * for usage 0.
 */
#include "hid/usage_names.h"

#include <cstdio>

namespace mervo::hid {
namespace {

// Masks to the low 16 bits before formatting, so the result is always exactly four zero-padded
// upper-case digits and fits the eight-byte buffer; for example 0x3A gives "003A" and 0x12345
// gives "2345".
std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// Returns nullptr for an unlisted page below 0xFF00, which usagePageName and usageName take as "no
// name". Every page from 0xFF00 to 0xFFFF shares the one name "Vendor-defined"; 0xF1D0 lies below
// that range and so needs its own case.
const char* pageName(uint16_t page) {
    switch (page) {
    case 0x01:
        return "Generic Desktop";
    case 0x02:
        return "Simulation Controls";
    case 0x03:
        return "VR Controls";
    case 0x04:
        return "Sport Controls";
    case 0x05:
        return "Game Controls";
    case 0x06:
        return "Generic Device Controls";
    case 0x07:
        return "Keyboard/Keypad";
    case 0x08:
        return "LED";
    case 0x09:
        return "Button";
    case 0x0A:
        return "Ordinal";
    case 0x0B:
        return "Telephony Device";
    case 0x0C:
        return "Consumer";
    case 0x0D:
        return "Digitizers";
    case 0x0E:
        return "Haptics";
    case 0x0F:
        return "Physical Input Device";
    case 0x10:
        return "Unicode";
    case 0x12:
        return "Eye and Head Trackers";
    case 0x14:
        return "Auxiliary Display";
    case 0x20:
        return "Sensors";
    case 0x40:
        return "Medical Instrument";
    case 0x41:
        return "Braille Display";
    case 0x59:
        return "Lighting And Illumination";
    case 0x80:
        return "Monitor";
    case 0x84:
        return "Power";
    case 0x85:
        return "Battery System";
    case 0x8C:
        return "Barcode Scanner";
    case 0x8D:
        return "Scales";
    case 0x8E:
        return "Magnetic Stripe Reader";
    case 0x90:
        return "Camera Control";
    case 0x91:
        return "Arcade";
    case 0x92:
        return "Gaming Device";
    case 0xF1D0:
        return "FIDO Alliance";
    default:
        return page >= 0xFF00 ? "Vendor-defined" : nullptr;
    }
}

// Usage names of the Generic Desktop page (0x01); numbers in the gaps, such as 0x03 or 0x14 to
// 0x2F, return nullptr and end up as a hex fallback in usageName.
const char* genericDesktop(uint16_t u) {
    switch (u) {
    case 0x00:
        return "Undefined";
    case 0x01:
        return "Pointer";
    case 0x02:
        return "Mouse";
    case 0x04:
        return "Joystick";
    case 0x05:
        return "Game Pad";
    case 0x06:
        return "Keyboard";
    case 0x07:
        return "Keypad";
    case 0x08:
        return "Multi-axis Controller";
    case 0x09:
        return "Tablet PC System Controls";
    case 0x0A:
        return "Water Cooling Device";
    case 0x0B:
        return "Computer Chassis Device";
    case 0x0C:
        return "Wireless Radio Controls";
    case 0x0D:
        return "Portable Device Control";
    case 0x0E:
        return "System Multi-Axis Controller";
    case 0x0F:
        return "Spatial Controller";
    case 0x10:
        return "Assistive Control";
    case 0x11:
        return "Device Dock";
    case 0x12:
        return "Dockable Device";
    case 0x13:
        return "Call State Management Control";
    case 0x30:
        return "X";
    case 0x31:
        return "Y";
    case 0x32:
        return "Z";
    case 0x33:
        return "Rx";
    case 0x34:
        return "Ry";
    case 0x35:
        return "Rz";
    case 0x36:
        return "Slider";
    case 0x37:
        return "Dial";
    case 0x38:
        return "Wheel";
    case 0x39:
        return "Hat Switch";
    case 0x3A:
        return "Counted Buffer";
    case 0x3B:
        return "Byte Count";
    case 0x3C:
        return "Motion Wakeup";
    case 0x3D:
        return "Start";
    case 0x3E:
        return "Select";
    case 0x40:
        return "Vx";
    case 0x41:
        return "Vy";
    case 0x42:
        return "Vz";
    case 0x43:
        return "Vbrx";
    case 0x44:
        return "Vbry";
    case 0x45:
        return "Vbrz";
    case 0x46:
        return "Vno";
    case 0x80:
        return "System Control";
    case 0x81:
        return "System Power Down";
    case 0x82:
        return "System Sleep";
    case 0x83:
        return "System Wake Up";
    case 0x90:
        return "D-pad Up";
    case 0x91:
        return "D-pad Down";
    case 0x92:
        return "D-pad Right";
    case 0x93:
        return "D-pad Left";
    default:
        return nullptr;
    }
}

// Like each of the four tables, this one lists usage 0 itself, because usageName's own "Undefined"
// rule only covers pages that have no table.
const char* simulation(uint16_t u) {
    switch (u) {
    case 0x00:
        return "Undefined";
    case 0x01:
        return "Flight Simulation Device";
    case 0x02:
        return "Automobile Simulation Device";
    case 0x03:
        return "Tank Simulation Device";
    case 0x04:
        return "Spaceship Simulation Device";
    case 0x05:
        return "Submarine Simulation Device";
    case 0x06:
        return "Sailing Simulation Device";
    case 0x07:
        return "Motorcycle Simulation Device";
    case 0x08:
        return "Sports Simulation Device";
    case 0x09:
        return "Airplane Simulation Device";
    case 0x0A:
        return "Helicopter Simulation Device";
    case 0x0B:
        return "Magic Carpet Simulation Device";
    case 0x0C:
        return "Bicycle Simulation Device";
    case 0x20:
        return "Flight Control Stick";
    case 0x21:
        return "Flight Stick";
    case 0x22:
        return "Cyclic Control";
    case 0x23:
        return "Cyclic Trim";
    case 0x24:
        return "Flight Yoke";
    case 0x25:
        return "Track Control";
    case 0xB0:
        return "Aileron";
    case 0xB1:
        return "Aileron Trim";
    case 0xB2:
        return "Anti-Torque Control";
    case 0xB3:
        return "Autopilot Enable";
    case 0xB4:
        return "Chaff Release";
    case 0xB5:
        return "Collective Control";
    case 0xB6:
        return "Dive Brake";
    case 0xB7:
        return "Electronic Countermeasures";
    case 0xB8:
        return "Elevator";
    case 0xB9:
        return "Elevator Trim";
    case 0xBA:
        return "Rudder";
    case 0xBB:
        return "Throttle";
    case 0xBC:
        return "Flight Communications";
    case 0xBD:
        return "Flare Release";
    case 0xBE:
        return "Landing Gear";
    case 0xBF:
        return "Toe Brake";
    case 0xC0:
        return "Trigger";
    case 0xC1:
        return "Weapons Arm";
    case 0xC2:
        return "Weapons Select";
    case 0xC3:
        return "Wing Flaps";
    case 0xC4:
        return "Accelerator";
    case 0xC5:
        return "Brake";
    case 0xC6:
        return "Clutch";
    case 0xC7:
        return "Shifter";
    case 0xC8:
        return "Steering";
    default:
        return nullptr;
    }
}

// Game Controls page (0x05); unlisted numbers such as 0x04 to 0x1F return nullptr.
const char* gameControls(uint16_t u) {
    switch (u) {
    case 0x00:
        return "Undefined";
    case 0x01:
        return "3D Game Controller";
    case 0x02:
        return "Pinball Device";
    case 0x03:
        return "Gun Device";
    case 0x20:
        return "Point of View";
    case 0x21:
        return "Turn Right/Left";
    case 0x22:
        return "Pitch Forward/Backward";
    case 0x23:
        return "Roll Right/Left";
    case 0x24:
        return "Move Right/Left";
    case 0x25:
        return "Move Forward/Backward";
    case 0x26:
        return "Move Up/Down";
    case 0x27:
        return "Lean Right/Left";
    case 0x28:
        return "Lean Forward/Backward";
    case 0x39:
        return "Gamepad Fire/Jump";
    case 0x3A:
        return "Gamepad Trigger";
    default:
        return nullptr;
    }
}

// Consumer page (0x0C), covering only usages 0 through 6; any number from 7 up returns nullptr and
// falls back to hex in usageName.
const char* consumer(uint16_t u) {
    switch (u) {
    case 0x00:
        return "Undefined";
    case 0x01:
        return "Consumer Control";
    case 0x02:
        return "Numeric Key Pad";
    case 0x03:
        return "Programmable Buttons";
    case 0x04:
        return "Microphone";
    case 0x05:
        return "Headphone";
    case 0x06:
        return "Graphic Equalizer";
    default:
        return nullptr;
    }
}

} // namespace

// Example: page 0x09 gives "Button", page 0xFF42 gives "Vendor-defined", and the unlisted page
// 0x99 gives "0099".
std::string usagePageName(uint16_t page) {
    const char* n = pageName(page);
    return n ? n : hex4(page);
}

// Looks the usage up in the page's table, if it has one, and otherwise builds "<page name> <four
// hex digits>". Example: page 0x01 usage 0x30 gives "X"; page 0x01 usage 0x03 is not in the table
// and gives "Generic Desktop 0003"; page 0x99 usage 5 gives "0099 0005".
std::string usageName(uint16_t page, uint16_t usage) {
    const char* n = nullptr;
    switch (page) {
    case 0x01:
        n = genericDesktop(usage);
        break;
    case 0x02:
        n = simulation(usage);
        break;
    case 0x05:
        n = gameControls(usage);
        break;
    case 0x0C:
        n = consumer(usage);
        break;
    case 0x09:
        // The Button page has no table: usage 0 means no button, and any other number n is named
        // "Button n" in decimal, so usage 0x10 gives "Button 16".
        return usage == 0 ? "No Button Pressed" : "Button " + std::to_string(usage);
    default:
        // Usage 0 is called "Undefined" only on pages that pageName knows and that are not
        // vendor-defined. Page 0x08 usage 0 gives "Undefined", while page 0xFF00 usage 0 gives
        // "Vendor-defined 0000" and the unknown page 0x99 gives "0099 0000".
        if (usage == 0 && pageName(page) && page < 0xFF00)
            n = "Undefined";
        break;
    }
    if (n)
        return n;
    // Reached for any usage that no branch named. The page part comes from usagePageName, so it is
    // itself hex when the page is unknown.
    return usagePageName(page) + " " + hex4(usage);
}

} // namespace mervo::hid
