// The offsets that FSUIPC, the simulator and the framework serve MERVO at, shared by the
// stand-in and the Windows test server.
#pragma once

#include <cstdint>

namespace standin {

namespace offs {
inline constexpr uint32_t LuaParam = 0x0D6C;
inline constexpr uint32_t LuaControl = 0x0D70;
inline constexpr uint32_t LuaControlWidth = 40;
inline constexpr uint32_t MessageSeconds = 0x32FA;
inline constexpr uint32_t AircraftCounter = 0x32FC;
inline constexpr uint32_t MessageText = 0x3380;
inline constexpr uint32_t MessageWidth = 128;
inline constexpr uint32_t AircraftPath = 0x3C00;
inline constexpr uint32_t SimFolder = 0x3E00;
inline constexpr uint32_t PathWidth = 256;
inline constexpr uint32_t Reload = 0x7320;
inline constexpr uint32_t Mailbox = 0x7321;
inline constexpr uint32_t MailboxWidth = 60;
inline constexpr uint32_t MailboxFlag = 0x735F;
} // namespace offs

} // namespace standin
