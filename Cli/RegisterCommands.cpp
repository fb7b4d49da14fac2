/*
 * Runs single register operations: each Run... function binds a session, makes its library call
 * and turns the result into a message and an exit code. Values go to console.out and failures to
 * console.Message, so a script reading the output sees data only.
 */
#include "RegisterCommands.h"

#include "Arguments.h"
#include "ResultText.h"
#include "Session.h"

#include "Halvik_Gsensor.h"

ExitCode RunInit(SensorBus& bus, const Console& console)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    // Success also passes through ExitCodeForResult below, so that function must keep mapping
    // GS_OK to success.
    const int32_t result = bus.StartMeasuring();
    if (result != GS_OK)
        console.Message("starting measurement (POWER_CTL := 0x08) failed: " + DescribeResult(result));
    return ExitCodeForResult(result);
}

ExitCode RunRead(SensorBus& bus, const Console& console, uint8_t reg)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    uint8_t value = 0;
    const int32_t result = bus.Read(reg, value);
    if (result != GS_OK) {
        console.Message("reading register " + RegisterLabel(reg) + " failed: " + DescribeResult(result));
        return ExitCodeForResult(result);
    }
    console.out << HexByte(value) << "\n";
    return EXIT_SUCCESS_CODE;
}

// Opens no session of its own: the caller must hold a bound one, as RunWrite and RunLoad do. A
// failed read gives the code of that failure, so EXIT_VERIFY_MISMATCH is returned only when a
// value was read and differs.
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

ExitCode RunWrite(SensorBus& bus, const Console& console, uint8_t reg, uint8_t value, bool verify)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    const int32_t result = bus.Write(reg, value);
    if (result != GS_OK) {
        console.Message("writing " + HexByte(value) + " to register " + RegisterLabel(reg) +
                        " failed: " + DescribeResult(result));
        return ExitCodeForResult(result);
    }
    // The session is still in scope here, so the read-back uses the same binding as the write.
    return verify ? VerifyWritten(bus, console, reg, value) : EXIT_SUCCESS_CODE;
}
