// The host controller's ports and the bus time limits as these tests expect
// them, written out here instead of taken from the library's constants: a wrong
// port or limit there must fail the unit tests, not pass on both sides.
#ifndef HALVIK_TESTS_EXPECTED_PORTS_H
#define HALVIK_TESTS_EXPECTED_PORTS_H

#include <cstdint>

namespace halvik_test {

constexpr uint16_t SMB_STATUS = 0xE000;
constexpr uint16_t SMB_CONTROL = 0xE002;
constexpr uint16_t SMB_COMMAND = 0xE003;
constexpr uint16_t SMB_ADDRESS = 0xE004;
constexpr uint16_t SMB_DATA0 = 0xE005;
constexpr uint16_t SMB_DATA1 = 0xE006;
constexpr uint16_t SMB_BLOCK_DATA = 0xE007;
constexpr uint16_t SMB_AUX_CONTROL = 0xE00D;

constexpr uint32_t IDLE_LIMIT_MS = 1000;
constexpr uint32_t XFER_LIMIT_MS = 5000;
constexpr uint32_t DONE_LIMIT_MS = 1000;
constexpr uint32_t LOCK_LIMIT_MS = 1000;  // the wait for another SMBus user's hold
constexpr uint32_t KILL_LIMIT_MS = 10;    // the failed flag after a kill

}  // namespace halvik_test

#endif
