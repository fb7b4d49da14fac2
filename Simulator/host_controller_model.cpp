/*
 * Simulates an SMBus host controller with nothing running in the background: each port access
 * first brings the running transaction up to the current clock time. A start copies the ports into
 * a transaction with a due time. Once that time has passed, byte and word transfers act on the
 * selected device in one go, while a block read moves step by step and stops after each byte until
 * the driver clears BYTE_DONE. Outcomes gather in the status flags for the driver to clear.
 * Refusals and missing done flags are judged at the time a step was due, not when it was noticed.
 */
#include "host_controller_model.h"

#include "sim_constants.h"

namespace halvik::sim {

namespace {

bool is_data_register(int reg) {
    // Both ends count: registers 50 to 55, the six bytes of one sample.
    return reg >= REG_DATAX0 && reg <= REG_DATAZ1;
}

}  // namespace

// Only references are kept, so all four objects must outlive the host. Settings are read again at
// each use: a change reaches a block read's later steps, but not a due time already set.
HostControllerModel::HostControllerModel(const Clock& clock, const SimSettings& settings, AccelerometerModel& device,
                                         EepromModel& eeprom)
    : clock_(clock), settings_(settings), device_(device), eeprom_(eeprom) {}

void HostControllerModel::power_on() {
    // State{} zeroes every member, which also drops a running transaction and a pending hold.
    // Settings and devices are not part of it.
    restore(State{});
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): port then value, as Out32 takes them
void HostControllerModel::write(uint8_t offset, uint8_t value) {
    // Must come before the port changes: a read that was already due puts its result in data 0
    // first, and the driver's new value then stands instead of being overwritten by a late
    // completion.
    catch_up();
    switch (offset) {
    case SMB_OFFSET_STATUS:
        write_status(value);
        break;
    case SMB_OFFSET_CONTROL:
        write_control(value);
        break;
    case SMB_OFFSET_COMMAND:
        command_ = value;
        break;
    case SMB_OFFSET_ADDRESS:
        address_ = value;
        break;
    case SMB_OFFSET_DATA0:
        data0_ = value;
        break;
    case SMB_OFFSET_DATA1:
        data1_ = value;
        break;
    case SMB_OFFSET_BLOCK_DATA:
        block_data_ = value;
        break;
    case SMB_OFFSET_AUX_CONTROL:
        aux_control_ = static_cast<uint8_t>(value & SMB_AUX_WRITABLE);
        break;
    default:
        break;
    }
}

uint8_t HostControllerModel::read(uint8_t offset) {
    catch_up();
    switch (offset) {
    case SMB_OFFSET_STATUS:
        // Busy is worked out at each read and not stored in flags_, so it ends by itself as time
        // passes.
        return static_cast<uint8_t>(flags_ | (busy() ? SMB_STATUS_BUSY : 0));
    case SMB_OFFSET_CONTROL:
        return control_;
    case SMB_OFFSET_COMMAND:
        return command_;
    case SMB_OFFSET_ADDRESS:
        return address_;
    case SMB_OFFSET_DATA0:
        return data0_;
    case SMB_OFFSET_DATA1:
        return data1_;
    case SMB_OFFSET_BLOCK_DATA:
        return block_data_;
    case SMB_OFFSET_AUX_CONTROL:
        return aux_control_;
    default:
        return 0;
    }
}

// Adds to the flags already set. A device error raised here makes start() refuse until the driver
// clears it.
void HostControllerModel::raise_flags(uint8_t flags) {
    flags_ = static_cast<uint8_t>(flags_ | (flags & SMB_STATUS_OUTCOME));
}

void HostControllerModel::catch_up() {
    // Each step is run at its own due time, so a late poll does not shift the timing. At 100 kHz a
    // block read started at 0 has its address phase due at 290 us and its first byte at 380 us; a
    // first poll at 1000 us runs both steps, then stops, because a byte waiting for the driver has
    // no end_ns.
    while (running_ && running_->end_ns && clock_.now_ns() >= *running_->end_ns) {
        const int64_t due = *running_->end_ns;
        if (running_->kind == TransactionKind::BlockRead) {
            block_step(due);
        } else {
            // Copied because the reset destroys the transaction that complete() still works on.
            Transaction finished = *running_;
            running_.reset();
            complete(finished, due);
        }
    }
}

// The chaos schedule can only add to the faults set directly; a healthy period does not switch
// those off.
HostControllerModel::Faults HostControllerModel::faults_at(int64_t now_ns) const {
    Faults faults{settings_.stuck_busy, settings_.no_done, settings_.no_device, settings_.bus_error, 0};
    if (settings_.chaos) {
        const ChaosPeriod period = settings_.chaos->at(now_ns);
        faults.stuck_busy |= period.state == ChaosState::StuckBusy;
        faults.no_done |= period.state == ChaosState::NoDone;
        faults.no_device |= period.state == ChaosState::NoDevice;
        faults.bus_error |= period.state == ChaosState::BusError;
        faults.refused_command = period.refused_register;
    }
    return faults;
}

// Bus error outranks device error. The range is counted in int, so it does not wrap past 255, and
// the size check keeps such registers away from test(). A block read from 50 is checked over 50 to
// 55; complete() passes 1, so a word transfer is judged by its first register alone.
uint8_t HostControllerModel::address_phase_error(const Faults& faults, uint8_t slave, uint8_t first,
                                                 int registers) const {
    if (faults.bus_error) {
        return SMB_STATUS_BUS_ERROR;
    }
    if (faults.no_device || (slave != GSENSOR_SLAVE && slave != EEPROM_SLAVE)) {
        return SMB_STATUS_DEVICE_ERROR;
    }
    for (int reg = first; reg < first + registers; ++reg) {
        if ((reg < static_cast<int>(settings_.nacked_commands.size()) &&
             settings_.nacked_commands.test(static_cast<size_t>(reg))) ||
            (faults.refused_command != 0 && faults.refused_command == reg)) {
            return SMB_STATUS_DEVICE_ERROR;
        }
    }
    return 0;
}

// Three independent causes. A block read waiting for its byte to be taken still counts as running;
// kill removes only the first cause.
bool HostControllerModel::busy() const {
    const int64_t now = clock_.now_ns();
    return running_.has_value() || now < held_until_ns_ || faults_at(now).stuck_busy;
}

void HostControllerModel::write_status(uint8_t value) {
    // The hold begins when an outcome flag that is really set gets cleared; writing 1 to a clear
    // flag does not trigger it.
    if (hold_pending_ && (flags_ & value & SMB_STATUS_OUTCOME) != 0) {
        hold_pending_ = false;
        // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
        held_until_ns_ = clock_.now_ns() + static_cast<int64_t>(settings_.bus_held->ms) * 1000000;
    }
    // Must be worked out before the next line clears the flag it looks at.
    const bool byte_taken = (flags_ & value & SMB_STATUS_BYTE_DONE) != 0;
    flags_ = static_cast<uint8_t>(flags_ & ~(value & SMB_STATUS_WRITE_CLEAR));
    if (!byte_taken || !running_ || running_->kind != TransactionKind::BlockRead ||
        running_->step != BlockStep::ByteDone) {
        return;
    }
    // The host holds the clock low until the driver has taken the byte; what
    // follows is decided now: LAST_BYTE counts only if it stands at this moment.
    Transaction& transaction = *running_;
    const BlockReadTiming timing = block_read_timing(settings_);
    const int64_t now = clock_.now_ns();
    // last_byte describes the byte just taken. In a two-byte read started without LAST_BYTE, the
    // first clear finds it false and picks up LAST_BYTE from control for byte two; the second
    // clear finds it true and goes on to the stop.
    if (transaction.last_byte) {
        transaction.step = BlockStep::Stop;
        transaction.end_ns = now + timing.stop_ns;
    } else {
        transaction.last_byte = (control_ & SMB_CONTROL_LAST_BYTE) != 0;
        transaction.step = BlockStep::Byte;
        transaction.end_ns = now + timing.byte_ns;
    }
    // With a zero byte time the next byte, or the final done, is there before this write returns.
    catch_up();
}

void HostControllerModel::write_control(uint8_t value) {
    // The start bit is not kept, so it never reads back as set.
    control_ = static_cast<uint8_t>(value & ~SMB_CONTROL_START);
    if (value & SMB_CONTROL_KILL) {
        // Kill wins over a start in the same write. A host held busy by the
        // stuck_busy fault is beyond its reach.
        if (running_) {
            // A killed block read may already have sent data bytes, so end() must still report
            // them. The kill does not go through count_ended() and so does not advance the
            // bus_held count.
            const Transaction killed = *running_;
            running_.reset();
            flags_ |= SMB_STATUS_FAILED;
            end(killed, clock_.now_ns());
        }
        return;
    }
    if (value & SMB_CONTROL_START) {
        start(static_cast<uint8_t>(value & SMB_CONTROL_PROTOCOL_MASK), (value & SMB_CONTROL_LAST_BYTE) != 0);
    }
}

void HostControllerModel::start(uint8_t protocol, bool last_byte) {
    if (busy()) {
        return;  // a start while busy is ignored, as on real hosts
    }
    // A device error left set refuses the next start at once.
    if (flags_ & SMB_STATUS_DEVICE_ERROR) {
        return;
    }
    if (protocol == SMB_PROTOCOL_I2C_BLOCK_READ) {
        start_block_read(last_byte);
        return;
    }
    const bool is_read = (address_ & SMB_ADDRESS_READ) != 0;
    TransactionKind kind;
    if (protocol == SMB_PROTOCOL_BYTE_DATA) {
        kind = is_read ? TransactionKind::ByteDataRead : TransactionKind::ByteDataWrite;
    } else if (protocol == SMB_PROTOCOL_WORD_DATA) {
        kind = is_read ? TransactionKind::WordDataRead : TransactionKind::WordDataWrite;
    } else {
        flags_ |= SMB_STATUS_FAILED;  // only these three protocols are modelled
        return;
    }
    Transaction transaction = load_transaction(kind, command_);
    // Latched now although the bytes move later, so a sample made during the bus time cannot mix
    // into this read. The shift drops the read bit: 0x3B gives slave 0x1D.
    if (is_read && address_ >> 1 == GSENSOR_SLAVE) {
        transaction.sample = device_.latch_data(clock_.now_ns());
    }
    run(transaction, bus_time_ns(settings_, kind));
}

// The byte-by-byte handshake needs the 32-byte buffer off, and the turn-round
// to the read phase needs the write address.
void HostControllerModel::start_block_read(bool last_byte) {
    if ((aux_control_ & SMB_AUX_E32B) != 0 || (address_ & SMB_ADDRESS_READ) != 0) {
        flags_ |= SMB_STATUS_FAILED;
        return;
    }
    Transaction transaction = load_transaction(TransactionKind::BlockRead, data1_);
    transaction.last_byte = last_byte;
    if (address_ >> 1 == GSENSOR_SLAVE) {
        transaction.sample = device_.latch_data(clock_.now_ns());
    }
    run(transaction, block_read_timing(settings_).address_phase_ns);
}

// The transaction gets its own copy of the ports, so writing them while it runs does not change
// it. The braces leave end_ns empty and read_sample and last_byte false.
HostControllerModel::Transaction HostControllerModel::load_transaction(TransactionKind kind,
                                                                       uint8_t first_register) const {
    Transaction transaction{};
    transaction.kind = kind;
    transaction.address = address_;
    transaction.command = first_register;
    transaction.data0 = data0_;
    transaction.data1 = data1_;
    transaction.sample.fifo_index = -1;
    transaction.step = BlockStep::AddressPhase;
    transaction.next_register = first_register;
    return transaction;
}

void HostControllerModel::run(Transaction transaction, int64_t first_step_ns) {
    // Without an end time catch_up() never moves the transaction on, and it stays busy until
    // killed.
    if (!settings_.never_finish) {
        transaction.end_ns = clock_.now_ns() + first_step_ns;
    }
    running_ = transaction;
    catch_up();  // a zero bus time finishes within the start write
}

void HostControllerModel::count_ended() {
    ++ended_transactions_;
    // The other master waits until the driver has taken this outcome in.
    hold_pending_ = settings_.bus_held && ended_transactions_ == settings_.bus_held->after_transactions;
}

void HostControllerModel::complete(Transaction& transaction, int64_t end_ns) {
    count_ended();
    const Faults faults = faults_at(end_ns);
    uint8_t error = address_phase_error(faults, transaction.address >> 1, transaction.command, 1);
    const bool writes = transaction.kind == TransactionKind::ByteDataWrite ||
                        transaction.kind == TransactionKind::WordDataWrite;
    // Asked before the transfer, so the write that brings on the refusal still lands itself.
    if (error == 0 && writes && transaction.address >> 1 == GSENSOR_SLAVE && device_.refuses_writes()) {
        error = SMB_STATUS_DEVICE_ERROR;
    }
    if (error != 0) {
        flags_ |= error;
        // No byte has gone out, so read_sample is false and end() would have nothing to report;
        // the sample stays for the next read.
        return;
    }
    if (transaction.address >> 1 == GSENSOR_SLAVE) {
        transfer_accelerometer(transaction, end_ns);
    } else {
        transfer_eeprom(transaction);
    }
    if (!faults.no_done) {
        flags_ |= SMB_STATUS_DONE;
    }
    end(transaction, end_ns);
}

void HostControllerModel::block_step(int64_t now_ns) {
    Transaction& transaction = *running_;
    switch (transaction.step) {
    case BlockStep::AddressPhase: {
        // The device refuses at the address phase, so a refused register
        // anywhere in a sample's bytes fails the whole read.
        const uint8_t error =
            address_phase_error(faults_at(now_ns), transaction.address >> 1, transaction.command, SAMPLE_BYTES);
        if (error != 0) {
            finish_block_read(error, now_ns);
            return;
        }
        transaction.step = BlockStep::Byte;
        transaction.end_ns = now_ns + block_read_timing(settings_).byte_ns;
        return;
    }
    case BlockStep::Byte:
        block_data_ = read_byte(transaction, transaction.next_register, now_ns);
        // Kept as int so it can run past 255: read_byte() wraps it for the EEPROM (256 becomes 0)
        // but passes it on unwrapped to the accelerometer.
        ++transaction.next_register;
        flags_ |= SMB_STATUS_BYTE_DONE;
        transaction.step = BlockStep::ByteDone;
        // With no due time the loop in catch_up() ends here; write_status() sets the next one when
        // the driver takes the byte.
        transaction.end_ns.reset();
        return;
    case BlockStep::ByteDone:
        return;  // waits for the driver
    case BlockStep::Stop:
        finish_block_read(faults_at(now_ns).no_done ? 0 : SMB_STATUS_DONE, now_ns);
        return;
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): outcome then time, as the status shows them
void HostControllerModel::finish_block_read(uint8_t outcome, int64_t now_ns) {
    // Copied before the reset, because end() needs the sample. An outcome of 0 ends the read with
    // busy clear and no done flag.
    const Transaction finished = *running_;
    running_.reset();
    count_ended();
    flags_ |= outcome;
    end(finished, now_ns);
}

void HostControllerModel::end(const Transaction& transaction, int64_t now_ns) {
    // Only a read that sent a data register uses up the sample; reading other registers leaves the
    // FIFO alone.
    if (transaction.read_sample) {
        device_.data_read_ended(transaction.sample, now_ns);
    }
}

void HostControllerModel::transfer_accelerometer(Transaction& transaction, int64_t now) {
    const int first = transaction.command;
    switch (transaction.kind) {
    case TransactionKind::ByteDataRead:
        data0_ = read_byte(transaction, first, now);
        break;
    case TransactionKind::WordDataRead:
        // Both bytes of an axis come from the one latched sample, so a word read cannot pair
        // halves of two samples.
        data0_ = read_byte(transaction, first, now);
        data1_ = read_byte(transaction, first + 1, now);
        break;
    case TransactionKind::ByteDataWrite:
        device_.write(first, transaction.data0, now);
        break;
    case TransactionKind::WordDataWrite:
        device_.write(first, transaction.data0, now);
        device_.write(first + 1, transaction.data1, now);
        break;
    case TransactionKind::BlockRead:
        break;  // goes byte by byte
    }
}

// Word transfers wrap from the last byte to the first.
void HostControllerModel::transfer_eeprom(const Transaction& transaction) {
    const uint8_t first = transaction.command;
    // The cast does the wrap: 255 + 1 becomes 0.
    const auto second = static_cast<uint8_t>(first + 1);
    switch (transaction.kind) {
    case TransactionKind::ByteDataRead:
        data0_ = eeprom_.read(first);
        break;
    case TransactionKind::WordDataRead:
        data0_ = eeprom_.read(first);
        data1_ = eeprom_.read(second);
        break;
    case TransactionKind::ByteDataWrite:
        eeprom_.write(first, transaction.data0);
        break;
    case TransactionKind::WordDataWrite:
        eeprom_.write(first, transaction.data0);
        eeprom_.write(second, transaction.data1);
        break;
    case TransactionKind::BlockRead:
        break;  // goes byte by byte
    }
}

// The accelerometer's data registers answer from the sample latched at the start.
uint8_t HostControllerModel::read_byte(Transaction& transaction, int reg, int64_t now) {
    if (transaction.address >> 1 != GSENSOR_SLAVE) {
        return eeprom_.read(static_cast<uint8_t>(reg));
    }
    if (is_data_register(reg)) {
        transaction.read_sample = true;
        return transaction.sample.registers[static_cast<size_t>(reg - REG_DATAX0)];
    }
    // Fetched before register_sent(), since sending INT_SOURCE clears its event bits and the
    // driver must still get them.
    const uint8_t value = device_.read(reg, now);
    device_.register_sent(reg);
    return value;
}

HostControllerModel::State HostControllerModel::state() const {
    // Positional, so the order must match State's declaration; most members are uint8_t, and a
    // swap would compile unnoticed. A new member has to be added here and in restore().
    return State{running_,      flags_,        control_,    command_,     address_,
                 data0_,        data1_,        block_data_, aux_control_, ended_transactions_,
                 hold_pending_, held_until_ns_};
}

void HostControllerModel::restore(const State& state) {
    running_ = state.running;
    flags_ = state.flags;
    control_ = state.control;
    command_ = state.command;
    address_ = state.address;
    data0_ = state.data0;
    data1_ = state.data1;
    block_data_ = state.block_data;
    aux_control_ = state.aux_control;
    ended_transactions_ = state.ended_transactions;
    hold_pending_ = state.hold_pending;
    // This and the transaction's end_ns are absolute times, so a restored state makes sense only
    // against the clock it was taken from.
    held_until_ns_ = state.held_until_ns;
}

}  // namespace halvik::sim
