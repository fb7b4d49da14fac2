// Message boxes of another process, read and answered as a user would.
#pragma once

#include <windows.h>

#include <string>

namespace halvik::ui {

// The text the box shows (its static texts, icons left out).
std::string MessageBoxText(HWND box);

// The button with this caption (mnemonic ampersands ignored), or null.
HWND DialogButton(HWND dialog, const std::string &caption);

// Clicks the box's OK button and waits until the box is gone.
bool PressOk(HWND box, DWORD timeoutMs);

}  // namespace halvik::ui
