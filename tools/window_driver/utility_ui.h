// What the outside world sees of Halvik_Gsensor_Utility.exe: window captions,
// control ids, commands and texts that drivers of the program look for.
#pragma once

#include <cstdint>

namespace halvik::ui {

// Fixed strings and numbers by which a driver recognises the program's windows and addresses their
// controls. The window lookup matches dialog class and caption, then uses the register list's id
// to tell the main dialog from others. These values must equal those in the program itself, or
// lookups find nothing.
inline constexpr const char *kProgramFile = "Halvik_Gsensor_Utility.exe";
inline constexpr const char *kLibraryFile = "Halvik_Gsensor.dll";
inline constexpr const char *kMainCaption = "Halvik_Gsensor_Utility";
inline constexpr const char *kApplicationTitle = "Halvik_Gsensor_Utility";
inline constexpr const char *kAboutCaption = "About Halvik_Gsensor_Utility";
inline constexpr const char *kAboutVersionText = "Halvik_Gsensor_Utility, Version 1.0 x64";
inline constexpr const char *kAboutMenuText = "&About Halvik_Gsensor_Utility...";
// The system's class for dialogs, which message boxes share, so class alone does not identify a
// window.
inline constexpr const char *kDialogClass = "#32770";

inline constexpr const char *kLoadLibraryFailed = "Load library failed!!!";
inline constexpr const char *kInitializeFailed = "Initialize G-Sensor failed!!!";
inline constexpr const char *kWriteFailed = "Set Gsensor Data Failed!!!";

inline constexpr int kRegIndexCombo = 1000;
inline constexpr int kReadButton = 1001;
inline constexpr int kReadValueField = 1002;
inline constexpr int kWriteButton = 1003;
inline constexpr int kWriteValueField = 1004;
inline constexpr int kRegisterList = 1005;
inline constexpr int kRefreshButton = 1006;
inline constexpr int kAxisXField = 1007;
inline constexpr int kAxisYField = 1008;
inline constexpr int kAxisZField = 1009;
// Indexed 0 to 2 for X, Y and Z, so index 1 gives 1008.
inline constexpr int kAxisFields[3] = {kAxisXField, kAxisYField, kAxisZField};

inline constexpr unsigned kAboutCommand = 16;
inline constexpr std::uintptr_t kAxisTimerId = 1;

}  // namespace halvik::ui
