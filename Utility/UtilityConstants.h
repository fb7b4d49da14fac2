// Fixed values and texts of the utility's behaviour.
#pragma once

#include <cstdint>

// Start-up and shell.
inline constexpr char SETTINGS_ROOT_KEY[] = "Local AppWizard-Generated Applications";
inline constexpr char MSG_LOAD_LIBRARY_FAILED[] = "Load library failed!!!";
inline constexpr char MSG_INIT_GSENSOR_FAILED[] = "Initialize G-Sensor failed!!!";
// The system-menu commands keep their low four bits for the system's own use.
inline constexpr unsigned SYSCOMMAND_ID_MASK = 0xFFF0;

// Register panel.
inline constexpr int DEFAULT_REGISTER_CHOICE = 17; // "45 : POWER_CTL"
inline constexpr char DEFAULT_WRITE_TEXT[] = "0A";
inline constexpr char READ_VALUE_FORMAT[] = "%02X";
inline constexpr char MSG_WRITE_FAILED[] = "Set Gsensor Data Failed!!!";
inline constexpr char MSG_INVALID_WRITE_TEXT[] = "Invalid value. Enter one byte in hexadecimal, for example 0xFF or FF.";

// Register map view.
inline constexpr char MAP_VALUE_FORMAT[] = "%02X "; // the trailing blank belongs to the format

// Live axis display.
inline constexpr uintptr_t AXIS_TIMER_ID = 1;
inline constexpr unsigned AXIS_TIMER_PERIOD_MS = 300;
inline constexpr char AXIS_VALUE_FORMAT[] = "%d";

// Shown in place of a value whose read failed.
inline constexpr char READ_FAILED_TEXT[] = "?";
