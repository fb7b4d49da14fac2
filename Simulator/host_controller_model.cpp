#include "host_controller_model.h"

#include "sim_constants.h"

namespace halvik::sim {

HostControllerModel::HostControllerModel(const Clock& clock, const SimSettings& settings,
                                         AccelerometerModel& device, EepromModel& eeprom)
    : clock_(clock), settings_(settings), device_(device), eeprom_(eeprom) {}

void HostControllerModel::power_on() {
    running_.reset();
    flags_ = 0;
    control_ = 0;
    command_ = 0;
    address_ = 0;
    data0_ = 0;
    data1_ = 0;
    ended_transactions_ = 0;
    hold_pending_ = false;
    held_until_ns_ = 0;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): port then value, as Out32 takes them
void HostControllerModel::write(uint8_t offset, uint8_t value) {
    catch_up();
    switch (offset) {
    case SMB_OFFSET_STATUS:
        if (hold_pending_ && (flags_ & value & SMB_STATUS_WRITE_CLEAR) != 0) {
            hold_pending_ = false;
            held_until_ns_ = clock_.now_ns() + static_cast<int64_t>(settings_.bus_held->ms) * 1000000;
        }
        flags_ = static_cast<uint8_t>(flags_ & ~(value & SMB_STATUS_WRITE_CLEAR));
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
    default:
        break;
    }
}

uint8_t HostControllerModel::read(uint8_t offset) {
    catch_up();
    switch (offset) {
    case SMB_OFFSET_STATUS:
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
    default:
        return 0;
    }
}

void HostControllerModel::raise_flags(uint8_t flags) {
    flags_ = static_cast<uint8_t>(flags_ | (flags & SMB_STATUS_WRITE_CLEAR));
}

void HostControllerModel::catch_up() {
    if (running_ && running_->end_ns && clock_.now_ns() >= *running_->end_ns) {
        const Transaction finished = *running_;
        running_.reset();
        complete(finished, *finished.end_ns);
    }
}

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

bool HostControllerModel::busy() const {
    const int64_t now = clock_.now_ns();
    return running_.has_value() || now < held_until_ns_ || faults_at(now).stuck_busy;
}

void HostControllerModel::write_control(uint8_t value) {
    control_ = static_cast<uint8_t>(value & ~SMB_CONTROL_START);
    if (value & SMB_CONTROL_KILL) {
        // Kill wins over a start in the same write. A host held busy by the
        // stuck_busy fault is beyond its reach.
        if (running_) {
            running_.reset();
            flags_ |= SMB_STATUS_FAILED;
        }
        return;
    }
    if (value & SMB_CONTROL_START) {
        start(static_cast<uint8_t>(value & SMB_CONTROL_PROTOCOL_MASK));
    }
}

void HostControllerModel::start(uint8_t protocol) {
    if (busy()) {
        return;  // a start while busy is ignored, as on real hosts
    }
    // A device error left set refuses the next start at once.
    if (flags_ & SMB_STATUS_DEVICE_ERROR) {
        return;
    }
    const bool is_read = (address_ & SMB_ADDRESS_READ) != 0;
    TransactionKind kind;
    if (protocol == SMB_PROTOCOL_BYTE_DATA) {
        kind = is_read ? TransactionKind::ByteDataRead : TransactionKind::ByteDataWrite;
    } else if (protocol == SMB_PROTOCOL_WORD_DATA) {
        kind = is_read ? TransactionKind::WordDataRead : TransactionKind::WordDataWrite;
    } else {
        flags_ |= SMB_STATUS_FAILED;  // only the byte-data and word-data protocols are modelled
        return;
    }
    Transaction transaction{kind, address_, command_, data0_, data1_, std::nullopt};
    if (!settings_.never_finish) {
        transaction.end_ns = clock_.now_ns() + bus_time_ns(settings_, kind);
    }
    running_ = transaction;
    catch_up();  // a zero bus time finishes within the start write
}

void HostControllerModel::complete(const Transaction& transaction, int64_t end_ns) {
    ++ended_transactions_;
    // The other master waits until the driver has taken this outcome in.
    hold_pending_ = settings_.bus_held && ended_transactions_ == settings_.bus_held->after_transactions;
    const Faults faults = faults_at(end_ns);
    if (faults.bus_error) {
        flags_ |= SMB_STATUS_BUS_ERROR;
        return;
    }
    const uint8_t slave = transaction.address >> 1;
    const bool device_answers = !faults.no_device && (slave == GSENSOR_SLAVE || slave == EEPROM_SLAVE);
    const bool refused = settings_.nacked_commands.test(transaction.command) ||
                         (faults.refused_command != 0 && faults.refused_command == transaction.command);
    if (!device_answers || refused) {
        flags_ |= SMB_STATUS_DEVICE_ERROR;
        return;
    }
    if (slave == GSENSOR_SLAVE) {
        transfer_accelerometer(transaction, end_ns);
    } else {
        transfer_eeprom(transaction);
    }
    if (!faults.no_done) {
        flags_ |= SMB_STATUS_DONE;
    }
}

void HostControllerModel::transfer_accelerometer(const Transaction& transaction, int64_t now) {
    const int first = transaction.command;
    switch (transaction.kind) {
    case TransactionKind::ByteDataRead:
        data0_ = device_.read(first, now);
        break;
    case TransactionKind::WordDataRead:
        data0_ = device_.read(first, now);
        data1_ = device_.read(first + 1, now);
        break;
    case TransactionKind::ByteDataWrite:
        device_.write(first, transaction.data0, now);
        break;
    case TransactionKind::WordDataWrite:
        device_.write(first, transaction.data0, now);
        device_.write(first + 1, transaction.data1, now);
        break;
    }
}

// Word transfers wrap from the last byte to the first.
void HostControllerModel::transfer_eeprom(const Transaction& transaction) {
    const uint8_t first = transaction.command;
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
    }
}

HostControllerModel::State HostControllerModel::state() const {
    return State{running_, flags_, control_, command_, address_, data0_, data1_,
                 ended_transactions_, hold_pending_, held_until_ns_};
}

void HostControllerModel::restore(const State& state) {
    running_ = state.running;
    flags_ = state.flags;
    control_ = state.control;
    command_ = state.command;
    address_ = state.address;
    data0_ = state.data0;
    data1_ = state.data1;
    ended_transactions_ = state.ended_transactions;
    hold_pending_ = state.hold_pending;
    held_until_ns_ = state.held_until_ns;
}

}  // namespace halvik::sim
