// What the tools know of a machine's SMBus as any other SMBus user would: the
// system-wide mutex its users take turns on and the host controller's ports.
// Written out here rather than taken from the library, whose internals they
// stand apart from.
#pragma once

#include <cstdint>

namespace halvik::tools {

inline constexpr const char *kSmbusMutexName = "Global\\Access_SMBUS.HTP.Method";

inline constexpr uint16_t kHostStatusPort = 0xE000;
inline constexpr uint16_t kHostControlPort = 0xE002;
inline constexpr uint16_t kHostCommandPort = 0xE003;
inline constexpr uint16_t kHostAddressPort = 0xE004;
inline constexpr uint16_t kHostData0Port = 0xE005;

}  // namespace halvik::tools
