// The register map view: every readable register with its name, access type, value and description.
#include "Halvik_Gsensor_UtilityDlg.h"

#include "Halvik_Gsensor.h"
#include "RegisterMapColumns.h"
#include "RegisterMapTables.h"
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

    uint8_t value = 0;
    if (G_Sensor_Read(DEVID_REGISTER, &value) != GS_OK)
        return;
    char valueText[8];
    std::snprintf(valueText, sizeof valueText, MAP_VALUE_FORMAT, static_cast<unsigned>(value));
    AddRegisterMapRow(MAP_ROW_DEVID, MAP_NUM_DEVID, valueText);
    AddRegisterMapRow(MAP_ROW_RESERVED, MAP_NUM_RESERVED, "");

    // A failed register shows "?" and the rest are still read.
    for (int row = MAP_FIRST_READ_ROW; row < REGISTER_MAP_ROWS; ++row) {
        const uint8_t reg = static_cast<uint8_t>(row + MAP_ROW_TO_REGISTER_OFFSET);
        char numText[8];
        std::snprintf(numText, sizeof numText, MAP_NUM_FORMAT, static_cast<int>(reg));
        if (G_Sensor_Read(reg, &value) == GS_OK)
            std::snprintf(valueText, sizeof valueText, MAP_VALUE_FORMAT, static_cast<unsigned>(value));
        else
            std::snprintf(valueText, sizeof valueText, "%s", READ_FAILED_TEXT);
        AddRegisterMapRow(row, numText, valueText);
    }
}

// Sub-items go by the row index itself: the view starts empty and is not sorted.
void CHalvik_Gsensor_UtilityDlg::AddRegisterMapRow(int row, const char* numText, const char* valueText)
{
    m_RegList.InsertItem(row, numText);
    m_RegList.SetItemText(row, MAP_COLUMN_NAME, RegName[row]);
    m_RegList.SetItemText(row, MAP_COLUMN_TYPE, RegType[row]);
    m_RegList.SetItemText(row, MAP_COLUMN_VALUE, valueText);
    m_RegList.SetItemText(row, MAP_COLUMN_DESC, RegDesc[row]);
}
