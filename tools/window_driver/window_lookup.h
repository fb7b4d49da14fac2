// Finding the program's windows from outside its process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace halvik::ui {

// Process id meaning "whichever process owns the window".
inline constexpr DWORD kAnyProcess = 0;

std::string ClassNameOf(HWND window);

// A control's text, asked of the control itself (WM_GETTEXT), so it works for
// edit and combo boxes of another process too. Empty if the control does not answer.
std::string WindowText(HWND window);

DWORD ProcessOf(HWND window);

std::vector<HWND> TopLevelWindows(DWORD processId);
std::vector<HWND> ChildWindows(HWND parent);

// The utility's main dialog: a dialog-class window with the main caption and
// the register list among its controls. Null if there is none (yet).
HWND FindMainDialog(DWORD processId, bool mustBeVisible);

// A visible dialog-class window of the process with exactly this caption that
// is not the main dialog (message boxes and the About box).
HWND FindOtherDialog(DWORD processId, const std::string &caption);

}  // namespace halvik::ui
