// The main dialog: register panel, register map view and live axis display over the sensor library.
#pragma once

#include "ComboBox.h"
#include "Dialog.h"
#include "Edit.h"
#include "ListCtrl.h"

#include <cstdint>

struct RegisterEntry;

class CHalvik_Gsensor_UtilityDlg : public CDialog
{
public:
    CHalvik_Gsensor_UtilityDlg();
    ~CHalvik_Gsensor_UtilityDlg() override = default;

protected:
    const MessageMap& GetMessageMap() const override { return messageMap; }
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

    static const MessageMap messageMap;

private:
    // Runs for every system-menu command; the About entry opens the About box.
    void OnSysCommand(UINT nID, LPARAM lParam);
    // Runs when the dialog needs painting; minimised, it paints the icon itself.
    void OnPaint();
    // Runs when the minimised dialog is dragged and the system asks for a cursor.
    HICON OnQueryDragIcon();
    // Runs when the window is being destroyed, whichever way the dialog ended.
    void OnDestroy();
    // Runs on every timer tick of this window; the axis timer reads the three axes.
    void OnTimer(UINT_PTR nIDEvent);
    // Runs when "Read G-Sensor Data" is pressed, and once at start-up.
    void OnBnClickedRead();
    // Runs when "Write G-Sensor Data" is pressed, and once at start-up.
    void OnBnClickedWrite();
    // Runs when "Refresh" is pressed, and once at start-up.
    void OnBnClickedRefresh();

    void AddAboutEntryToSystemMenu();
    void InitRegisterPanel();
    void RejectWriteText();
    void SetUpRegisterMapColumns();
    void AddRegisterMapRow(int row, const RegisterEntry& entry, const char* valueText);
    void StartAxisTimer();

    HICON m_hIcon;
    CComboBox m_RegIndex;
    CEdit m_ReadValue;
    CEdit m_WriteValue;
    CListCtrl m_RegList;
    CEdit m_AxisX;
    CEdit m_AxisY;
    CEdit m_AxisZ;

    static const MessageEntry messageEntries[];
};
