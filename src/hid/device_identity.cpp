/*
 * Identifies HID game devices and derives their default labels. Device IDs are text starting with
 * a four-digit vendor ID and four-digit product ID. A device counts as a joystick when its
 * collection usage passes isGameDeviceUsage, or it is one of two listed Saitek product IDs, and it
 * is not in the exclusion table. defaultShortName and defaultDeviceType look the vendor and
 * product IDs up in fixed tables and fall back to keywords in the product name. kindWord and
 * typeText map the resulting codes 1..10 to words and setup texts.
 */
#include "hid/device_identity.h"

#include "util/text.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace mervo::hid {
namespace {

bool contains(std::string_view s, std::string_view needle) {
    return s.find(needle) != std::string_view::npos;
}

bool oneOf(std::string_view v, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// VID and PID from a device ID (VVVVPPPPn); the PID check on a shorter text never matches.
std::string_view vidOf(std::string_view id) {
    // An ID shorter than four characters gives its whole text as the VID. For example, "06A30BAC1"
    // gives VID "06A3" and PID "0BAC".
    return id.substr(0, std::min<size_t>(4, id.size()));
}
std::string_view pidOf(std::string_view id) {
    return id.size() >= 8 ? id.substr(4, 4) : std::string_view();
}

} // namespace

std::string hex4(uint16_t v) {
    char buf[8];
    // "%.4X" pads to four upper-case digits, so 0x6A3 is written "06A3"; a 16-bit value never
    // needs more than four digits plus the terminator in the 8-byte buffer.
    std::snprintf(buf, sizeof buf, "%.4X", v);
    return buf;
}

bool isGameDeviceUsage(uint16_t usagePage, uint16_t usage) {
    if (usagePage == 0x01 && (usage == 0x04 || usage == 0x05))
        return true;
    if (usagePage == 0x02 && usage == 0x01)
        return true;
    // Usage 0 of Generic Desktop, Simulation, VR, Sport, Game Controls, Weighing Devices
    // (Scales) and Magnetic Stripe Reading.
    return usage == 0 &&
           (usagePage == 0x01 || usagePage == 0x02 || usagePage == 0x03 || usagePage == 0x04 ||
            usagePage == 0x05 || usagePage == 0x8D || usagePage == 0x8E);
}

bool isExcludedDevice(std::string_view vid, std::string_view pid) {
    struct Pair {
        std::string_view v, p;
    };
    // Pairs are matched as exact strings, so only upper-case four-digit IDs as written by hex4 can
    // match.
    static constexpr Pair kExcluded[] = {{"1532", "002B"}, {"04B4", "C001"}, {"0408", "3008"},
                                         {"04E7", "0050"}, {"06A3", "0BD4"}, {"068E", "0501"},
                                         {"046D", "C231"}, {"2833", "0201"}, {"2833", "0021"},
                                         {"03F0", "0862"}, {"1FD1", "03EA"}};
    for (const auto& e : kExcluded)
        if (e.v == vid && e.p == pid)
            return true;
    return false;
}

bool isJoystick(uint16_t usagePage, uint16_t usage, std::string_view vid, std::string_view pid) {
    bool game =
        isGameDeviceUsage(usagePage, usage) || (vid == "06A3" && (pid == "0762" || pid == "A2AE"));
    return game && !isExcludedDevice(vid, pid);
}

std::string defaultShortName(std::string_view productName, std::string_view id) {
    const std::string_view vid = vidOf(id), pid = pidOf(id);
    std::string vendor = "Unknown";
    // The vendor word depends on the VID alone, except vJoy, which also needs PID FACE; any other
    // VID stays "Unknown".
    if (vid == "06A3")
        vendor = "Saitek";
    else if (vid == "068E")
        vendor = "CH";
    else if (vid == "046D")
        vendor = "LGT";
    else if (vid == "294B")
        vendor = "Honeycomb";
    else if (vid == "044F")
        vendor = "TM";
    else if (vid == "1DD2" || vid == "16C0")
        vendor = "LB";
    else if (vid == "0417")
        vendor = "VRi";
    else if (vid == "FEED" && pid == "FACE")
        vendor = "vJoy";

    std::string suffix;
    if (vid == "06A3") {
        if (pid == "0BAC")
            suffix = " Yoke";
        else if (pid == "0C2D")
            suffix = " Throttle";
        else if (pid == "0762")
            suffix = " X52";
        else if (pid == "2541")
            suffix = " X45";
        else if (pid == "0464")
            suffix = " Cyborg";
        else if (pid == "0BD4")
            suffix = " Trim Wheel";
        else if (pid == "0D67")
            suffix = " Switch Panel";
        else if (pid == "0D06")
            suffix = " Multi Panel";
        else if (pid == "0D05")
            suffix = " Radio Panel";
        else if (pid == "0B4D")
            suffix = " TPM";
        else if (pid == "A2AE")
            suffix = " Flight Instrument";
    } else if (vid == "068E") {
        if (oneOf(pid, {"C0FA", "00FA"}))
            suffix = " Throttle";
        else if (oneOf(pid, {"00F2", "00F6"}))
            suffix = " Flightstick";
        else if (pid == "00F3")
            suffix = " Fighterstick";
        else if (oneOf(pid, {"C051", "0057"}))
            suffix = " Eclipse";
    } else if (vid == "046D") {
        if (pid == "C215")
            suffix = " Extreme 3D";
        else if (pid == "2A80")
            suffix = " G940 Joystick";
        else if (pid == "2A90")
            suffix = " G940 Throttle";
        else if (pid == "2AA0")
            suffix = " G940 Pedals";
        else if (pid == "C232")
            suffix = " G13 Keyboard";
        else if (pid == "C231")
            suffix = " G13 Mouse";
        else if (pid == "C2AB")
            suffix = " G13 Joystick";
    } else if (vid == "294B") {
        if (pid == "1900")
            suffix = " Yoke";
    } else if (vid == "044F") {
        if (pid == "4070")
            suffix = " TCA Throttle";
        else if (pid == "4050")
            suffix = " TCA Joystick";
        else if (oneOf(pid, {"4020", "4040"}))
            suffix = " Warthog HOTAS";
    } else if (vid == "1DD2") {
        if (pid == "1140")
            suffix = " BBI-32";
        else if (pid == "1001")
            suffix = " BU0836X";
        else if (pid.size() == 4 && pid >= "2201" && pid <= "220C")
            suffix = " BU0836X";
    } else if (vid == "16C0") {
        if (pid == "05BA")
            suffix = " BU0836A";
    } else if (vid == "0417") {
        if (pid == "0130")
            suffix = " HID Device";
    } else if (vid == "FEED") {
        if (pid == "FACE")
            suffix = " Joystick";
    }
    // The name keywords are checked in turn and a later match overwrites an earlier one. "stick"
    // wins over "throttle", which wins over "yoke", so "Throttle Stick" gives " Joystick".
    if (suffix.empty()) {
        const std::string name = text::toLower(productName);
        if (contains(name, "yoke"))
            suffix = " Yoke";
        if (contains(name, "throttle"))
            suffix = " Throttle";
        if (contains(name, "stick"))
            suffix = " Joystick";
    }
    // With no table or keyword match the result is vendor plus " Device", for example "Unknown
    // Device".
    if (suffix.empty())
        suffix = " Device";
    // For example, VID 06A3 with PID 0BAC gives "Saitek Yoke".
    return vendor + suffix;
}

int defaultDeviceType(std::string_view name, std::string_view id) {
    const std::string_view vid = vidOf(id), pid = pidOf(id);
    int type = 0;
    // Any Saitek or 044F PID missing from the table still gets type 10. Other vendors' unknown
    // PIDs stay 0 and go on to the checks below.
    if (vid == "06A3") {
        if (pid == "0BAC")
            type = 4;
        else if (pid == "0464")
            type = 1;
        else if (pid == "0C2D")
            type = 3;
        else if (oneOf(pid, {"0762", "2541"}))
            type = 2;
        else if (pid == "0D67")
            type = 5;
        else if (pid == "0D06")
            type = 6;
        else if (pid == "0D05")
            type = 7;
        else if (pid == "A2AE")
            type = 8;
        else
            type = 10;
    } else if (vid == "068E") {
        if (pid == "C0FA")
            type = 3;
        else if (oneOf(pid, {"C051", "0057"}))
            type = 4;
        else if (oneOf(pid, {"00F2", "00F3", "00F6"}))
            type = 1;
    } else if (vid == "046D") {
        if (oneOf(pid, {"C215", "2A80", "C2AB"}))
            type = 1;
        else if (pid == "2A90")
            type = 3;
        else if (oneOf(pid, {"2AA0", "C232", "C231"}))
            type = 10;
    } else if (vid == "044F") {
        if (oneOf(pid, {"4020", "4040"}))
            type = 2;
        else if (pid == "4050")
            type = 1;
        else if (pid == "4070")
            type = 3;
        else
            type = 10;
    } else if (vid == "1DD2" || vid == "16C0") {
        // Every PID of these two VIDs is type 9, which kindWord calls "BUXUSB".
        type = 9;
    } else if (vid == "0417") {
        if (pid == "0130")
            type = 10;
    }
    // Excluded devices from these four VIDs are fixed at type 10 before the name is looked at;
    // other excluded pairs may still take a type from their name.
    if (type == 0 && isExcludedDevice(vid, pid) &&
        (vid == "1532" || vid == "04B4" || vid == "0408" || vid == "04E7"))
        type = 10;
    if (type == 0) {
        // As in defaultShortName, the last keyword found wins, so "stick" gives 1 even when
        // "throttle" is also in the name.
        const std::string n = text::toLower(name);
        if (contains(n, "yoke"))
            type = 4;
        if (contains(n, "throttle"))
            type = 3;
        if (contains(n, "stick"))
            type = 1;
    }
    // 0 is never returned, so the result always lies in 1..10. For example, VID 044F with PID 4020
    // gives 2, which kindWord calls "hotas".
    return type == 0 ? 10 : type;
}

std::string_view kindWord(int typeCode) {
    static constexpr std::array<std::string_view, 10> kWords = {
        "joystick", "hotas",    "throttle",  "yoke",   "saitekSP",
        "saitekMP", "saitekRP", "saitekFIP", "BUXUSB", "other"};
    if (typeCode < 1 || typeCode > 10)
        return "joystick";
    // Codes are 1-based, so code 1 reads kWords[0] ("joystick") and code 10 reads kWords[9]
    // ("other").
    return kWords[size_t(typeCode - 1)];
}

std::string_view typeText(int typeCode) {
    if (typeCode < 1 || typeCode > 10)
        return "";
    // The same 1-based index is used into kDeviceTypeTexts, so codes line up with kindWord.
    return kDeviceTypeTexts[size_t(typeCode - 1)];
}

} // namespace mervo::hid
