// The optional trace of every port access and life event, one line each:
// "W E004 3B", "R E000 02", "OPEN 1", "LOAD", "UNLOAD", "EXIT". On a shared
// bus a port access carries the bus-wide number of the access: "W E004 3B #17".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace halvik::sim {

class LogSink {
public:
    virtual ~LogSink() = default;
    // One line without its line end; it must reach its destination before returning.
    virtual void write_line(std::string_view line) = 0;
};

class PortLog {
public:
    void open(std::unique_ptr<LogSink> sink);
    void close();
    bool is_open() const { return sink_ != nullptr; }

    // `sequence`: the access's number on a shared bus; 0 on a private one.
    void port_write(uint16_t port, uint8_t value, uint64_t sequence = 0);
    void port_read(uint16_t port, uint8_t value, uint64_t sequence = 0);
    void driver_open_query(bool open);
    void event(std::string_view name);

private:
    void port_access(char direction, uint16_t port, uint8_t value, uint64_t sequence);

    std::unique_ptr<LogSink> sink_;
};

std::string format_port_access(char direction, uint16_t port, uint8_t value, uint64_t sequence = 0);

}  // namespace halvik::sim
