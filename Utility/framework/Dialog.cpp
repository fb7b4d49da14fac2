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
    if (owner == nullptr && app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this)
        owner = app->m_pMainWnd->GetSafeHwnd();
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId), owner,
                           &CDialog::DialogProcedure, reinterpret_cast<LPARAM>(this));
}

void CDialog::BindControl(int controlId, CWnd& control)
{
    control.m_hWnd = GetDlgItem(m_hWnd, controlId);
    m_boundControls.push_back(&control);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(&exchange);
    return true;
}

LRESULT CDialog::Default()
{
    m_passingOn = m_current;
    m_isPassingOn = true;
    const LRESULT result = DefDlgProcA(m_hWnd, m_current.message, m_current.wParam, m_current.lParam);
    m_isPassingOn = false;
    return result;
}

int CDialog::MessageBox(const char* text, UINT type)
{
    const CWinAppEx* app = CWinAppEx::Current();
    return ::MessageBoxA(m_hWnd, text, app != nullptr ? app->GetAppTitle() : nullptr, type);
}

void CDialog::GotoDlgCtrl(CWnd& control)
{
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
    if (dialog == nullptr)
        return FALSE;

    const Message current{message, wParam, lParam};
    if (dialog->IsBeingPassedOn(current)) {
        // DefDlgProc asks this procedure first; declining lets it do the standard handling.
        dialog->m_isPassingOn = false;
        return FALSE;
    }
    const INT_PTR result = dialog->Dispatch(current);
    if (message == WM_NCDESTROY)
        dialog->Detach();
    return result;
}

INT_PTR CDialog::Dispatch(const Message& message)
{
    // Handlers may run modal loops that dispatch further messages to this dialog.
    const Message outer = m_current;
    m_current = message;
    INT_PTR result = FALSE;
    if (message.message == WM_INITDIALOG) {
        result = OnInitDialog() ? TRUE : FALSE;
    } else if (const MessageEntry* entry = FindMessageEntry(GetMessageMap(), message.message, message.wParam)) {
        result = entry->thunk(*this, message.wParam, message.lParam);
    }
    m_current = outer;
    return result;
}

bool CDialog::IsBeingPassedOn(const Message& message) const
{
    return m_isPassingOn && m_passingOn.message == message.message && m_passingOn.wParam == message.wParam &&
           m_passingOn.lParam == message.lParam;
}

void CDialog::Detach()
{
    SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
    m_hWnd = nullptr;
    for (CWnd* control : m_boundControls)
        control->m_hWnd = nullptr;
    m_boundControls.clear();
    CWinAppEx* app = CWinAppEx::Current();
    if (app != nullptr && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}
