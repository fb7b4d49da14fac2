#include "ResultText.h"

#include "Halvik_Gsensor.h"

const char NO_DRIVER_MESSAGE[] =
    "the port-I/O driver library inpoutx64.dll could not be bound: it is looked for beside the program "
    "and in the system folder, and its driver must be running";

std::string DescribeResult(int32_t result)
{
    switch (result) {
    case GS_OK:
        return "success";
    case GS_NO_DRIVER:
        return NO_DRIVER_MESSAGE;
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
        return "unknown library result " + std::to_string(result);
    }
}

ExitCode ExitCodeForResult(int32_t result)
{
    if (result == GS_OK)
        return EXIT_SUCCESS_CODE;
    return result == GS_NO_DRIVER ? EXIT_NO_DRIVER : EXIT_DEVICE_FAILURE;
}
