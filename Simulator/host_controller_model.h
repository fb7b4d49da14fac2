// The chipset's SMBus host controller as the driver sees it through its seven
// ports: status flags, control with start and kill, and a transaction that keeps
// the host busy for its bus time and then acts on the device its address byte
// selects: the accelerometer at 0x1D or the EEPROM at 0x50.
#pragma once

#include "accelerometer_model.h"
#include "eeprom_model.h"
#include "sim_clock.h"
#include "sim_settings.h"

#include <cstdint>
#include <optional>

namespace halvik::sim {

class HostControllerModel {
public:
    HostControllerModel(const Clock& clock, const SimSettings& settings, AccelerometerModel& device,
                        EepromModel& eeprom);

    // Idle, all flags and ports zero, no transaction.
    void power_on();

    // `offset` is the port's distance from the block's base (0..6).
    void write(uint8_t offset, uint8_t value);
    uint8_t read(uint8_t offset);

    // Sets status flags as if left over from earlier work (busy cannot be set so).
    void raise_flags(uint8_t flags);

    // Ends the running transaction if its bus time is over. Every port access
    // does this first, so the host looks as if it ran in real time.
    void catch_up();

    struct Transaction {
        TransactionKind kind;
        uint8_t address;
        uint8_t command;
        uint8_t data0;
        uint8_t data1;
        std::optional<int64_t> end_ns;  // none: it never ends by itself
    };
    // Everything the host keeps, as plain data: a shared bus holds it in its
    // section between port accesses.
    struct State {
        std::optional<Transaction> running;
        uint8_t flags, control, command, address, data0, data1;
        uint32_t ended_transactions;
        bool hold_pending;
        int64_t held_until_ns;
    };
    State state() const;
    void restore(const State& state);

private:
    // The faults that hold at `now_ns`: the settings' own, and the chaos schedule's.
    struct Faults {
        bool stuck_busy;
        bool no_done;
        bool no_device;
        bool bus_error;
        uint8_t refused_command;  // the chaos schedule's; 0 when none
    };
    Faults faults_at(int64_t now_ns) const;

    bool busy() const;
    void write_control(uint8_t value);
    void start(uint8_t protocol);
    // Acts on the device as the bus would have at `end_ns`, and sets the outcome flags.
    void complete(const Transaction& transaction, int64_t end_ns);
    void transfer_accelerometer(const Transaction& transaction, int64_t now);
    void transfer_eeprom(const Transaction& transaction);

    const Clock& clock_;
    const SimSettings& settings_;
    AccelerometerModel& device_;
    EepromModel& eeprom_;
    std::optional<Transaction> running_;
    uint8_t flags_ = 0;  // status bits 1..4
    uint8_t control_ = 0;
    uint8_t command_ = 0;
    uint8_t address_ = 0;
    uint8_t data0_ = 0;
    uint8_t data1_ = 0;
    uint32_t ended_transactions_ = 0;
    // bus_held: the N-th transaction has ended and its flags are not yet cleared;
    // once they are, another master has the bus until held_until_ns_.
    bool hold_pending_ = false;
    int64_t held_until_ns_ = 0;
};

}  // namespace halvik::sim
