// The dialog shell: the About box from the system menu, the ways the dialog
// ends, and the library released whenever it ends.
#include "controls.h"
#include "message_box.h"
#include "polling.h"
#include "session_checks.h"
#include "system_menu_reader.h"
#include "utility_session.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace ui = halvik::ui;
using namespace halvik::gui;

namespace {

size_t CountOf(const std::vector<std::string> &texts, const std::string &text) {
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

// After the program ended: it loaded the stand-in once and unloaded it last,
// so the library was released before the process went away.
void ExpectLibraryReleasedOnClose(const UtilitySession &session) {
    // Reads the whole log, not the part after a mark, because the LOAD belongs to start-up. Call
    // it only once the program has exited, or the UNLOAD may not be there yet.
    const std::vector<std::string> traffic = Describe(session.Log().All().events);
    ASSERT_FALSE(traffic.empty());
    EXPECT_EQ(traffic.back(), "UNLOAD");
    EXPECT_EQ(CountOf(traffic, "LOAD"), 1u);
    EXPECT_EQ(CountOf(traffic, "UNLOAD"), 1u);
    EXPECT_EQ(CountOf(traffic, "EXIT"), 0u);
}

// Counts axis reads straight from the events, since RegisterTraffic filters them out. The
// comparison adds 1 for an axis read and 0 for anything else, markers included.
size_t AxisReadsSince(const UtilitySession &session, size_t mark) {
    size_t count = 0;
    for (const auto &event : session.Log().Since(mark).events) {
        count += event.kind == LogEvent::Kind::Transaction && IsAxisRead(event.transaction);
    }
    return count;
}

// Returns the first child whose whole text matches, going by text alone, or null when there is
// none.
HWND StaticWithText(HWND dialog, const std::string &text) {
    for (HWND child : ui::ChildWindows(dialog)) {
        if (ui::WindowText(child) == text) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

TEST(SystemMenu, EndsWithASeparatorAndTheAboutEntry) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    const auto entries = ReadSystemMenu(session.Process(), kWindowTimeoutMs);
    ASSERT_TRUE(entries.has_value()) << "the system menu could not be read from inside the program";
    // Two entries for the ending and at least one of the system's own. It also keeps end() - 2
    // below within the list.
    ASSERT_GE(entries->size(), 3u) << ::testing::PrintToString(*entries);
    const std::vector<std::string> ending(entries->end() - 2, entries->end());
    EXPECT_EQ(ending, (std::vector<std::string>{"SEPARATOR", std::to_string(ui::kAboutCommand) + " " +
                                                                   ui::kAboutMenuText}));
    // The system's own entries stay in front of it, Close among them.
    const std::string closePrefix = std::to_string(SC_CLOSE) + " ";
    // Each entry is text that starts with its command number. The space at the end of the prefix
    // keeps a longer number with the same leading digits from matching.
    EXPECT_TRUE(std::any_of(entries->begin(), entries->end() - 2,
                            [&](const std::string &entry) { return entry.rfind(closePrefix, 0) == 0; }))
        << ::testing::PrintToString(*entries);
}

class AboutCommand : public ::testing::TestWithParam<unsigned> {};

// The command's low four bits do not matter: 16 to 31 all mean About.
INSTANTIATE_TEST_SUITE_P(Ids, AboutCommand, ::testing::Values(ui::kAboutCommand, ui::kAboutCommand + 15));

TEST_P(AboutCommand, OpensTheAboutBoxWhileTheAxisTimerGoesOn) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    // Posted rather than sent: the box is modal, so a sent message would not return until someone
    // closed it.
    PostMessageA(session.Dialog(), WM_SYSCOMMAND, GetParam(), 0);
    HWND about = nullptr;
    ASSERT_TRUE(ui::WaitUntil(
        [&] { return (about = ui::FindOtherDialog(session.Process().Id(), ui::kAboutCaption)) != nullptr; },
        kWindowTimeoutMs));
    EXPECT_NE(StaticWithText(about, ui::kAboutVersionText), nullptr);

    // Marked once the box is open, so the three reads awaited below happen while it is up. They
    // show that its message loop still serves the dialog's timer.
    const size_t mark = session.Log().Mark();
    EXPECT_TRUE(ui::WaitUntil([&] { return AxisReadsSince(session, mark) >= 3; }, kWindowTimeoutMs))
        << "no axis tick while the About box is open";

    ASSERT_TRUE(ui::PressOk(about, kWindowTimeoutMs));
    // OK closes only the About box; the program and its dialog stay.
    EXPECT_TRUE(session.Process().Running());
    EXPECT_TRUE(IsWindowVisible(session.Dialog()));
}

enum class CloseAction { EnterKey, EscKey, CloseBox, CloseMessage };

struct CloseCase {
    const char *name;
    CloseAction action;
};

class ClosingTheDialog : public ::testing::TestWithParam<CloseCase> {};

// The last argument names each test after its case, so these names may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Actions, ClosingTheDialog,
                         ::testing::Values(CloseCase{"EnterKey", CloseAction::EnterKey},
                                           CloseCase{"EscKey", CloseAction::EscKey},
                                           CloseCase{"CloseBox", CloseAction::CloseBox},
                                           CloseCase{"CloseMessage", CloseAction::CloseMessage}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ClosingTheDialog, EndsTheProgramAfterReleasingTheLibrary) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    HWND dialog = session.Dialog();
    HWND focus = ui::FocusedWindow(dialog);
    // Keys go to the control with the focus, as they would from a keyboard. If the focus is
    // missing or lies outside the dialog, the dialog itself gets them.
    HWND keyTarget = focus != nullptr && IsChild(dialog, focus) ? focus : dialog;
    switch (GetParam().action) {
    case CloseAction::EnterKey: ui::PressKey(keyTarget, VK_RETURN); break;
    case CloseAction::EscKey: ui::PressKey(keyTarget, VK_ESCAPE); break;
    // The close box arrives as a system command, which normally leads to WM_CLOSE; the next case
    // posts WM_CLOSE directly. Both routes have to release the library.
    case CloseAction::CloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case CloseAction::CloseMessage: PostMessageA(dialog, WM_CLOSE, 0, 0); break;
    }
    // The log is judged only after the exit, when nothing more can be added to it.
    ASSERT_TRUE(Exits(session));
    ExpectLibraryReleasedOnClose(session);
}

TEST(EnterKey, InTheWriteFieldEndsTheProgramWithoutWriting) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    HWND writeField = session.Control(ui::kWriteValueField);
    ui::MoveFocusTo(session.Dialog(), writeField);
    // The focus moves in the other process, so the test waits for it before typing.
    ASSERT_TRUE(ui::WaitUntil([&] { return ui::FocusedWindow(writeField) == writeField; }, kWindowTimeoutMs));
    const size_t mark = session.Log().Mark();
    // 5C is a valid byte, so the lack of a write cannot be put down to rejected text. The mark
    // comes before the typing, so a write caused by the keystrokes themselves would be caught too.
    ui::TypeText(writeField, "5C");
    ASSERT_EQ(session.Text(ui::kWriteValueField), "5C");
    ui::PressKey(writeField, VK_RETURN);
    ASSERT_TRUE(Exits(session));
    EXPECT_TRUE(RegisterTraffic(session.Log().Since(mark).events).empty());
    ExpectLibraryReleasedOnClose(session);
}

// Each pair holds the simulator setting and the message the program is expected to start with.
class DegradedClose : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

INSTANTIATE_TEST_SUITE_P(States, DegradedClose,
                         ::testing::Values(std::make_pair("driver_closed", ui::kLoadLibraryFailed),
                                           std::make_pair("no_device", ui::kInitializeFailed)));

TEST_P(DegradedClose, ReleasesTheLibraryToo) {
    UtilitySession session(GetParam().first);
    ASSERT_TRUE(StartsWithMessage(session, GetParam().second));
    PostMessageA(session.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(Exits(session));
    ExpectLibraryReleasedOnClose(session);
}
