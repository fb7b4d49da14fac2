// The chipset's SMBus host controller as the driver sees it through its ports:
// status flags, control with start, kill and last byte, the auxiliary control,
// and a transaction that keeps the host busy for its bus time and acts on the
// device its address byte selects: the accelerometer at 0x1D or the EEPROM at
// 0x50. Byte-data and word-data transactions act once, at their end; an I2C
// block read goes byte by byte, each byte waiting for the driver to take the
// last one.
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

    // `offset` is the port's distance from the block's base (0..13).
    void write(uint8_t offset, uint8_t value);
    uint8_t read(uint8_t offset);

    // Sets status flags as if left over from earlier work (busy cannot be set so).
    void raise_flags(uint8_t flags);

    // Takes the running transaction as far as the time allows. Every port
    // access does this first, so the host looks as if it ran in real time.
    void catch_up();

    // Where a block read stands; its next step is due at the transaction's end_ns.
    enum class BlockStep { AddressPhase, Byte, ByteDone, Stop };

    struct Transaction {
        TransactionKind kind;
        uint8_t address;
        uint8_t command;  // the first register: the command port's, or data 1's for a block read
        uint8_t data0;
        uint8_t data1;
        // When it ends, or a block read's next step is due; none: it waits, for
        // the driver or for ever.
        std::optional<int64_t> end_ns;
        // The accelerometer's data registers as they stood at the start.
        AccelerometerModel::Latched sample;
        bool read_sample;  // a data register has gone out on the bus
        BlockStep step;
        int next_register;  // past the map the device reads 0
        bool last_byte;     // the byte on the wire, or waiting to be taken, is the last
    };
    // Everything the host keeps, as plain data: a shared bus holds it in its
    // section between port accesses.
    struct State {
        std::optional<Transaction> running;
        uint8_t flags, control, command, address, data0, data1, block_data, aux_control;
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
    // The flag a transaction to this slave and register range ends with at its
    // address phase; 0 when the device answers.
    uint8_t address_phase_error(const Faults& faults, uint8_t slave, uint8_t first, int registers) const;

    bool busy() const;
    void write_status(uint8_t value);
    void write_control(uint8_t value);
    void start(uint8_t protocol, bool last_byte);
    void start_block_read(bool last_byte);
    // A transaction of this kind from the ports as they stand now.
    Transaction load_transaction(TransactionKind kind, uint8_t first_register) const;
    void run(Transaction transaction, int64_t first_step_ns);
    // A transaction has ended with an outcome for the driver to take in.
    void count_ended();
    // Acts on the device as the bus would have at `end_ns`, and sets the outcome flags.
    void complete(Transaction& transaction, int64_t end_ns);
    // Takes the running block read one step on, the step due at `now_ns`.
    void block_step(int64_t now_ns);
    void finish_block_read(uint8_t outcome, int64_t now_ns);
    // The transaction is over: the device learns whether its data was read.
    void end(const Transaction& transaction, int64_t now_ns);
    void transfer_accelerometer(Transaction& transaction, int64_t now);
    void transfer_eeprom(const Transaction& transaction);
    uint8_t read_byte(Transaction& transaction, int reg, int64_t now);

    const Clock& clock_;
    const SimSettings& settings_;
    AccelerometerModel& device_;
    EepromModel& eeprom_;
    std::optional<Transaction> running_;
    uint8_t flags_ = 0;  // status bits 1..4 and 7
    uint8_t control_ = 0;
    uint8_t command_ = 0;
    uint8_t address_ = 0;
    uint8_t data0_ = 0;
    uint8_t data1_ = 0;
    uint8_t block_data_ = 0;
    uint8_t aux_control_ = 0;
    uint32_t ended_transactions_ = 0;
    // bus_held: the N-th transaction has ended and its flags are not yet cleared;
    // once they are, another master has the bus until held_until_ns_.
    bool hold_pending_ = false;
    int64_t held_until_ns_ = 0;
};

}  // namespace halvik::sim
