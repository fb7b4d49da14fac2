/*
 * Wires the main dialog's messages to their handlers and takes it from start-up to destruction.
 * OnInitDialog binds the controls and prepares the panel and list before it touches the library,
 * then initialises the sensor, calls the button handlers directly and starts the axis timer. A
 * failure on the way skips the remaining steps but keeps the dialog open, and OnDestroy releases
 * the library in either case.
 */
#include "Halvik_Gsensor_UtilityDlg.h"

#include "AboutDlg.h"
#include "Halvik_Gsensor.h"
#include "IconPlacement.h"
#include "ResourceString.h"
#include "UtilityConstants.h"
#include "resource.h"

#include <iterator>
#include <string>

namespace {
using Map = MessageMapEntries<CHalvik_Gsensor_UtilityDlg>;
}

const MessageEntry CHalvik_Gsensor_UtilityDlg::messageEntries[] = {
    Map::SysCommand<&CHalvik_Gsensor_UtilityDlg::OnSysCommand>(),
    Map::Paint<&CHalvik_Gsensor_UtilityDlg::OnPaint>(),
    Map::QueryDragIcon<&CHalvik_Gsensor_UtilityDlg::OnQueryDragIcon>(),
    Map::Destroy<&CHalvik_Gsensor_UtilityDlg::OnDestroy>(),
    Map::Timer<&CHalvik_Gsensor_UtilityDlg::OnTimer>(),
    Map::BnClicked<IDC_READ, &CHalvik_Gsensor_UtilityDlg::OnBnClickedRead>(),
    Map::BnClicked<IDC_WRITE, &CHalvik_Gsensor_UtilityDlg::OnBnClickedWrite>(),
    Map::BnClicked<IDC_REFRESH, &CHalvik_Gsensor_UtilityDlg::OnBnClickedRefresh>(),
};

const MessageMap CHalvik_Gsensor_UtilityDlg::messageMap{&CDialog::messageMap, messageEntries,
                                                        std::size(messageEntries)};

CHalvik_Gsensor_UtilityDlg::CHalvik_Gsensor_UtilityDlg()
    : CDialog(IDD_MAIN), m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

void CHalvik_Gsensor_UtilityDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REG_INDEX, m_RegIndex);
    DDX_Control(pDX, IDC_READ_VALUE, m_ReadValue);
    DDX_Control(pDX, IDC_WRITE_VALUE, m_WriteValue);
    DDX_Control(pDX, IDC_REG_LIST, m_RegList);
    DDX_Control(pDX, IDC_AXIS_X, m_AxisX);
    DDX_Control(pDX, IDC_AXIS_Y, m_AxisY);
    DDX_Control(pDX, IDC_AXIS_Z, m_AxisZ);
}

bool CHalvik_Gsensor_UtilityDlg::OnInitDialog()
{
    // Binds the member controls through DoDataExchange, so it must come before the panel and list
    // set-up that uses them.
    CDialog::OnInitDialog();

    AddAboutEntryToSystemMenu();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    InitRegisterPanel();
    SetUpRegisterMapColumns();

    // Either failure leaves the dialog open without live values; the buttons still try the library.
    if (Library_Initial() != GS_OK) {
        MessageBox(MSG_LOAD_LIBRARY_FAILED, MB_OK);
        return true;
    }
    if (InitAccelerometer() != GS_OK) {
        MessageBox(MSG_INIT_GSENSOR_FAILED, MB_OK);
        return true;
    }

    // The write precedes the read so that the panel shows the register as it stands afterwards:
    // with the defaults, index 17 + 28 selects register 45, 0A is written there and the same
    // register is read back.
    OnBnClickedWrite();
    OnBnClickedRead();
    OnBnClickedRefresh();
    StartAxisTimer();
    return true;
}

void CHalvik_Gsensor_UtilityDlg::AddAboutEntryToSystemMenu()
{
    HMENU systemMenu = GetSystemMenu(false);
    if (systemMenu == nullptr)
        return;
    const std::string aboutText = LoadResourceString(IDS_ABOUTBOX);
    // Leaving before the first append keeps a separator from appearing without its entry.
    if (aboutText.empty())
        return;
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText.c_str());
}

void CHalvik_Gsensor_UtilityDlg::OnSysCommand(UINT nID, LPARAM /*lParam*/)
{
    // The mask clears the low four bits of nID, so IDM_ABOUTBOX can match only if its own low four
    // bits are zero.
    if ((nID & SYSCOMMAND_ID_MASK) == IDM_ABOUTBOX) {
        CAboutDlg aboutBox;
        aboutBox.DoModal();
    } else {
        Default();
    }
}

void CHalvik_Gsensor_UtilityDlg::OnPaint()
{
    if (!IsIconic()) {
        // Only marks the message as declined; the dialog manager does the normal painting after
        // this handler returns.
        Default();
        return;
    }
    CPaintDC dc(*this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const RECT client = GetClientRect();
    const int x = CenteredIconOrigin(client.right - client.left, GetSystemMetrics(SM_CXICON));
    const int y = CenteredIconOrigin(client.bottom - client.top, GetSystemMetrics(SM_CYICON));
    DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HICON CHalvik_Gsensor_UtilityDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CHalvik_Gsensor_UtilityDlg::OnDestroy()
{
    Default(); // the dialog manager's own handling, which never touches the library, follows
    Library_Release();
}
