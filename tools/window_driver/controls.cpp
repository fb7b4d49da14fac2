/*
 * Drives the controls of another program's windows through messages. Most functions go through
 * Ask, which waits a limited time for the answer. A message that may take long to be answered,
 * such as a click, goes through PendingMessage instead: it registers an id in a shared table, the
 * system's callback fills in that entry, and Finished pumps this thread's messages so that the
 * callback can run. A PendingMessage must therefore be polled on the thread that made it.
 */
#include "controls.h"

#include "polling.h"

#include <commctrl.h>

#include <map>

namespace halvik::ui {

namespace {

constexpr UINT kAnswerTimeoutMs = 10000;

// Gives 0 when the window does not answer within 10 s or cannot be reached, the same value as a
// real answer of 0.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs, &answer);
    return static_cast<LRESULT>(answer);
}

struct Completion {
    bool finished = false;
    LRESULT result = 0;
};

// Completion callbacks arrive on this thread only, while it pumps its queue.
std::map<ULONG_PTR, Completion> &Completions() {
    static std::map<ULONG_PTR, Completion> completions;
    return completions;
}

// Starts at 1 because an id of 0 marks a PendingMessage with nothing to wait for.
ULONG_PTR next_completion_id = 1;

VOID CALLBACK OnMessageAnswered(HWND, UINT, ULONG_PTR id, LRESULT result) {
    auto found = Completions().find(id);
    // The entry is gone when the PendingMessage was destroyed before the answer came; such a late
    // answer is dropped.
    if (found != Completions().end()) {
        found->second = {true, result};
    }
}

// Wine hands the item text of another process's combo box back to an ANSI
// caller in UTF-16; a count longer than the ANSI string tells the two apart.
std::string ItemTextFromBuffer(const std::vector<char> &buffer, LRESULT count) {
    const std::string ansi(buffer.data());
    // "Sensor" in UTF-16 reads as "S" up to its first zero byte, so size 1 against a count of 6
    // shows that it needs converting.
    if (count <= 0 || ansi.size() == static_cast<size_t>(count)) {
        return ansi;
    }
    std::string text(static_cast<size_t>(count), '\0');
    const int converted = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t *>(buffer.data()),
                                              static_cast<int>(count), text.data(), static_cast<int>(count),
                                              nullptr, nullptr);
    text.resize(converted > 0 ? static_cast<size_t>(converted) : 0);
    return text;
}

}  // namespace

HWND Control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

bool SetText(HWND control, const std::string &text) {
    return Ask(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

void TypeText(HWND control, const std::string &text) {
    for (char c : text) {
        // The cast keeps bytes above 127 from turning negative and being sign-extended: 0xE9 must
        // arrive as 233. Each character is answered before the next is sent.
        Ask(control, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
}

// Posted, not sent, so the keys pass through the target's message loop, where a dialog handles Tab
// and Enter. Bits 16 to 23 carry the scan code, and bits 30 and 31 mark the release of a held key.
void PressKey(HWND target, UINT virtualKey) {
    const LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(target, WM_KEYDOWN, virtualKey, scanCode | 1);
    PostMessageA(target, WM_KEYUP, virtualKey, scanCode | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

int ComboSelection(HWND combo) { return static_cast<int>(Ask(combo, CB_GETCURSEL, 0, 0)); }

// CB_SETCURSEL does not make the combo box notify its parent, so the dialog does not hear of the
// change through CBN_SELCHANGE.
void SelectComboIndex(HWND combo, int index) { Ask(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    const int count = static_cast<int>(Ask(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = Ask(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // Room for the text in two-byte characters, whichever form arrives.
        std::vector<char> buffer(2 * (static_cast<size_t>(length > 0 ? length : 0) + 1), '\0');
        const LRESULT copied =
            Ask(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
        items.push_back(ItemTextFromBuffer(buffer, copied));
    }
    return items;
}

HWND ComboEditField(HWND combo) { return FindWindowExA(combo, nullptr, "Edit", nullptr); }

HWND FocusedWindow(HWND windowOfThread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus would see only the calling thread's focus, so the thread that owns the window is
    // asked.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(windowOfThread, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

void MoveFocusTo(HWND dialog, HWND control) {
    // Unlike a bare SetFocus, this lets the dialog update its default button too; TRUE says that
    // wParam is a window handle.
    Ask(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

TextSelection EditSelection(HWND edit) {
    const LRESULT packed = Ask(edit, EM_GETSEL, 0, 0);
    // The start is in the low word and the end in the high word: 0x00050002 is a selection from 2
    // to 5.
    return {LOWORD(packed), HIWORD(packed)};
}

PendingMessage::PendingMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const ULONG_PTR id = next_completion_id++;
    // Registered before sending, because a window of this same thread answers before
    // SendMessageCallbackA returns.
    Completions()[id] = {};
    if (SendMessageCallbackA(window, message, wParam, lParam, OnMessageAnswered, id)) {
        id_ = id;
    } else {
        Completions().erase(id);
    }
}

// The source gives up its id, so only one object erases the entry.
PendingMessage::PendingMessage(PendingMessage &&other) noexcept : id_(other.id_) { other.id_ = 0; }

PendingMessage::~PendingMessage() {
    if (id_ != 0) {
        Completions().erase(id_);
    }
}

bool PendingMessage::Finished() const {
    if (id_ == 0) {
        return false;
    }
    PumpOwnMessages();
    return Completions()[id_].finished;
}

bool PendingMessage::WaitFinished(DWORD timeoutMs) const {
    return WaitUntil([this] { return Finished(); }, timeoutMs);
}

LRESULT PendingMessage::Result() const { return id_ != 0 ? Completions()[id_].result : 0; }

// BM_CLICK may not return until a modal dialog opened by the button closes, so the caller gets a
// handle to poll. Dropping it does not take the click back.
PendingMessage Click(HWND button) { return PendingMessage(button, BM_CLICK, 0, 0); }

}  // namespace halvik::ui
