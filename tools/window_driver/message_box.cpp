/*
 * Reads a message box through its child controls and answers it by clicking a button. Both reading
 * and button lookup walk the child windows and filter them by class name. Pressing OK builds on
 * that lookup, then polls until the box is destroyed.
 */
#include "message_box.h"

#include "controls.h"
#include "polling.h"
#include "window_lookup.h"

#include <algorithm>
#include <cctype>

namespace halvik::ui {

namespace {

bool SameClass(const std::string &a, const char *b) {
    // The four-iterator form makes strings of different length unequal; the casts keep tolower
    // defined for negative chars.
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                  std::tolower(static_cast<unsigned char>(y)); });
}

std::string WithoutMnemonics(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

}  // namespace

std::string MessageBoxText(HWND box) {
    std::string text;
    for (HWND child : ChildWindows(box)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        // The style's type is a value under a mask, not a single bit, so it is masked before
        // comparing.
        if (!SameClass(ClassNameOf(child), "Static") || (style & SS_TYPEMASK) == SS_ICON) {
            continue;
        }
        const std::string part = WindowText(child);
        if (!part.empty()) {
            text += text.empty() ? part : "\n" + part;
        }
    }
    return text;
}

HWND DialogButton(HWND dialog, const std::string &caption) {
    for (HWND child : ChildWindows(dialog)) {
        if (SameClass(ClassNameOf(child), "Button") && WithoutMnemonics(WindowText(child)) == caption) {
            return child;
        }
    }
    return nullptr;
}

bool PressOk(HWND box, DWORD timeoutMs) {
    HWND ok = DialogButton(box, "OK");
    if (ok == nullptr) {
        return false;
    }
    // The click is not waited for; the box's disappearance decides success.
    PendingMessage click = Click(ok);
    return click.Sent() && WaitUntil([box] { return !IsWindow(box); }, timeoutMs);
}

}  // namespace halvik::ui
