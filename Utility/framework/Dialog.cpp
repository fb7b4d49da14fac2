/*
 * Runs a modal dialog from a resource template and routes its window messages to the object.
 * DoModal passes the object's address as the creation parameter; DialogProcedure stores it in the
 * window at WM_INITDIALOG and hands later messages to Dispatch, which looks them up in the message
 * map. Bound controls keep their handles until WM_NCDESTROY, when Detach clears them.
 */
#include "Dialog.h"

#include "WinApp.h"

#include <iterator>

namespace {
using Map = MessageMapEntries<CDialog>;
}

const MessageEntry CDialog::messageEntries[] = {
    Map::Command<IDOK, &CDialog::OnOK>(),
    Map::Command<IDCANCEL, &CDialog::OnCancel>(),
};

const MessageMap CDialog::messageMap{nullptr, messageEntries, std::size(messageEntries)};

void DDX_Control(CDataExchange* pDX, int controlId, CWnd& control)
{
    pDX->m_pDlgWnd->BindControl(controlId, control);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent)
{
}

INT_PTR CDialog::DoModal()
{
    HWND owner = m_parent != nullptr ? m_parent->GetSafeHwnd() : nullptr;
    const CWinAppEx* app = CWinAppEx::Current();
    // The main dialog is already m_pMainWnd when it opens itself, so the last test keeps it from
    // being its own owner.
    if (owner == nullptr && app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this)
        owner = app->m_pMainWnd->GetSafeHwnd();
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId), owner,
                           &CDialog::DialogProcedure, reinterpret_cast<LPARAM>(this));
}

void CDialog::BindControl(int controlId, CWnd& control)
{
    control.m_hWnd = GetDlgItem(m_hWnd, controlId);
    // Remembered for Detach, so the wrapper must outlive the binding.
    m_boundControls.push_back(&control);
}

bool CDialog::OnInitDialog()
{
    CDataExchange exchange(*this);
    DoDataExchange(&exchange);
    return true;
}

int CDialog::MessageBox(const char* text, UINT type)
{
    const CWinAppEx* app = CWinAppEx::Current();
    return ::MessageBoxA(m_hWnd, text, app != nullptr ? app->GetAppTitle() : nullptr, type);
}

void CDialog::GotoDlgCtrl(CWnd& control)
{
    // TRUE says that wParam is a control's handle, not a direction.
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control.GetSafeHwnd()), TRUE);
}

INT_PTR CALLBACK CDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        // The object comes with the creation parameter and stays with the window from here on.
        dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
    } else {
        dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (dialog == nullptr)
        return FALSE;

    const INT_PTR result = dialog->Dispatch(message, wParam, lParam);
    // The window's last message; detaching after Dispatch leaves its handler a valid m_hWnd.
    if (message == WM_NCDESTROY)
        dialog->Detach();
    return result;
}

// FALSE hands the message to the dialog manager's standard handling: for unlisted
// messages, and for those whose handler declined with Default().
INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers may run modal loops that dispatch further messages to this dialog.
    const bool outerHandled = m_msgHandled;
    m_msgHandled = true;
    INT_PTR result = FALSE;
    if (message == WM_INITDIALOG) {
        result = OnInitDialog() ? TRUE : FALSE;
    } else if (const MessageEntry* entry = FindMessageEntry(GetMessageMap(), message, wParam)) {
        result = entry->thunk(*this, wParam, lParam);
    }
    if (!m_msgHandled)
        result = FALSE;
    // Without this, a Default() in a nested message would also discard the outer handler's result.
    m_msgHandled = outerHandled;
    return result;
}

void CDialog::Detach()
{
    // Needs m_hWnd, so it runs before the handle is cleared.
    SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
    m_hWnd = nullptr;
    for (CWnd* control : m_boundControls)
        control->m_hWnd = nullptr;
    m_boundControls.clear();
    CWinAppEx* app = CWinAppEx::Current();
    if (app != nullptr && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}
