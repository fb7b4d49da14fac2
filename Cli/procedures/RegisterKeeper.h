// What a procedure does to the device's settings: the registers it changes are read
// first and written back at its end, whatever way it ends; its settings are fields of
// the field table, each register written once per step.
#pragma once

#include "SensorBus.h"
#include "SetCommand.h"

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
    int32_t result;
    uint8_t reg = 0;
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
    // The fields over the registers' remembered (or last written) values: one write per register.
    BusStep Apply(const std::vector<FieldSetting>& settings);
    // Writes each register written since back as found, all of them even after a failure; the first failure.
    BusStep Restore();

private:
    SensorBus& bus_;
    std::vector<std::pair<uint8_t, uint8_t>> found_;
    std::vector<std::pair<uint8_t, uint8_t>> current_;
    std::vector<uint8_t> written_;
    bool restored_ = true;
};

// The settings as field assignments; a setting the field refuses is a mistake in the program.
std::vector<FieldAssignment> SettingsToAssignments(const std::vector<FieldSetting>& settings);
