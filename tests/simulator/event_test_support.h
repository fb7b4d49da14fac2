// A device driven on an instant bus (bus_us=0), so register writes land at the
// moment a test names, with motion scripted through a motion file or the
// shorthand items, for the tests of event detection, sleep and trigger mode.
#pragma once

#include "inpout_sim.h"
#include "sim_test_support.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace halvik::sim::testing {

constexpr int64_t MS = 1000000;
constexpr int64_t PERIOD_100_HZ = 10 * MS;
constexpr uint8_t RATE_100_HZ = 0x0A;
constexpr uint8_t FIFO_STREAM = 0x80;
constexpr uint8_t FIFO_TRIGGER = 0xC0;

// Readings held from t_ms on, until the next step.
struct MotionStep {
    double t_ms;
    double x_mg, y_mg, z_mg;
};

using RegisterWrites = std::vector<std::pair<uint8_t, uint8_t>>;

class EventDevice : public SimulatorTest {
protected:
    // A file only this test uses; removed at the end.
    std::string temp_path(const std::string& stem) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test) {
            c = c == '/' ? '_' : c;
        }
        const std::string path = ::testing::TempDir() + stem + "_" + test + ".csv";
        files_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const std::string& file : files_) {
            (void)std::remove(file.c_str());
        }
    }

    std::string motion_file_text(const std::string& text) {
        const std::string path = temp_path("motion" + std::to_string(files_.size()));
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Steps: each value holds from its time to the next, so a sample made at a
    // step's time already feels it.
    std::string motion_of(const std::vector<MotionStep>& steps) {
        std::string text = "t_ms,x_mg,y_mg,z_mg\n";
        char row[160];
        for (size_t i = 0; i < steps.size(); ++i) {
            const MotionStep& s = steps[i];
            if (i > 0) {
                const MotionStep& p = steps[i - 1];
                (void)std::snprintf(row, sizeof row, "%.6f,%.3f,%.3f,%.3f\n", s.t_ms - 0.000001, p.x_mg, p.y_mg,
                                    p.z_mg);
                text += row;
            }
            (void)std::snprintf(row, sizeof row, "%.6f,%.3f,%.3f,%.3f\n", s.t_ms, s.x_mg, s.y_mg, s.z_mg);
            text += row;
        }
        return "motion=" + motion_file_text(text);
    }

    // A byte-data write that lands now.
    void set(uint8_t reg, uint8_t value) {
        start_byte_write(reg, value);
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
    }
    uint8_t get(uint8_t reg) {
        start_byte_read(reg);
        const uint8_t value = read(SMB_OFFSET_DATA0);
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        return value;
    }
    // The settings, the registers, then measuring at 100 Hz from now: sample k
    // is made k x 10 ms from here.
    void start(const std::string& settings, const RegisterWrites& registers, uint8_t power_ctl = 0) {
        configure("bus_us=0;no_noise;" + settings);
        set(REG_BW_RATE, RATE_100_HZ);
        for (const auto& [reg, value] : registers) {
            set(reg, value);
        }
        start_ns_ = clock.now_ns();
        set(REG_POWER_CTL, static_cast<uint8_t>(POWER_CTL_MEASURE | power_ctl));
    }
    // Time since measuring started.
    void at_ms(double ms) {
        const int64_t target = start_ns_ + static_cast<int64_t>(ms * MS);
        ASSERT_GE(target, clock.now_ns());
        clock.advance_ns(target - clock.now_ns());
    }
    uint8_t events() { return static_cast<uint8_t>(sim.peek_register(REG_INT_SOURCE) & INT_EVENTS); }
    int64_t event_us(int which) { return sim.event_time_us(which); }
    // The sample the data registers show, under `sequence`.
    int64_t shown() { return shown_sample(); }
    int entries() { return sim.peek_register(REG_FIFO_STATUS) & 0x3F; }

    int64_t start_ns_ = 0;

private:
    std::vector<std::string> files_;
};

}  // namespace halvik::sim::testing
