#include "RegisterSteps.h"

#include "Labels.h"
#include "ResultText.h"

#include "Halvik_Gsensor.h"

ExitCode VerifyWritten(SensorBus& bus, const Console& console, uint8_t reg, uint8_t written)
{
    uint8_t readBack = 0;
    const int32_t result = bus.Read(reg, readBack);
    if (result != GS_OK) {
        console.Message("reading register " + RegisterLabel(reg) + " back failed: " + DescribeResult(result));
        return ExitCodeForResult(result);
    }
    if (readBack != written) {
        console.Message("verify failed for register " + RegisterLabel(reg) + ": wrote " + HexByte(written) +
                        ", read back " + HexByte(readBack));
        return EXIT_VERIFY_MISMATCH;
    }
    return EXIT_SUCCESS_CODE;
}
