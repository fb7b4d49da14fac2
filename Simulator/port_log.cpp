/*
 * Formats port accesses as text lines and hands them, with life events, to the one sink it owns.
 * Reads and writes differ only in their direction letter and share one path; an event's name goes
 * out unchanged. While no sink is open, each call is dropped without an error.
 */
#include "port_log.h"

#include <cstdio>

namespace halvik::sim {

std::string format_port_access(char direction, uint16_t port, uint8_t value, uint64_t sequence) {
    char line[40];
    // At most 31 characters, so the length it returns tells nothing.
    if (sequence == 0) {
        (void)std::snprintf(line, sizeof line, "%c %04X %02X", direction, static_cast<unsigned>(port),
                            static_cast<unsigned>(value));
    } else {
        (void)std::snprintf(line, sizeof line, "%c %04X %02X #%llu", direction, static_cast<unsigned>(port),
                            static_cast<unsigned>(value), static_cast<unsigned long long>(sequence));
    }
    return line;
}

void PortLog::open(std::unique_ptr<LogSink> sink) {
    sink_ = std::move(sink);
}

void PortLog::close() {
    sink_.reset();
}

void PortLog::port_write(uint16_t port, uint8_t value, uint64_t sequence) {
    port_access('W', port, value, sequence);
}

void PortLog::port_read(uint16_t port, uint8_t value, uint64_t sequence) {
    port_access('R', port, value, sequence);
}

void PortLog::driver_open_query(bool open) {
    event(open ? "OPEN 1" : "OPEN 0");
}

void PortLog::event(std::string_view name) {
    if (sink_) {
        sink_->write_line(name);
    }
}

void PortLog::port_access(char direction, uint16_t port, uint8_t value, uint64_t sequence) {
    if (sink_) {
        // The formatted string is a temporary that dies after this statement, so a sink must not
        // keep the view once write_line returns.
        sink_->write_line(format_port_access(direction, port, value, sequence));
    }
}

}  // namespace halvik::sim
