// The register map view: every readable register with its name, access type, value and description.
#include "Halvik_Gsensor_UtilityDlg.h"

#include "Halvik_Gsensor.h"
#include "RegisterLookup.h"
#include "RegisterMapColumns.h"
#include "UtilityConstants.h"

#include <cstdio>

void CHalvik_Gsensor_UtilityDlg::SetUpRegisterMapColumns()
{
    m_RegList.DeleteAllItems();
    for (int column = 0; column < MAP_COLUMN_COUNT; ++column)
        m_RegList.InsertColumn(column, RegisterMapColumns[column].heading, LVCFMT_LEFT);
    for (int column = 0; column < MAP_COLUMN_COUNT; ++column)
        m_RegList.SetColumnWidth(column, RegisterMapColumns[column].widthPixels);
}

void CHalvik_Gsensor_UtilityDlg::OnBnClickedRefresh()
{
    m_RegList.DeleteAllItems();
    // The emptied list shows while the registers are read.
    m_RegList.UpdateWindow();

    int row = 0;
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        char valueText[8] = "";
        uint8_t value = 0;
        if (entry.Reserved()) {
            // Never read; the row stands for the whole range.
        } else if (G_Sensor_Read(entry.number, &value) == GS_OK) {
            std::snprintf(valueText, sizeof valueText, MAP_VALUE_FORMAT, static_cast<unsigned>(value));
        } else if (entry.number == REG_DEVID) {
            // No device answers: the map stays empty.
            return;
        } else {
            // A failed register shows "?" and the rest are still read.
            std::snprintf(valueText, sizeof valueText, "%s", READ_FAILED_TEXT);
        }
        AddRegisterMapRow(row++, entry, valueText);
    }
}

// Sub-items go by the row index itself: the view starts empty and is not sorted.
void CHalvik_Gsensor_UtilityDlg::AddRegisterMapRow(int row, const RegisterEntry& entry, const char* valueText)
{
    m_RegList.InsertItem(row, NumberText(entry).c_str());
    m_RegList.SetItemText(row, MAP_COLUMN_NAME, std::string(entry.name).c_str());
    m_RegList.SetItemText(row, MAP_COLUMN_TYPE, std::string(AccessText(entry.access)).c_str());
    m_RegList.SetItemText(row, MAP_COLUMN_VALUE, valueText);
    m_RegList.SetItemText(row, MAP_COLUMN_DESC, std::string(entry.description).c_str());
}
