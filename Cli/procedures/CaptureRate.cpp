/*
 * Finds the BW_RATE code for a rate typed by the user. PlainDecimal normalises the text, which is
 * then compared, as text, with the exact and the two-decimal spelling of each code's rate, lowest
 * code first.
 */
#include "CaptureRate.h"

#include "SensorFormat.h"
#include "UsageError.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint8_t HIGHEST_RATE_CODE = 15;
constexpr double LABEL_SCALE = 100.0; // labels have two decimals
constexpr char RATES_ACCEPTED[] =
    "give one of 0.10 0.20 0.39 0.78 1.56 3.13 6.25 12.5 25 50 100 200 400 800 "
    "(or the exact 0.09765625, 0.1953125, 0.390625, 0.78125, 1.5625, 3.125)";

// The decimal without leading zeros in the whole part or trailing zeros in the fraction; empty when the text
// is no plain decimal. Rates compare as such text, so a long fraction the double would round away still counts.
std::string PlainDecimal(std::string_view text)
{
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(1 + point);
    // Digits are needed before the point, and after it if there is one, so ".5" and "5." are
    // refused.
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos ||
        fraction.find_first_not_of("0123456789") != std::string_view::npos ||
        (point != std::string_view::npos && fraction.empty()))
        return {};
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    // "007.50" becomes "7.5" and "100.00" becomes "100".
    return std::string(whole) + (fraction.empty() ? "" : "." + std::string(fraction));
}

std::string LabelText(double rate)
{
    // lround takes halves away from zero: 3.125 gives 312.5, then 313, and so "3.13".
    const long hundredths = std::lround(rate * LABEL_SCALE);
    char text[32];
    (void)std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
    return PlainDecimal(text);
}

bool Matches(const std::string& value, double rate)
{
    return value == RateText(rate) || value == LabelText(rate);
}

} // namespace

uint8_t ParseRateArgument(std::string_view text)
{
    const std::string quoted = "--rate '" + std::string(text) + "'";
    const std::string value = PlainDecimal(text);
    if (value.empty())
        throw UsageError(quoted + " is no rate in Hz: " + RATES_ACCEPTED);
    for (uint8_t code = 0; code <= HIGHEST_RATE_CODE; ++code) {
        if (!Matches(value, OutputDataRateHz(code)))
            continue;
        // The loop runs past the highest capture code so that rates the device has but capture
        // cannot record get a message of their own.
        if (code > HIGHEST_CAPTURE_RATE_CODE)
            throw UsageError(quoted + ": a 100 kHz SMBus carries at most about 1190 samples/s, so capture records "
                                      "800 Hz at most");
        return code;
    }
    throw UsageError(quoted + " is not an output data rate of the device: " + RATES_ACCEPTED);
}

std::string RateText(double hz)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.8f", hz);
    std::string trimmed = text;
    // The eight decimals always include a point, which stops this loop before the whole part:
    // "800.00000000" shrinks to "800." and then to "800".
    while (trimmed.back() == '0')
        trimmed.pop_back();
    if (trimmed.back() == '.')
        trimmed.pop_back();
    return trimmed;
}
