// Who a HID device is: game-device test, default short names and types, kind words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mervo::hid {

inline constexpr int kMaxDevices = 50;          // the device list
inline constexpr int kMaxRegistryDevices = 100; // the system registry and assignment store

// Type texts of codes 1..10 (the setup page's choices).
inline constexpr std::array<std::string_view, 10> kDeviceTypeTexts = {"Joystick",
                                                                      "HOTAS",
                                                                      "Throttle",
                                                                      "Yoke",
                                                                      "Saitek Switch Panel",
                                                                      "Saitek Multi Panel",
                                                                      "Saitek Radio Panel",
                                                                      "Saitek FIP",
                                                                      "BUX USB Card",
                                                                      "Other"};

// "%.4x" in upper case, as IDs are written.
std::string hex4(uint16_t v);

// The game-device test on a collection's usage and the device's IDs.
bool isGameDeviceUsage(uint16_t usagePage, uint16_t usage);
bool isExcludedDevice(std::string_view vid, std::string_view pid);
bool isJoystick(uint16_t usagePage, uint16_t usage, std::string_view vid, std::string_view pid);

// Default short name of a device (vendor word + model suffix) from its product name and ID.
std::string defaultShortName(std::string_view productName, std::string_view id);
// Default type code 1..10 from the ID and, when no row decides, the name.
int defaultDeviceType(std::string_view name, std::string_view id);
// The kind word of a type code ("joystick" for a code outside 1..10).
std::string_view kindWord(int typeCode);
// The type text of a code; "" outside 1..10.
std::string_view typeText(int typeCode);

} // namespace mervo::hid
