// The About box, opened from the main dialog's system menu.
#pragma once

#include "Dialog.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    ~CAboutDlg() override = default;

protected:
    const MessageMap& GetMessageMap() const override { return messageMap; }

    static const MessageMap messageMap;
};
