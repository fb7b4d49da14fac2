// The whole stand-in behind the driver library's entry points: port decoding,
// the host controller and the accelerometer, the settings and the port log.
#pragma once

#include "accelerometer_model.h"
#include "host_controller_model.h"
#include "port_log.h"
#include "sim_clock.h"
#include "sim_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvik::sim {

// Opens the destination of `log=PATH`; null when it cannot.
using LogOpener = std::function<std::unique_ptr<LogSink>(const std::string& path)>;

class PortIoSimulator {
public:
    PortIoSimulator(const Clock& clock, LogOpener open_log);
    PortIoSimulator(const PortIoSimulator&) = delete;
    PortIoSimulator& operator=(const PortIoSimulator&) = delete;

    // The three entry points of the driver library.
    bool is_driver_open();
    void write_port(uint16_t port, uint8_t value);
    uint8_t read_port(uint16_t port);

    // Applies a settings text on top of the current state. False, with nothing
    // applied, when the text is malformed or its log file cannot be opened.
    bool configure(std::string_view text);
    // Power-on state with every setting at its default and the log closed.
    void reset();
    uint8_t peek_register(uint8_t reg);
    // Zero for an unknown kind.
    double bus_time_us(int32_t kind) const;

    // Life events of the DLL, recorded in the log.
    void note_load();
    void note_unload();
    void note_process_exit();

private:
    static bool in_host_block(uint16_t port);

    const Clock& clock_;
    LogOpener open_log_;
    SimSettings settings_;
    AccelerometerModel device_;
    HostControllerModel host_;
    PortLog log_;
};

}  // namespace halvik::sim
