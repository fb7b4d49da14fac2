// Non-owning edit control wrapper: each method sends one message and returns its result.
#pragma once

#include "Wnd.h"

class CEdit : public CWnd
{
public:
    // end -1 selects up to the end of the text.
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end)); }
};
