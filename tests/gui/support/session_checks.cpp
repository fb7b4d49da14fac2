/*
 * Waits for a started session to reach an expected state and reads its window and log for
 * comparison. The two start-up checks first report a launch error, then look for a message box and
 * the main dialog, and return a failure that names the first thing found amiss. The readings fetch
 * current values on every call and keep nothing, so they can be polled.
 */
#include "session_checks.h"

#include "polling.h"
#include "remote_list_view.h"
#include "utility_texts.h"
#include "utility_ui.h"
#include "window_lookup.h"

namespace halvik::gui {

::testing::AssertionResult StartsWorking(UtilitySession &session) {
    if (!session.StartError().empty()) {
        return ::testing::AssertionFailure() << session.StartError();
    }
    const DWORD processId = session.Process().Id();
    HWND dialog = nullptr;
    HWND box = nullptr;
    // The result is not needed: the two handles and the process state tell below how the wait
    // ended. Watching the process too ends the wait early if the program dies.
    ui::WaitUntil(
        [&] {
            dialog = ui::FindMainDialog(processId, true);
            box = ui::FindOtherDialog(processId, ui::kApplicationTitle);
            return dialog != nullptr || box != nullptr || !session.Process().Running();
        },
        kWindowTimeoutMs);
    // Tested before the dialog, because one look can find both and a box alone already means that
    // start-up went wrong.
    if (box != nullptr) {
        auto seen = session.AnswerMessageBox(0);
        return ::testing::AssertionFailure() << "start-up showed the message box \"" << (seen ? seen->text : "")
                                             << "\"";
    }
    if (!session.Process().Running()) {
        return ::testing::AssertionFailure() << "the program ended during start-up";
    }
    if (dialog == nullptr || session.WaitForDialog() == nullptr) {
        return ::testing::AssertionFailure() << "no main dialog within " << kWindowTimeoutMs << " ms";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartsWithMessage(UtilitySession &session, const std::string &expectedText) {
    if (!session.StartError().empty()) {
        return ::testing::AssertionFailure() << session.StartError();
    }
    // Answered before the dialog is waited for, and before the text is compared, so a wrong
    // message does not leave its box unanswered. The text and owner stay available in seen.
    auto seen = session.AnswerMessageBox();
    if (!seen) {
        return ::testing::AssertionFailure() << "no message box within " << kWindowTimeoutMs << " ms";
    }
    if (seen->text != expectedText) {
        return ::testing::AssertionFailure() << "the message box says \"" << seen->text << "\"";
    }
    HWND dialog = session.WaitForDialog();
    if (dialog == nullptr) {
        return ::testing::AssertionFailure() << "no main dialog after the message box";
    }
    // This has to come last, as the owner can be compared only once the dialog's handle is known.
    if (seen->owner != dialog) {
        return ::testing::AssertionFailure() << "the message box is not owned by the main dialog";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Exits(const UtilitySession &session) {
    if (!session.WaitForExit()) {
        return ::testing::AssertionFailure() << "the program still runs after " << kExitTimeoutMs << " ms";
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::vector<std::string>> MapRows(const UtilitySession &session) {
    ui::RemoteListView view(session.Control(ui::kRegisterList));
    return view.Rows(kMapColumnCount);
}

std::vector<std::string> MapHeadings(const UtilitySession &session) {
    ui::RemoteListView view(session.Control(ui::kRegisterList));
    std::vector<std::string> headings;
    for (const auto &column : view.Columns()) {
        headings.push_back(column.heading);
    }
    return headings;
}

// The fields are read one after another while the timer may be updating them, so one result can
// mix two ticks; callers poll until the whole set matches.
std::vector<std::string> AxisTexts(const UtilitySession &session) {
    std::vector<std::string> texts;
    for (int field : ui::kAxisFields) {
        texts.push_back(session.Text(field));
    }
    return texts;
}

// Unlike RegisterTraffic, this keeps the markers and the axis reads.
std::vector<std::string> TrafficSince(const UtilitySession &session, std::size_t mark) {
    return Describe(session.Log().Since(mark).events);
}

}  // namespace halvik::gui
