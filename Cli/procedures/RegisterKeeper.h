// What a procedure does to the device's settings: the registers it changes are read
// first and written back at its end, whatever way it ends; its settings are fields of
// the field table, each register written once per step.
#pragma once

#include "RegisterSteps.h"
#include "SensorBus.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// A field and its value as 'set' takes it ("rate", "100").
struct FieldSetting
{
    std::string_view field;
    std::string_view value;
};

// Where the bus failed, if it did.
struct BusStep
{
    BusResult result;
    uint8_t reg = 0;
    uint8_t value = 0; // what a write wrote
    bool Failed() const;
};

class RegisterKeeper
{
public:
    explicit RegisterKeeper(SensorBus& bus) : bus_(bus) {}
    RegisterKeeper(const RegisterKeeper&) = delete;
    RegisterKeeper& operator=(const RegisterKeeper&) = delete;
    // A last resort for a path that skipped Restore.
    ~RegisterKeeper();

    // Reads every register the settings touch, in order of first mention; restored in that order.
    BusStep Remember(const std::vector<FieldSetting>& settings);
    // The same for registers named by number.
    BusStep Remember(const std::vector<uint8_t>& registers);
    // A write that comes before the others when putting back, once anything was written:
    // FIFO_CTL := bypass, so the FIFO is empty and still while the rest go back.
    void RestoreFirst(uint8_t reg, uint8_t value) { first_ = {{reg, value}}; }
    // One remembered register set whole; put back at the end even when this write failed,
    // since a failed write may still have landed.
    BusStep Write(uint8_t reg, uint8_t value);
    // A remembered register as it was found; 0 for one not remembered.
    uint8_t Found(uint8_t reg) const;
    // The fields over the registers' remembered (or last written) values: one write per register.
    BusStep Apply(const std::vector<FieldSetting>& settings);
    // Writes each register written since back as found, all of them even after a failure; the first failure.
    BusStep Restore();
    // The same, with every write that failed.
    std::vector<BusStep> RestoreEach();

private:
    SensorBus& bus_;
    std::vector<std::pair<uint8_t, uint8_t>> found_;
    std::vector<std::pair<uint8_t, uint8_t>> current_;
    std::vector<uint8_t> written_;
    bool restored_ = true;
    std::vector<std::pair<uint8_t, uint8_t>> first_;
};

// The settings as field assignments; a setting the field refuses is a mistake in the program.
std::vector<FieldAssignment> SettingsToAssignments(const std::vector<FieldSetting>& settings);
