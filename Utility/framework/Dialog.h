// Modal dialogs run from a template of the program's resources, with message-map dispatch.
#pragma once

#include "MessageMap.h"
#include "Wnd.h"

#include <vector>

class CDialog;

// What DoDataExchange works on: the dialog whose controls are being bound.
class CDataExchange
{
public:
    explicit CDataExchange(CDialog& dialog) : m_pDlgWnd(&dialog) {}

    CDialog* m_pDlgWnd;
};

// Makes the wrapper drive the dialog's control with this id.
void DDX_Control(CDataExchange* pDX, int controlId, CWnd& control);

class CDialog : public CWnd
{
public:
    // No parent: owned by the application's main window, if there is one besides this dialog.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override = default;

    // Returns after the window is destroyed, with the value given to EndDialog (-1 if it never opened).
    INT_PTR DoModal();
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

    void BindControl(int controlId, CWnd& control);

protected:
    virtual const MessageMap& GetMessageMap() const { return messageMap; }
    virtual void DoDataExchange(CDataExchange*) {}
    // Binds the controls; true lets the dialog manager focus the first control that takes it.
    virtual bool OnInitDialog();
    // Runs for IDOK: Enter, or an OK button.
    virtual void OnOK() { EndDialog(IDOK); }
    // Runs for IDCANCEL: Esc, the close box or the system menu's Close.
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // Declines the message being handled, as a WTL handler does with SetMsgHandled(FALSE):
    // the dialog procedure returns FALSE and the dialog manager gives the message its
    // standard handling once the handler has returned.
    void Default() { m_msgHandled = false; }

    // Modal, owned by this dialog, with the application title as caption.
    int MessageBox(const char* text, UINT type = MB_OK);

    // Moves the focus as the dialog manager does; an edit control gets its text selected.
    void GotoDlgCtrl(CWnd& control);

    static const MessageMap messageMap;

private:
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();

    UINT m_templateId;
    CWnd* m_parent;
    bool m_msgHandled = true; // of the message being handled; Default() clears it
    std::vector<CWnd*> m_boundControls;

    static const MessageEntry messageEntries[];
};
