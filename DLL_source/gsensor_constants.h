// Every fixed number the library works with: the host controller's ports and
// bits, the accelerometer's address and registers, the bus time limits.
#ifndef HALVIK_GSENSOR_CONSTANTS_H
#define HALVIK_GSENSOR_CONSTANTS_H

#include <cstdint>

#include "Halvik_Gsensor_version.h"

namespace halvik {

// The library's own version, reported by Get_DLL_Version: the first two
// numbers of the project version.
constexpr int32_t LIBRARY_VERSION_MAJOR = HALVIK_GSENSOR_VERSION_MAJOR;
constexpr int32_t LIBRARY_VERSION_MINOR = HALVIK_GSENSOR_VERSION_MINOR;

// The port-I/O driver library, looked up beside the program and in the system folder only.
constexpr const char *PORT_DRIVER_FILE = "inpoutx64.dll";
constexpr const char *PORT_DRIVER_OUT32 = "Out32";
constexpr const char *PORT_DRIVER_INP32 = "Inp32";
constexpr const char *PORT_DRIVER_IS_OPEN = "IsInpOutDriverOpen";

// SMBus host controller register block in I/O space (base + 1 is not used).
constexpr uint16_t SMB_BASE = 0xE000;
constexpr uint16_t SMB_STATUS = SMB_BASE + 0;
constexpr uint16_t SMB_CONTROL = SMB_BASE + 2;
constexpr uint16_t SMB_COMMAND = SMB_BASE + 3;
constexpr uint16_t SMB_ADDRESS = SMB_BASE + 4;
constexpr uint16_t SMB_DATA0 = SMB_BASE + 5;
constexpr uint16_t SMB_DATA1 = SMB_BASE + 6;
constexpr uint16_t SMB_BLOCK_DATA = SMB_BASE + 7;
constexpr uint16_t SMB_AUX_CONTROL = SMB_BASE + 0x0D;

// SMB_STATUS bits. All but busy are cleared by writing a 1 into them.
constexpr uint16_t SMB_STATUS_BUSY = 0x01;
constexpr uint16_t SMB_STATUS_DONE = 0x02;
constexpr uint16_t SMB_STATUS_DEVICE_ERROR = 0x04;
constexpr uint16_t SMB_STATUS_BUS_ERROR = 0x08;
constexpr uint16_t SMB_STATUS_FAILED = 0x10;
constexpr uint16_t SMB_STATUS_ERRORS = SMB_STATUS_DEVICE_ERROR | SMB_STATUS_BUS_ERROR | SMB_STATUS_FAILED;
constexpr uint16_t SMB_STATUS_OUTCOME = SMB_STATUS_DONE | SMB_STATUS_ERRORS;
// Set after each byte of a block transfer; the host holds the bus until it is
// cleared, which lets it go on to the next byte.
constexpr uint16_t SMB_STATUS_BYTE_DONE = 0x80;
constexpr uint16_t SMB_STATUS_BLOCK_FLAGS = SMB_STATUS_BYTE_DONE | SMB_STATUS_OUTCOME;
constexpr uint16_t SMB_STATUS_RESET_ALL = 0xFF;

// SMB_CONTROL values: start bit 0x40 with the protocol in bits 2 to 4; the
// interrupt enable stays clear because completion is polled.
constexpr uint16_t SMB_START_BYTE_DATA = 0x48;
constexpr uint16_t SMB_START_WORD_DATA = 0x4C;
constexpr uint16_t SMB_CONTROL_KILL = 0x02;
constexpr uint16_t SMB_PROTOCOL_I2C_BLOCK_READ = 0x18;
constexpr uint16_t SMB_CONTROL_LAST_BYTE = 0x20;
constexpr uint16_t SMB_CONTROL_START = 0x40;

// SMB_AUX_CONTROL bits. The byte-by-byte block read needs both clear.
constexpr uint16_t SMB_AUX_PEC = 0x01;
constexpr uint16_t SMB_AUX_E32B = 0x02;  // the 32-byte block buffer

// The most bytes one I2C block read may ask for.
constexpr uint8_t SMB_BLOCK_MAX = 32;

// The accelerometer is slave 0x1D; bit 0 of the address byte gives the direction.
constexpr uint8_t GSENSOR_SLAVE = 0x1D;
constexpr uint16_t GSENSOR_ADDR_WRITE = GSENSOR_SLAVE << 1;
constexpr uint16_t GSENSOR_ADDR_READ = (GSENSOR_SLAVE << 1) | 1;

// Accelerometer registers: those the library addresses by itself and the
// bounds of its access rules.
constexpr uint8_t GSENSOR_REG_DEVID = 0x00;
constexpr uint8_t GSENSOR_REG_RESERVED_FIRST = 0x01;
constexpr uint8_t GSENSOR_REG_RESERVED_LAST = 0x1C;
constexpr uint8_t GSENSOR_REG_ACT_TAP_STATUS = 0x2B;
constexpr uint8_t GSENSOR_REG_POWER_CTL = 0x2D;
constexpr uint8_t GSENSOR_REG_INT_SOURCE = 0x30;
constexpr uint8_t GSENSOR_REG_DATAX0 = 0x32;
constexpr uint8_t GSENSOR_REG_DATAY0 = 0x34;
constexpr uint8_t GSENSOR_REG_DATAZ0 = 0x36;
constexpr uint8_t GSENSOR_REG_DATAZ1 = 0x37;
constexpr uint8_t GSENSOR_REG_FIFO_STATUS = 0x39;
constexpr uint8_t GSENSOR_POWER_CTL_MEASURE = 0x08;
constexpr uint8_t GSENSOR_FIFO_ENTRIES_MASK = 0x3F;  // of FIFO_STATUS
// DATAX0..DATAZ1 in one block read: the device answers it from one sample.
constexpr uint8_t GSENSOR_SAMPLE_BYTES = 6;
// ACT_TAP_STATUS..INT_SOURCE in one block read: the status comes before the
// read of INT_SOURCE clears the events it belongs to.
constexpr uint8_t GSENSOR_EVENT_BYTES = GSENSOR_REG_INT_SOURCE - GSENSOR_REG_ACT_TAP_STATUS + 1;

// Time limits on the millisecond clock.
constexpr uint32_t BUS_IDLE_TIMEOUT_MS = 1000;  // idle host before a transaction
constexpr uint32_t BUS_XFER_TIMEOUT_MS = 5000;  // host busy with the started transaction (a whole block read)
constexpr uint32_t BUS_DONE_TIMEOUT_MS = 1000;  // done flag after the host went idle
constexpr uint32_t BUS_LOCK_TIMEOUT_MS = 1000;  // another SMBus user's hold on the bus
constexpr uint32_t BUS_KILL_TIMEOUT_MS = 10;    // failed flag after a kill

// The mutex every SMBus user on the machine holds around each transaction.
constexpr const char *SMBUS_MUTEX_NAME = "Global\\Access_SMBUS.HTP.Method";

}  // namespace halvik

#endif
