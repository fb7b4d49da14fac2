#include "AboutDlg.h"

#include "resource.h"

// Nothing of its own: OK, Enter, Esc and the close box all end it through CDialog.
const MessageMap CAboutDlg::messageMap{&CDialog::messageMap, nullptr, 0};

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
}
