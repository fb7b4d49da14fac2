#include "Halvik_Gsensor_Utility.h"

#include "Halvik_Gsensor_UtilityDlg.h"
#include "UtilityConstants.h"

#include <commctrl.h>

namespace {
constexpr DWORD COMMON_CONTROL_CLASSES = ICC_WIN95_CLASSES; // combo box and list view among them
}

// The one application object; the program entry finds it.
CHalvik_Gsensor_UtilityApp theApp;

CHalvik_Gsensor_UtilityApp::CHalvik_Gsensor_UtilityApp() : CWinAppEx(true)
{
}

bool CHalvik_Gsensor_UtilityApp::InitInstance()
{
    INITCOMMONCONTROLSEX commonControls{};
    commonControls.dwSize = sizeof commonControls;
    commonControls.dwICC = COMMON_CONTROL_CLASSES;
    InitCommonControlsEx(&commonControls);

    CWinAppEx::InitInstance();
    EnableControlContainer();
    SetRegistryKey(SETTINGS_ROOT_KEY);

    CHalvik_Gsensor_UtilityDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();

    // The dialog was the whole program; no message loop follows.
    return false;
}
