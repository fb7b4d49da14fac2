/*
 * inpoutx64.dll stand-in: our simulator of the port-I/O driver library, for the
 * demo and the tests only. Besides the driver library's three entry points
 * (IsInpOutDriverOpen, Out32, Inp32) it exports the five Sim_ functions below,
 * which a test in the same process resolves by name (or links through the
 * import library). Usable from C and C++. Single-threaded by contract.
 *
 * What it models: the SMBus host controller at I/O base 0xE000 (status, control,
 * command, address, data 0 and data 1 at offsets 0, 2, 3, 4, 5, 6) with two
 * devices: the accelerometer at slave 0x1D and a 256-byte EEPROM at slave 0x50
 * (byte-data and word-data reads and writes, taking effect at once; its
 * power-on content is a fixed pattern in which every offset holds a different
 * value). The address byte of a transaction selects the device. A started
 * transaction keeps the host busy for its bus time (byte-data write 29,
 * byte-data read 39, word-data read 48 bit-times at 100 kHz by default), then
 * sets done, or device error when no device answers the address byte. While
 * device error is set, a start is refused at once. Ports outside the block
 * ignore writes and read 0xFF.
 *
 * One bus for several processes: after bus=NAME the host controller, both
 * devices and the settings live in a named shared memory section, and every
 * process that joined NAME sees the same bus, as programs on one machine do.
 * Each Out32 and Inp32 is atomic; the address, command and data ports take a
 * write whenever it comes, busy or not, so set-ups of two processes that
 * interleave mix, as on the hardware. The first process on a new bus starts it
 * at power-on; a later one takes it as it stands. Settings given by any process
 * afterwards, and Sim_Reset, act on the whole bus; the port log stays each
 * process's own. A process that dies inside a port access does not hang the
 * bus. Without bus=, each process has a private bus.
 *
 * Settings text: items separated by ';', each "name" or "name=value", blanks
 * around items ignored, numbers decimal or 0x-hex. From outside the process the
 * same text is taken from the environment variable HALVIK_INPOUT_SIM, once, at
 * load.
 *   driver_closed      IsInpOutDriverOpen returns 0 (and the ports do nothing).
 *   stuck_busy         the host shows busy from now on and never clears it.
 *   never_finish       a started transaction stays busy until the kill bit.
 *   no_done            transactions end with busy clear and no flag at all
 *                      (the data still moves).
 *   no_device          no device answers: transactions end with device error.
 *   nack_register=R    every device refuses command R: device error. Repeatable.
 *   bus_error          every transaction ends with bus error.
 *   stale_status=V     the status flags of V (bits 1 to 4) are set now.
 *   register=R:V       register R always reads V; writes to it are ignored. Repeatable.
 *   axes=X,Y,Z         the data registers hold these fixed signed samples: each
 *                      the right-justified count at the current DATA_FORMAT. With
 *                      its justify bit set (0x04) the registers hold the count
 *                      shifted left by 16 minus the resolution's bits (10, or 10
 *                      + range code in full resolution); bits shifted out of 16
 *                      are lost. Live samples (no axes=, measuring) follow the
 *                      same format: 256 counts per g in full resolution, else
 *                      256, 128, 64 or 32 for +/-2, 4, 8 or 16 g, clamped to the
 *                      resolution's range. A pinned DATA_FORMAT (register=0x31:V)
 *                      is the format the samples follow.
 *   bus_us=N           every transaction is busy for exactly N us (0: done at
 *                      the start write); takes precedence over bus_khz.
 *   bus_khz=K          bus clock of the bit-time model (default 100).
 *   bus=NAME           join the shared bus NAME (1 to 64 letters, digits, '_',
 *                      '-', '.'), before the text's other items, which then
 *                      apply to the whole bus. Refused when it cannot be joined.
 *   bus_held=N:MS      once the driver has cleared the done or error flag of the
 *                      N-th transaction (N >= 1), another master holds the bus
 *                      for MS ms: the host shows busy.
 *   chaos=SEED[,P]     every P ms (default 3000) the bus switches, as the seed
 *                      decides, among healthy, one axis register refused (device
 *                      error), bus error, no done flag, no device and stuck busy.
 *                      Periods are counted on the performance counter, so every
 *                      process can tell which one holds; the rest of the current
 *                      period and the next stay healthy.
 *   log=PATH           append one line per port access to the file PATH:
 *                      "W E004 3B", "R E000 02", "OPEN 1"/"OPEN 0" per
 *                      IsInpOutDriverOpen, "LOAD", "UNLOAD" (FreeLibrary) and
 *                      "EXIT" (process end while loaded). Each line is flushed.
 *   hang_in_access=N   for tests that kill a process inside a port access: this
 *                      process's N-th Out32 or Inp32 from now (N >= 1) takes
 *                      the bus (on a shared bus, its lock word), writes the line
 *                      "hung in a port access" to standard output and never
 *                      returns. The process's own, like log=.
 */
#ifndef HALVIK_INPOUT_SIM_H
#define HALVIK_INPOUT_SIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds for Sim_Bus_Time_Us. */
#define SIM_BUS_BYTE_DATA_WRITE 0
#define SIM_BUS_BYTE_DATA_READ  1
#define SIM_BUS_WORD_DATA_READ  2

/* Applies the items on top of the current state. 1, or 0 when the text is
   malformed or its log file cannot be opened; then nothing is applied. */
int32_t Sim_Configure(const char *settings);

/* Power-on state: registers and EEPROM at power-on values, status 0, every
   fault and setting off, default bus timing, log closed. A process on a shared
   bus stays on it and resets the whole bus. */
void Sim_Reset(void);

/* The accelerometer register as it holds now, without bus traffic. */
uint8_t Sim_Peek_Register(uint8_t reg);

/* The EEPROM byte as it holds now, without bus traffic. */
uint8_t Sim_Peek_Eeprom(uint8_t offset);

/* The modelled bus time in microseconds of one transaction of the kind under
   the current settings; 0 for an unknown kind. */
double Sim_Bus_Time_Us(int32_t kind);

/* Types for resolving the exports with GetProcAddress. */
typedef int32_t (*Sim_Configure_Fn)(const char *settings);
typedef void (*Sim_Reset_Fn)(void);
typedef uint8_t (*Sim_Peek_Register_Fn)(uint8_t reg);
typedef uint8_t (*Sim_Peek_Eeprom_Fn)(uint8_t offset);
typedef double (*Sim_Bus_Time_Us_Fn)(int32_t kind);

#ifdef __cplusplus
}
#endif

#endif /* HALVIK_INPOUT_SIM_H */
