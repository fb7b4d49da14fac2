/*
 * Starts the program with its simulator settings and drives it from the test process through its
 * windows. WaitForDialog has to succeed before controls are read, pressed or ticked, because it
 * alone stores the dialog handle they use. Message boxes are looked up by process id and
 * application title, which Launch derives from the program's file name.
 */
#include "utility_session.h"

#include "controls.h"
#include "message_box.h"
#include "polling.h"
#include "temp_folder.h"
#include "test_desktop.h"
#include "utility_ui.h"
#include "window_lookup.h"

namespace halvik::gui {

namespace {

constexpr const char *kSimSettingsVariable = "HALVIK_INPOUT_SIM";
constexpr const char *kInstantBus = "bus_us=0";

std::string TitleOf(const std::string &programFile) {
    // Halvik_Gsensor_Utility.exe gives Halvik_Gsensor_Utility; a name without a dot is kept whole.
    const size_t dot = programFile.rfind('.');
    return dot == std::string::npos ? programFile : programFile.substr(0, dot);
}

}  // namespace

UtilitySession::UtilitySession(const std::string &simSettings) : log_("") {
    LaunchOptions options;
    options.simSettings = simSettings;
    Launch(options);
}

UtilitySession::UtilitySession(const LaunchOptions &options) : log_("") { Launch(options); }

UtilitySession::~UtilitySession() {
    process_.Kill();
    if (!log_.Path().empty()) {
        DeleteFileA(log_.Path().c_str());
    }
}

void UtilitySession::Launch(const LaunchOptions &options) {
    const std::string folder = options.folder.empty() ? process::OwnFolder() : options.folder;
    const std::string programFile = options.programFile.empty() ? ui::kProgramFile : options.programFile;
    applicationTitle_ = TitleOf(programFile);
    // The result is not needed here: if the desktop cannot be used, the program starts on the
    // thread's current one.
    if (options.ownDesktop) {
        EnterTestDesktop();
    }

    std::string settings = options.simSettings;
    if (options.instantBusWithLog) {
        log_ = PortLogFile(UniqueTempPath("halvik_port", ".log"));
        // Caller settings of a=1 give bus_us=0;log=<path>;a=1. Without any, the trailing semicolon
        // is left out too.
        settings = std::string(kInstantBus) + ";log=" + log_.Path() + (settings.empty() ? "" : ";" + settings);
    }
    if (auto error = process_.Start(folder + programFile, {{kSimSettingsVariable, settings}})) {
        startError_ = *error;
    }
}

HWND UtilitySession::WaitForDialog() {
    const DWORD processId = process_.Id();
    // An exit of the program also ends the wait, so a failed start-up does not use up the timeout;
    // the result is then null.
    ui::WaitUntil([&] { return (dialog_ = ui::FindMainDialog(processId, true)) != nullptr || !process_.Running(); },
                  kWindowTimeoutMs);
    return dialog_;
}

HWND UtilitySession::Control(int id) const { return ui::Control(dialog_, id); }

std::string UtilitySession::Text(int id) const { return ui::WindowText(Control(id)); }

HWND UtilitySession::WaitForMessageBox(DWORD timeoutMs) const {
    HWND box = nullptr;
    const DWORD processId = process_.Id();
    ui::WaitUntil([&] { return (box = ui::FindOtherDialog(processId, applicationTitle_)) != nullptr; }, timeoutMs);
    return box;
}

std::optional<MessageBoxSeen> UtilitySession::AnswerMessageBox(DWORD timeoutMs) {
    HWND box = WaitForMessageBox(timeoutMs);
    if (box == nullptr) {
        return std::nullopt;
    }
    // Text and owner are read before OK is pressed, because the window is gone afterwards.
    MessageBoxSeen seen{applicationTitle_, ui::MessageBoxText(box), GetWindow(box, GW_OWNER)};
    if (!ui::PressOk(box, kWindowTimeoutMs)) {
        seen.text += " (could not be closed with OK)";
    }
    return seen;
}

ButtonOutcome UtilitySession::Press(int buttonId) {
    ButtonOutcome outcome;
    // The click must not block here: a handler that shows a message box returns only after the box
    // has been answered, which happens further down.
    ui::PendingMessage click = ui::Click(Control(buttonId));
    if (!click.Sent()) {
        return outcome;
    }
    HWND box = nullptr;
    const DWORD processId = process_.Id();
    ui::WaitUntil(
        [&] {
            return click.Finished() || (box = ui::FindOtherDialog(processId, applicationTitle_)) != nullptr;
        },
        kHandlerTimeoutMs);
    if (box != nullptr) {
        outcome.box = AnswerMessageBox(0);
    }
    outcome.finished = click.WaitFinished(kHandlerTimeoutMs);
    return outcome;
}

void UtilitySession::Tick(std::uintptr_t timerId) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(dialog_, WM_TIMER, timerId, 0, SMTO_NORMAL, kHandlerTimeoutMs, &ignored);
}

}  // namespace halvik::gui
