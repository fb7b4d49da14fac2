/*
 * Turns a library result code into a BusResult: GS_OK gives the default-constructed result, and
 * other codes give a failure with its kind and a sentence for the user.
 */
#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <string>

const char NO_DRIVER_MESSAGE[] =
    "the port-I/O driver library inpoutx64.dll could not be bound: it is looked for beside the program "
    "and in the system folder, and its driver must be running";

namespace {

std::string Describe(int32_t code)
{
    switch (code) {
    case GS_BAD_REGISTER:
        return "the library refused the register";
    case GS_BUSY_TIMEOUT:
        return "bus busy for 1 s (the host, or another program holding the bus)";
    case GS_XFER_TIMEOUT:
        return "transaction did not finish";
    case GS_DEVICE_ERROR:
        return "the device or bus reported an error";
    case GS_BAD_ARGUMENT:
        return "the library refused the call's arguments";
    default:
        return "unknown library result " + std::to_string(code);
    }
}

} // namespace

BusResult LibraryResult(int32_t code)
{
    if (code == GS_OK)
        return {};
    // Handled before Describe, which has no case for this code and would call it unknown.
    if (code == GS_NO_DRIVER)
        return BusResult::Failed(BusFailure::NoDriver, NO_DRIVER_MESSAGE);
    if (code == GS_BUSY_TIMEOUT)
        return BusResult::Failed(BusFailure::Busy, Describe(code));
    // Codes not singled out above, unknown ones included, count as device failures.
    return BusResult::Failed(BusFailure::Device, Describe(code));
}
