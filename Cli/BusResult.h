// What one call on the sensor bus came to: success, or a failure with the text that
// says why and the kind that decides the exit code.
#pragma once

#include "ExitCodes.h"

#include <string>
#include <utility>

enum class BusFailure {
    NoDriver, // the port-I/O driver library is not bound
    Device,   // the bus or the device failed, or refused the call
    Busy,     // the bus stayed busy, or its lock held, before any transaction: the device saw nothing
};

class BusResult
{
public:
    // Success.
    BusResult() = default;
    static BusResult Failed(BusFailure kind, std::string text) { return BusResult(kind, std::move(text)); }

    bool Ok() const { return !failed_; }
    BusFailure Kind() const { return kind_; }
    // "success", or what failed.
    const std::string& Text() const { return text_; }
    // 0 on success, 3 when the driver library is not bound, 1 for every other failure.
    ExitCode Exit() const
    {
        if (!failed_)
            return EXIT_SUCCESS_CODE;
        return kind_ == BusFailure::NoDriver ? EXIT_NO_DRIVER : EXIT_DEVICE_FAILURE;
    }

private:
    BusResult(BusFailure kind, std::string text) : failed_(true), kind_(kind), text_(std::move(text)) {}

    bool failed_ = false;
    BusFailure kind_ = BusFailure::Device;
    std::string text_ = "success";
};
