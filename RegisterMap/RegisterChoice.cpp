/*
 * Supplies the combo box texts and turns a selected index into a register number. The two agree
 * only while the labels keep their order: register 0 first, then 29 to 57 without a gap.
 */
#include "RegisterChoice.h"

namespace {
constexpr int INDEX_TO_REGISTER_OFFSET = 28; // index 1 is register 29, the first after the reserved ones
}

const char* const RegisterChoiceLabels[REGISTER_CHOICE_COUNT] = {
    "00 : DEVID",
    "29 : THRESH_TAP",
    "30 : OFSX",
    "31 : OFSY",
    "32 : OFSZ",
    "33 : DUR",
    "34 : Latent",
    "35 : Window",
    "36 : THRESH_ACT",
    "37 : THRESH_INACT",
    "38 : TIME_INACT",
    "39 : ACT_INACT_CTL",
    "40 : THRESH_FF",
    "41 : TIME_FF",
    "42 : TAP_AXES",
    "43 : ACT_TAP_STATUS",
    "44 : BW_RATE",
    "45 : POWER_CTL",
    "46 : INT_ENABLE",
    "47 : INT_MAP",
    "48 : INT_SOURCE",
    "49 : DATA_FORMAT",
    "50 : DATA_X0",
    "51 : DATA_X1",
    "52 : DATA_Y0",
    "53 : DATA_Y1",
    "54 : DATA_Z0",
    "55 : DATA_Z1",
    "56 : FIFO_CTL",
    "57 : FIFO_STATUS",
};

uint8_t RegisterFromComboIndex(int index)
{
    if (index == 0)
        return 0;
    // The unsigned sum is cut to 8 bits; index 29, the last label, gives 57.
    return static_cast<uint8_t>(static_cast<unsigned>(index) + INDEX_TO_REGISTER_OFFSET);
}
