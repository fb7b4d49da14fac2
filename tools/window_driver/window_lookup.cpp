/*
 * Finds windows by enumerating handles into a vector and filtering by process, class, caption and
 * contents. The two dialog searches apply opposite tests for the register list, so the main dialog
 * is never returned as another dialog. Both return the first match in enumeration order.
 */
#include "window_lookup.h"

#include "utility_ui.h"

namespace halvik::ui {

namespace {

constexpr UINT kAnswerTimeoutMs = 10000;
constexpr int kClassNameCapacity = 256;

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    // TRUE keeps the enumeration going to the next window.
    return TRUE;
}

std::string CaptionOf(HWND window) {
    char caption[512] = {};
    // For another process's window this reads the stored caption without sending it a message, so
    // a busy program does not stall the search.
    GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

bool IsDialogWithCaption(HWND window, const std::string &caption) {
    return ClassNameOf(window) == kDialogClass && CaptionOf(window) == caption;
}

bool HasRegisterList(HWND window) { return GetDlgItem(window, kRegisterList) != nullptr; }

}  // namespace

std::string ClassNameOf(HWND window) {
    char name[kClassNameCapacity] = {};
    GetClassNameA(window, name, kClassNameCapacity);
    return name;
}

std::string WindowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &length)) {
        return {};
    }
    // The reported length excludes the terminator, so a length of 5 needs a buffer of 6; the
    // resize below trims to what was copied.
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_NORMAL, kAnswerTimeoutMs, &copied)) {
        return {};
    }
    text.resize(copied);
    return text;
}

DWORD ProcessOf(HWND window) {
    // Stays 0 if the window no longer exists.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
    std::vector<HWND> all;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
    if (processId == kAnyProcess) {
        return all;
    }
    std::vector<HWND> own;
    for (HWND window : all) {
        if (ProcessOf(window) == processId) {
            own.push_back(window);
        }
    }
    return own;
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    // Also visits nested descendants, not just direct children.
    EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND FindMainDialog(DWORD processId, bool mustBeVisible) {
    for (HWND window : TopLevelWindows(processId)) {
        // The caption alone is not enough, because kApplicationTitle has the same text as
        // kMainCaption; the list must exist too.
        if (IsDialogWithCaption(window, kMainCaption) && HasRegisterList(window) &&
            (!mustBeVisible || IsWindowVisible(window))) {
            return window;
        }
    }
    return nullptr;
}

HWND FindOtherDialog(DWORD processId, const std::string &caption) {
    for (HWND window : TopLevelWindows(processId)) {
        // Visible only: a dialog fills in its texts before it is shown.
        if (IsDialogWithCaption(window, caption) && !HasRegisterList(window) && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace halvik::ui
