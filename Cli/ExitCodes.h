// The exit codes a script can branch on.
#pragma once

enum ExitCode {
    EXIT_SUCCESS_CODE = 0,
    EXIT_DEVICE_FAILURE = 1, // a bus or device failure, or an unexpected device id
    EXIT_USAGE = 2,          // usage or invalid input; nothing reached the library
    EXIT_NO_DRIVER = 3,      // the port-I/O driver library could not be bound
    EXIT_VERIFY_MISMATCH = 4,
    EXIT_SAMPLES_LOST = 5, // capture found the FIFO full: samples were lost
    EXIT_SELF_TEST_FAILED = 6, // selftest: an axis changed outside its limits
    EXIT_NO_EVENT = 7,         // capture --trigger: no event within the time-out
};
