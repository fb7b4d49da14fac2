// Reading and driving the controls of another process's dialog the way a
// user's input does: messages to the controls themselves.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace halvik::ui {

HWND Control(HWND dialog, int id);

bool SetText(HWND control, const std::string &text);

// One WM_CHAR per character, as the keyboard delivers them.
void TypeText(HWND control, const std::string &text);

// Posted key down and up, so the dialog's own message loop sees them (Enter, Esc).
void PressKey(HWND target, UINT virtualKey);

int ComboSelection(HWND combo);
void SelectComboIndex(HWND combo, int index);
std::vector<std::string> ComboItems(HWND combo);
HWND ComboEditField(HWND combo);

// The window with the keyboard focus in the thread that owns the given window.
HWND FocusedWindow(HWND windowOfThread);

// Moves the focus to a control as the Tab key does (the dialog selects an edit's text).
void MoveFocusTo(HWND dialog, HWND control);

struct TextSelection {
    int start = 0;
    int end = 0;
};
TextSelection EditSelection(HWND edit);

// A message sent without waiting for its answer. It is finished once the
// receiving window procedure has returned, which for a button click means
// after its handler, including any message box the handler showed.
class PendingMessage {
public:
    PendingMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    PendingMessage(const PendingMessage &) = delete;
    PendingMessage &operator=(const PendingMessage &) = delete;
    PendingMessage(PendingMessage &&other) noexcept;
    PendingMessage &operator=(PendingMessage &&) = delete;
    ~PendingMessage();

    bool Sent() const { return id_ != 0; }
    bool Finished() const;
    bool WaitFinished(DWORD timeoutMs) const;
    LRESULT Result() const;

private:
    ULONG_PTR id_ = 0;
};

// A click on a push button (BM_CLICK): pressed and released over it.
PendingMessage Click(HWND button);

}  // namespace halvik::ui
