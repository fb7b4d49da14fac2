// Message-map lookup and typed dispatch of our dialog layer, without a window.
#include "Dialog.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

constexpr UINT BUTTON_A = 1001;
constexpr UINT BUTTON_B = 1003;

// Each handler leaves a trace in a public member, so a test can tell which one ran and with what
// arguments, without a window being created.
class ProbeDialog : public CDialog
{
public:
    ProbeDialog() : CDialog(1) {}

    std::vector<std::string> calls;
    UINT sysCommandId = 0;
    LPARAM sysCommandParam = 0;
    UINT_PTR timerId = 0;
    // A made-up handle value. It is only compared, never used as an icon.
    HICON dragIcon = reinterpret_cast<HICON>(static_cast<INT_PTR>(0x1234));

    static const MessageMap messageMap;

protected:
    const MessageMap& GetMessageMap() const override { return messageMap; }
    void OnOK() override { calls.push_back("OnOK"); }

private:
    void OnSysCommand(UINT id, LPARAM param)
    {
        sysCommandId = id;
        sysCommandParam = param;
    }
    void OnPaint() { calls.push_back("OnPaint"); }
    HICON OnQueryDragIcon() { return dragIcon; }
    void OnTimer(UINT_PTR id) { timerId = id; }
    void OnBnClickedA() { calls.push_back("A"); }
    void OnBnClickedB() { calls.push_back("B"); }
    void OnBnClickedBAgain() { calls.push_back("B again"); }

    static const MessageEntry messageEntries[];
};

using Map = MessageMapEntries<ProbeDialog>;

// The order matters, because lookup takes the first entry that fits. BUTTON_B is listed twice on
// purpose, so that a test can show its second handler staying silent.
const MessageEntry ProbeDialog::messageEntries[] = {
    Map::SysCommand<&ProbeDialog::OnSysCommand>(),
    Map::Paint<&ProbeDialog::OnPaint>(),
    Map::QueryDragIcon<&ProbeDialog::OnQueryDragIcon>(),
    Map::Timer<&ProbeDialog::OnTimer>(),
    Map::BnClicked<BUTTON_A, &ProbeDialog::OnBnClickedA>(),
    Map::BnClicked<BUTTON_B, &ProbeDialog::OnBnClickedB>(),
    Map::BnClicked<BUTTON_B, &ProbeDialog::OnBnClickedBAgain>(),
};

// The link to the base class's map is what lets a lookup that finds nothing here go on to the
// entries for OK and Cancel.
const MessageMap ProbeDialog::messageMap{&CDialog::messageMap, messageEntries, std::size(messageEntries)};

// Does the dialog's dispatch by hand: finds the entry, then calls its thunk, which turns wParam
// and lParam into the handler's own arguments. A message without an entry is recorded as
// "unlisted" and returns FALSE.
INT_PTR Deliver(ProbeDialog& dialog, UINT message, WPARAM wParam, LPARAM lParam = 0)
{
    const MessageEntry* entry = FindMessageEntry(ProbeDialog::messageMap, message, wParam);
    if (entry == nullptr) {
        dialog.calls.push_back("unlisted");
        return FALSE;
    }
    return entry->thunk(dialog, wParam, lParam);
}

TEST(MessageMapDispatch, ButtonClicksReachTheHandlerOfThatButtonOnly)
{
    ProbeDialog dialog;
    // WM_COMMAND carries the control's id in the low word of wParam and the notification in the
    // high word. Both must match, so BN_SETFOCUS from BUTTON_B finds nothing.
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(BUTTON_A, BN_CLICKED));
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(BUTTON_B, BN_CLICKED));
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(BUTTON_B, BN_SETFOCUS)); // another notification
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED));      // an unlisted control
    // B's second entry is never reached: the first match wins.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"A", "B", "unlisted", "unlisted"}));
}

TEST(MessageMapDispatch, UnlistedMessagesAreLeftToTheDefaultHandling)
{
    ProbeDialog dialog;
    Deliver(dialog, WM_DESTROY, 0);
    Deliver(dialog, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"unlisted", "unlisted"}));
}

TEST(MessageMapDispatch, OkAndCancelFallThroughToTheDialogBase)
{
    ProbeDialog dialog;
    // Cancel is only looked up, and its thunk is not run. OK is delivered below and must end in
    // ProbeDialog's override, although the entry belongs to the base class.
    const MessageEntry* cancel = FindMessageEntry(ProbeDialog::messageMap, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->controlId, static_cast<UINT>(IDCANCEL));
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); // reaches the override
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"OnOK"}));
}

TEST(MessageMapDispatch, HandlersGetTheirArgumentsAndResultsInTheirOwnTypes)
{
    ProbeDialog dialog;
    // The id needs more than 16 bits, so a thunk that cut it to a word would deliver 0x10. The
    // handler returns nothing, and the dispatch still has to report TRUE.
    EXPECT_EQ(Deliver(dialog, WM_SYSCOMMAND, 0x10010, 77), TRUE);
    EXPECT_EQ(dialog.sysCommandId, 0x10010u);
    EXPECT_EQ(dialog.sysCommandParam, 77);
    Deliver(dialog, WM_TIMER, 2);
    EXPECT_EQ(dialog.timerId, 2u);
    // Here the handler's own result is returned, as the handle's value, in place of a plain TRUE.
    EXPECT_EQ(Deliver(dialog, WM_QUERYDRAGICON, 0), reinterpret_cast<INT_PTR>(dialog.dragIcon));
}

} // namespace
