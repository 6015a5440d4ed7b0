// Names of HID usage pages and usages after the USB HID Usage Tables.
#pragma once

#include <cstdint>
#include <string>

namespace mervo::hid {

// The page's name, or its number as four upper-case hex digits.
std::string usagePageName(uint16_t page);
// The usage's name within its page; an unknown one as "<page name> " + four hex digits.
std::string usageName(uint16_t page, uint16_t usage);

} // namespace mervo::hid
