// Non-owning combo box wrapper: each method sends one message and returns its result.
#pragma once

#include "Wnd.h"

class CComboBox : public CWnd
{
public:
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int InsertString(int index, const char* text)
    {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // CB_ERR (-1) when nothing is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
};
