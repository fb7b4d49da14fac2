// Helpers for tests that run the built library with a port-I/O driver library
// under Wine: folders, the stand-in's port log, its settings, and the stand-in
// held by the test itself.
#ifndef HALVIK_TESTS_DRIVER_TEST_SUPPORT_H
#define HALVIK_TESTS_DRIVER_TEST_SUPPORT_H

#include <windows.h>

#include <string>
#include <vector>

#include "inpout_sim.h"

namespace halvik_test {

constexpr const char *DRIVER_FILE = "inpoutx64.dll";

// The folder of the running test program, without a trailing separator.
std::string Program_Dir();

bool Driver_Loaded();

// The stand-in's port log in the program's folder, emptied on creation.
class Port_Log {
public:
    explicit Port_Log(const std::string &name);
    ~Port_Log();
    const std::string &Path() const { return path_; }
    std::vector<std::string> Lines() const;
    // The port accesses ("R ..." and "W ...") logged after the first `skip` lines.
    std::vector<std::string> Port_Lines(size_t skip = 0) const;
    int Count(const std::string &line) const;

private:
    std::string path_;
};

// Sets HALVIK_INPOUT_SIM, which the stand-in reads when it is loaded, for
// the guard's lifetime.
class Standin_Settings {
public:
    explicit Standin_Settings(const std::string &settings);
    ~Standin_Settings();
    Standin_Settings(const Standin_Settings &) = delete;
    Standin_Settings &operator=(const Standin_Settings &) = delete;
};

// The stand-in loaded by the test, for its Sim_ controls. While the test holds
// it the library's own load and release do not unload it.
class Held_Standin {
public:
    Held_Standin();
    ~Held_Standin();
    Held_Standin(const Held_Standin &) = delete;
    Held_Standin &operator=(const Held_Standin &) = delete;

    bool Loaded() const { return module_ != nullptr; }
    bool Configure(const std::string &settings) const { return configure_(settings.c_str()) == 1; }
    void Reset() const { reset_(); }
    uint8_t Peek(uint8_t reg) const { return peek_(reg); }
    double Bus_Time_Us(int32_t kind) const { return bus_time_(kind); }

private:
    HMODULE module_;
    Sim_Configure_Fn configure_ = nullptr;
    Sim_Reset_Fn reset_ = nullptr;
    Sim_Peek_Register_Fn peek_ = nullptr;
    Sim_Bus_Time_Us_Fn bus_time_ = nullptr;
};

}  // namespace halvik_test

#endif
