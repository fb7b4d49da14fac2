// One run of Halvik_Gsensor_Utility.exe on the simulated sensor, driven from
// the test process as a user would drive it.
#pragma once

#include "child_process.h"
#include "port_log.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace halvik::gui {

// Generous: program start under Wine on a loaded machine can take seconds.
inline constexpr DWORD kWindowTimeoutMs = 30000;
inline constexpr DWORD kHandlerTimeoutMs = 20000;
inline constexpr DWORD kExitTimeoutMs = 20000;

struct LaunchOptions {
    // Stand-in settings on top of an instant bus and the port log.
    std::string simSettings;
    // Folder and file name of the program; by default the one beside the test.
    std::string folder;
    std::string programFile;
    // Off: the stand-in's defaults, no log (the benchmark's timing).
    bool instantBusWithLog = true;
    // On the tests' own virtual desktop (see test_desktop.h); off: the display's.
    bool ownDesktop = true;
};

struct MessageBoxSeen {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
};

struct ButtonOutcome {
    bool finished = false;                // the click's handler returned
    std::optional<MessageBoxSeen> box;    // a message box it showed, answered with OK
};

class UtilitySession {
public:
    explicit UtilitySession(const std::string &simSettings);
    explicit UtilitySession(const LaunchOptions &options);
    UtilitySession(const UtilitySession &) = delete;
    UtilitySession &operator=(const UtilitySession &) = delete;
    ~UtilitySession();  // kills the program if it still runs, removes the log

    // Empty when the program started.
    const std::string &StartError() const { return startError_; }
    const process::ChildProcess &Process() const { return process_; }
    const PortLogFile &Log() const { return log_; }

    // The main dialog once it is shown, which is after its start-up has run.
    HWND WaitForDialog();
    HWND Dialog() const { return dialog_; }
    HWND Control(int id) const;
    std::string Text(int id) const;

    // Waits for a message box of the program with the application title, reads
    // it and presses its OK button.
    std::optional<MessageBoxSeen> AnswerMessageBox(DWORD timeoutMs = kWindowTimeoutMs);

    // Clicks a button of the main dialog and waits until its handler returns,
    // answering a message box if the handler shows one.
    ButtonOutcome Press(int buttonId);

    // Delivers WM_TIMER with this id and waits until the dialog has handled it.
    void Tick(std::uintptr_t timerId);

    std::optional<DWORD> WaitForExit(DWORD timeoutMs = kExitTimeoutMs) const { return process_.WaitForExit(timeoutMs); }

private:
    void Launch(const LaunchOptions &options);
    HWND WaitForMessageBox(DWORD timeoutMs) const;

    std::string applicationTitle_;
    process::ChildProcess process_;
    PortLogFile log_;
    std::string startError_;
    HWND dialog_ = nullptr;
};

}  // namespace halvik::gui
