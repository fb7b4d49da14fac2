// A simulator on a hand-driven clock with an in-memory log, and the port
// helpers the model tests share.
#pragma once

#include "port_io_simulator.h"
#include "sim_constants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvik::sim::testing {

class FakeClock final : public Clock {
public:
    int64_t now_ns() const override { return now_; }
    void advance_ns(int64_t ns) { now_ += ns; }
    void advance_us(double us) { now_ += static_cast<int64_t>(us * 1000.0); }
    void advance_s(double s) { now_ += static_cast<int64_t>(s * 1e9); }

private:
    int64_t now_ = 1000000000;  // away from zero, so no test relies on an origin of 0
};

// Lines land in a vector the test owns; the path is kept to check which file was asked for.
class MemoryLog {
public:
    std::vector<std::string> lines;
    std::vector<std::string> opened_paths;
    bool refuse_open = false;

    LogOpener opener() {
        return [this](const std::string& path) -> std::unique_ptr<LogSink> {
            if (refuse_open) {
                return nullptr;
            }
            opened_paths.push_back(path);
            return std::make_unique<Sink>(lines);
        };
    }

private:
    class Sink final : public LogSink {
    public:
        explicit Sink(std::vector<std::string>& lines) : lines_(lines) {}
        void write_line(std::string_view line) override { lines_.emplace_back(line); }

    private:
        std::vector<std::string>& lines_;
    };
};

constexpr uint8_t ADDRESS_WRITE = GSENSOR_SLAVE << 1;
constexpr uint8_t ADDRESS_READ = ADDRESS_WRITE | SMB_ADDRESS_READ;
constexpr uint8_t START_BYTE_DATA = SMB_CONTROL_START | SMB_PROTOCOL_BYTE_DATA;
constexpr uint8_t START_WORD_DATA = SMB_CONTROL_START | SMB_PROTOCOL_WORD_DATA;

// Bus times at the default 100 kHz.
constexpr double BYTE_WRITE_US = 290.0;
constexpr double BYTE_READ_US = 390.0;
constexpr double WORD_READ_US = 480.0;
// Longer than any modelled transaction.
constexpr double WELL_PAST_US = 10000.0;

class SimulatorTest : public ::testing::Test {
protected:
    FakeClock clock;
    MemoryLog log;
    PortIoSimulator sim{clock, log.opener()};

    void configure(const std::string& text) { ASSERT_TRUE(sim.configure(text)) << text; }

    void write(uint8_t offset, uint8_t value) { sim.write_port(SMB_BASE + offset, value); }
    uint8_t read(uint8_t offset) { return sim.read_port(SMB_BASE + offset); }
    uint8_t status() { return read(SMB_OFFSET_STATUS); }

    // Transactions as a driver starts them; they do not wait for the end.
    void start_byte_write(uint8_t reg, uint8_t value, uint8_t address = ADDRESS_WRITE) {
        write(SMB_OFFSET_ADDRESS, address);
        write(SMB_OFFSET_COMMAND, reg);
        write(SMB_OFFSET_DATA0, value);
        write(SMB_OFFSET_CONTROL, START_BYTE_DATA);
    }
    void start_byte_read(uint8_t reg, uint8_t address = ADDRESS_READ) {
        write(SMB_OFFSET_ADDRESS, address);
        write(SMB_OFFSET_COMMAND, reg);
        write(SMB_OFFSET_CONTROL, START_BYTE_DATA);
    }
    void start_word_read(uint8_t reg) {
        write(SMB_OFFSET_ADDRESS, ADDRESS_READ);
        write(SMB_OFFSET_COMMAND, reg);
        write(SMB_OFFSET_CONTROL, START_WORD_DATA);
    }

    // Complete transactions that acknowledge done, as the library does.
    void finish() {
        clock.advance_us(WELL_PAST_US);
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
    }
    void write_register(uint8_t reg, uint8_t value) {
        start_byte_write(reg, value);
        finish();
    }
    uint8_t read_register(uint8_t reg) {
        start_byte_read(reg);
        clock.advance_us(WELL_PAST_US);
        const uint8_t value = read(SMB_OFFSET_DATA0);
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        return value;
    }
    int16_t read_sample(uint8_t first_reg) {
        start_word_read(first_reg);
        clock.advance_us(WELL_PAST_US);
        const auto value = static_cast<uint16_t>(read(SMB_OFFSET_DATA0) | read(SMB_OFFSET_DATA1) << 8);
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        return static_cast<int16_t>(value);
    }
};

}  // namespace halvik::sim::testing
