// The two requests a second copy sends to the running one, as bytes on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mervo {

inline constexpr char kMainWindowClass[] = "MERVO.DEVICE.ASSIGNING.TOOL";
inline constexpr uint32_t kActivateMessage = 0x0401; // WM_USER + 1
inline constexpr uint32_t kCopyDataMessage = 0x004A; // WM_COPYDATA
inline constexpr uint32_t kCopyDataId = 0xDE1F1D1B;

// Parameter block: each parameter as UTF-16 (little-endian) followed by one NUL, then one
// more NUL; the byte count is twice the number of characters including all NULs.
std::string encodeParameterBlock(const std::vector<std::string>& paramsUtf8);
std::vector<std::string> decodeParameterBlock(const std::string& bytes);

// Frames on the local socket: [message u32][id u32][length u32][data], little-endian;
// activation frames carry id 0 and no data. The answer is one u32.
std::string encodeFrame(uint32_t message, uint32_t id, const std::string& data);
struct Frame {
    uint32_t message = 0;
    uint32_t id = 0;
    std::string data;
};
// Takes one complete frame from the front of `buffer`; nullopt while incomplete.
// Frames longer than `maxData` are refused (the buffer is then cleared).
std::optional<Frame> takeFrame(std::string& buffer, size_t maxData = 1 << 20);

// A ".lua" parameter (case-insensitive), a relative one resolved against `currentFolder`;
// nullopt for any other parameter.
std::optional<std::string> luaParameterPath(const std::string& param,
                                            const std::string& currentFolder);

} // namespace mervo
