// Numbers of the modelled hardware: the SMBus host controller's register block,
// the accelerometer's register map and the bus timing.
#pragma once

#include <cstdint>

namespace halvik::sim {

// Host controller register block in I/O space.
constexpr uint16_t SMB_BASE = 0xE000;
constexpr uint16_t SMB_PORT_COUNT = 14;
// The ports' offsets from SMB_BASE: the models see offsets, the driver ports.
constexpr uint8_t SMB_OFFSET_STATUS = 0;
constexpr uint8_t SMB_OFFSET_CONTROL = 2;
constexpr uint8_t SMB_OFFSET_COMMAND = 3;
constexpr uint8_t SMB_OFFSET_ADDRESS = 4;
constexpr uint8_t SMB_OFFSET_DATA0 = 5;
constexpr uint8_t SMB_OFFSET_DATA1 = 6;
constexpr uint8_t SMB_OFFSET_BLOCK_DATA = 7;
constexpr uint8_t SMB_OFFSET_AUX_CONTROL = 13;

constexpr uint8_t SMB_STATUS_BUSY = 0x01;
constexpr uint8_t SMB_STATUS_DONE = 0x02;
constexpr uint8_t SMB_STATUS_DEVICE_ERROR = 0x04;
constexpr uint8_t SMB_STATUS_BUS_ERROR = 0x08;
constexpr uint8_t SMB_STATUS_FAILED = 0x10;
constexpr uint8_t SMB_STATUS_BYTE_DONE = 0x80;
// How a transaction ended; a write of 1 clears each.
constexpr uint8_t SMB_STATUS_OUTCOME = SMB_STATUS_DONE | SMB_STATUS_DEVICE_ERROR |
                                      SMB_STATUS_BUS_ERROR | SMB_STATUS_FAILED;
// The flags a write of 1 clears; busy belongs to the host alone.
constexpr uint8_t SMB_STATUS_WRITE_CLEAR = SMB_STATUS_OUTCOME | SMB_STATUS_BYTE_DONE;

constexpr uint8_t SMB_CONTROL_KILL = 0x02;
constexpr uint8_t SMB_CONTROL_PROTOCOL_MASK = 0x1C;
constexpr uint8_t SMB_CONTROL_LAST_BYTE = 0x20;
constexpr uint8_t SMB_CONTROL_START = 0x40;
constexpr uint8_t SMB_PROTOCOL_BYTE_DATA = 0x08;
constexpr uint8_t SMB_PROTOCOL_WORD_DATA = 0x0C;
constexpr uint8_t SMB_PROTOCOL_I2C_BLOCK_READ = 0x18;

// Auxiliary control: append a PEC byte; use the 32-byte block buffer.
constexpr uint8_t SMB_AUX_PEC = 0x01;
constexpr uint8_t SMB_AUX_E32B = 0x02;
constexpr uint8_t SMB_AUX_WRITABLE = SMB_AUX_PEC | SMB_AUX_E32B;

constexpr uint8_t SMB_ADDRESS_READ = 0x01;

// A port outside the block reads as a floating bus.
constexpr uint8_t FLOATING_BUS_VALUE = 0xFF;

// The second device: a 256-byte EEPROM.
constexpr uint8_t EEPROM_SLAVE = 0x50;

// The accelerometer.
constexpr uint8_t GSENSOR_SLAVE = 0x1D;
constexpr int GSENSOR_REGISTER_COUNT = 64;
constexpr uint8_t REG_DEVID = 0x00;
constexpr uint8_t REG_THRESH_TAP = 0x1D;
constexpr uint8_t REG_OFSX = 0x1E;
constexpr uint8_t REG_OFSZ = 0x20;
constexpr uint8_t REG_DUR = 0x21;
constexpr uint8_t REG_LATENT = 0x22;
constexpr uint8_t REG_WINDOW = 0x23;
constexpr uint8_t REG_THRESH_ACT = 0x24;
constexpr uint8_t REG_THRESH_INACT = 0x25;
constexpr uint8_t REG_TIME_INACT = 0x26;
constexpr uint8_t REG_ACT_INACT_CTL = 0x27;
constexpr uint8_t REG_THRESH_FF = 0x28;
constexpr uint8_t REG_TIME_FF = 0x29;
constexpr uint8_t REG_TAP_AXES = 0x2A;
constexpr uint8_t REG_ACT_TAP_STATUS = 0x2B;
constexpr uint8_t REG_BW_RATE = 0x2C;
constexpr uint8_t REG_POWER_CTL = 0x2D;
constexpr uint8_t REG_INT_ENABLE = 0x2E;
constexpr uint8_t REG_INT_MAP = 0x2F;
constexpr uint8_t REG_INT_SOURCE = 0x30;
constexpr uint8_t REG_DATA_FORMAT = 0x31;
constexpr uint8_t REG_DATAX0 = 0x32;
constexpr uint8_t REG_DATAZ1 = 0x37;
constexpr uint8_t REG_FIFO_CTL = 0x38;
constexpr uint8_t REG_FIFO_STATUS = 0x39;
constexpr int DATA_REGISTER_COUNT = REG_DATAZ1 - REG_DATAX0 + 1;

constexpr uint8_t DEVID_VALUE = 0xE5;
constexpr uint8_t BW_RATE_POWER_ON = 0x0A;

constexpr uint8_t POWER_CTL_LINK = 0x20;
constexpr uint8_t POWER_CTL_AUTO_SLEEP = 0x10;
constexpr uint8_t POWER_CTL_MEASURE = 0x08;
constexpr uint8_t POWER_CTL_SLEEP = 0x04;
constexpr uint8_t POWER_CTL_WAKEUP_MASK = 0x03;
// The wakeup rate, 8 Hz at code 0, halves with each code.
constexpr int64_t WAKEUP_PERIOD_NS = 125000000;
constexpr uint8_t BW_RATE_CODE_MASK = 0x0F;
constexpr uint8_t DATA_FORMAT_SELF_TEST = 0x80;
constexpr uint8_t DATA_FORMAT_FULL_RES = 0x08;
constexpr uint8_t DATA_FORMAT_JUSTIFY = 0x04;
constexpr uint8_t DATA_FORMAT_RANGE_MASK = 0x03;

constexpr uint8_t INT_DATA_READY = 0x80;
constexpr uint8_t INT_SINGLE_TAP = 0x40;
constexpr uint8_t INT_DOUBLE_TAP = 0x20;
constexpr uint8_t INT_ACTIVITY = 0x10;
constexpr uint8_t INT_INACTIVITY = 0x08;
constexpr uint8_t INT_FREE_FALL = 0x04;
// The interrupts the device latches until INT_SOURCE is read.
constexpr uint8_t INT_EVENTS = INT_SINGLE_TAP | INT_DOUBLE_TAP | INT_ACTIVITY | INT_INACTIVITY | INT_FREE_FALL;
constexpr uint8_t INT_WATERMARK = 0x02;
constexpr uint8_t INT_OVERRUN = 0x01;

constexpr int FIFO_MODE_SHIFT = 6;
constexpr uint8_t FIFO_CTL_TRIGGER_INT2 = 0x20;
constexpr uint8_t FIFO_STATUS_TRIGGERED = 0x80;
constexpr uint8_t ACT_TAP_STATUS_ASLEEP = 0x08;
constexpr uint8_t FIFO_SAMPLES_MASK = 0x1F;
constexpr int FIFO_CAPACITY = 32;

// Output data period of rate code 15 (3200 Hz); every lower code doubles it.
constexpr int64_t MIN_DATA_PERIOD_NS = 312500;
// Counts per g at +/-2 g in 10-bit mode, and in full resolution at any range.
constexpr double COUNTS_PER_G = 256.0;
// OFSX..OFSZ: 15.625 mg a step, four counts in full resolution.
constexpr double OFFSET_STEPS_PER_G = 64.0;

// Bus timing: bit-times of one transaction (start, address, command, data, stop,
// with the repeated start and second address byte of a read).
constexpr int BITS_BYTE_DATA_WRITE = 29;
constexpr int BITS_BYTE_DATA_READ = 39;
constexpr int BITS_WORD_DATA_READ = 48;
constexpr int BITS_WORD_DATA_WRITE = 38;
// An I2C block read: start, address, command, repeated start and address, then
// nine bit-times a byte and the stop.
constexpr int BITS_BLOCK_ADDRESS_PHASE = 29;
constexpr int BITS_PER_BYTE = 9;
constexpr int BITS_STOP = 1;
constexpr int SAMPLE_BYTES = 6;
constexpr uint32_t DEFAULT_BUS_KHZ = 100;

}  // namespace halvik::sim
