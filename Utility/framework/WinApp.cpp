/*
 * Records the title and the current application object during construction, then pumps messages
 * until WM_QUIT.
 */
#include "WinApp.h"

#include "AppTitle.h"

CWinAppEx* CWinAppEx::s_current = nullptr;

CWinAppEx::CWinAppEx(bool /*resourceSmartUpdate*/)
{
    char modulePath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    m_appTitle = AppTitleFromModulePath(modulePath);
    s_current = this;
}

CWinAppEx::~CWinAppEx()
{
    // A later object may have taken the slot; its pointer must survive.
    if (s_current == this)
        s_current = nullptr;
}

bool CWinAppEx::InitInstance()
{
    return true;
}

int CWinAppEx::Run()
{
    MSG message;
    // Zero means WM_QUIT and -1 an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
