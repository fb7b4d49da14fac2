#include "port_io_simulator.h"

#include "sim_constants.h"

#include <utility>

namespace halvik::sim {

namespace {
constexpr double NS_PER_US = 1000.0;
}

PortIoSimulator::PortIoSimulator(const Clock& clock, LogOpener open_log)
    : clock_(clock), open_log_(std::move(open_log)), device_(settings_), host_(clock, settings_, device_) {
    reset();
}

bool PortIoSimulator::is_driver_open() {
    const bool open = !settings_.driver_closed;
    log_.driver_open_query(open);
    return open;
}

void PortIoSimulator::write_port(uint16_t port, uint8_t value) {
    log_.port_write(port, value);
    if (in_host_block(port) && !settings_.driver_closed) {
        host_.write(static_cast<uint8_t>(port - SMB_BASE), value);
    }
}

uint8_t PortIoSimulator::read_port(uint16_t port) {
    uint8_t value = FLOATING_BUS_VALUE;
    if (in_host_block(port) && !settings_.driver_closed) {
        value = host_.read(static_cast<uint8_t>(port - SMB_BASE));
    }
    log_.port_read(port, value);
    return value;
}

bool PortIoSimulator::configure(std::string_view text) {
    const auto change = parse_settings(text);
    if (!change) {
        return false;
    }
    std::unique_ptr<LogSink> new_log;
    if (change->log_path) {
        new_log = open_log_ ? open_log_(*change->log_path) : nullptr;
        if (!new_log) {
            return false;
        }
    }
    // Let a running transaction finish under the settings it started with.
    host_.catch_up();
    apply_settings(*change, settings_);
    if (change->chaos) {
        settings_.chaos->start_quietly(clock_.now_ns());
    }
    host_.raise_flags(change->stale_status);
    if (new_log) {
        log_.open(std::move(new_log));
    }
    return true;
}

void PortIoSimulator::reset() {
    settings_ = SimSettings();
    device_.power_on(clock_.now_ns());
    host_.power_on();
    log_.close();
}

uint8_t PortIoSimulator::peek_register(uint8_t reg) {
    host_.catch_up();
    return device_.read(reg, clock_.now_ns());
}

double PortIoSimulator::bus_time_us(int32_t kind) const {
    if (kind < static_cast<int32_t>(TransactionKind::ByteDataWrite) ||
        kind > static_cast<int32_t>(TransactionKind::WordDataRead)) {
        return 0.0;
    }
    return static_cast<double>(bus_time_ns(settings_, static_cast<TransactionKind>(kind))) / NS_PER_US;
}

void PortIoSimulator::note_load() {
    log_.event("LOAD");
}

void PortIoSimulator::note_unload() {
    log_.event("UNLOAD");
    log_.close();
}

void PortIoSimulator::note_process_exit() {
    log_.event("EXIT");
    log_.close();
}

bool PortIoSimulator::in_host_block(uint16_t port) {
    return port >= SMB_BASE && port < SMB_BASE + SMB_PORT_COUNT;
}

}  // namespace halvik::sim
