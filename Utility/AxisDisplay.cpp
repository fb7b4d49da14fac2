// The live axis display: the three raw axis samples, read on every tick of the axis timer.
#include "Halvik_Gsensor_UtilityDlg.h"

#include "Halvik_Gsensor.h"
#include "UtilityConstants.h"

#include <cstdio>

namespace {

struct AxisReading
{
    int32_t (*read)(int16_t* sample);
    CEdit CHalvik_Gsensor_UtilityDlg::*field;
};

} // namespace

void CHalvik_Gsensor_UtilityDlg::StartAxisTimer()
{
    SetTimer(AXIS_TIMER_ID, AXIS_TIMER_PERIOD_MS);
}

void CHalvik_Gsensor_UtilityDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == AXIS_TIMER_ID) {
        const AxisReading axes[] = {
            {&G_Sensor_X_Axis, &CHalvik_Gsensor_UtilityDlg::m_AxisX},
            {&G_Sensor_Y_Axis, &CHalvik_Gsensor_UtilityDlg::m_AxisY},
            {&G_Sensor_Z_Axis, &CHalvik_Gsensor_UtilityDlg::m_AxisZ},
        };
        // Each axis is shown on its own: one failing read does not hide the others.
        for (const AxisReading& axis : axes) {
            int16_t sample = 0;
            CEdit& field = this->*axis.field;
            if (axis.read(&sample) == GS_OK) {
                char text[16];
                std::snprintf(text, sizeof text, AXIS_VALUE_FORMAT, static_cast<int>(sample));
                field.SetWindowText(text);
            } else {
                field.SetWindowText(READ_FAILED_TEXT);
            }
        }
    }
    Default();
}
