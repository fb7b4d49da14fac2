// The register panel: one register read or written at a time through the combo box choice.
#include "Halvik_Gsensor_UtilityDlg.h"

#include "Halvik_Gsensor.h"
#include "HexText.h"
#include "RegisterChoice.h"
#include "UtilityConstants.h"

#include <cstdio>
#include <optional>

void CHalvik_Gsensor_UtilityDlg::InitRegisterPanel()
{
    m_RegIndex.ResetContent();
    // Inserted at fixed positions, so the combo box's sort style does not reorder them.
    const std::vector<std::string>& labels = RegisterChoiceLabels();
    for (size_t index = 0; index < labels.size(); ++index)
        m_RegIndex.InsertString(static_cast<int>(index), labels[index].c_str());
    m_RegIndex.SetCurSel(DEFAULT_REGISTER_CHOICE);
    m_WriteValue.SetWindowText(DEFAULT_WRITE_TEXT);
}

void CHalvik_Gsensor_UtilityDlg::OnBnClickedRead()
{
    const uint8_t reg = RegisterFromComboIndex(m_RegIndex.GetCurSel());
    uint8_t value = 0;
    if (G_Sensor_Read(reg, &value) == GS_OK) {
        char text[8];
        std::snprintf(text, sizeof text, READ_VALUE_FORMAT, static_cast<unsigned>(value));
        m_ReadValue.SetWindowText(text);
    } else {
        m_ReadValue.SetWindowText(READ_FAILED_TEXT);
    }
}

void CHalvik_Gsensor_UtilityDlg::OnBnClickedWrite()
{
    // Text that is not one clean byte never reaches the device.
    const std::optional<uint8_t> value = ParseWriteText(m_WriteValue.GetWindowText());
    if (!value) {
        RejectWriteText();
        return;
    }
    const uint8_t reg = RegisterFromComboIndex(m_RegIndex.GetCurSel());
    if (G_Sensor_Write(reg, *value) != GS_OK)
        MessageBox(MSG_WRITE_FAILED, MB_OK);
}

void CHalvik_Gsensor_UtilityDlg::RejectWriteText()
{
    MessageBox(MSG_INVALID_WRITE_TEXT, MB_OK);
    GotoDlgCtrl(m_WriteValue);
    m_WriteValue.SetSel(0, -1);
}
