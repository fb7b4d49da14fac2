#include "CaptureRate.h"

#include "RegisterFields.h"
#include "UsageError.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int64_t NANO_PER_UNIT = 1000000000;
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
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos ||
        fraction.find_first_not_of("0123456789") != std::string_view::npos ||
        (point != std::string_view::npos && fraction.empty()))
        return {};
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    return std::string(whole) + (fraction.empty() ? "" : "." + std::string(fraction));
}

// A choice of the field table's, in billionths of a hertz, as a plain decimal.
std::string NanoText(int64_t nano)
{
    char text[40];
    (void)std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(nano / NANO_PER_UNIT),
                        static_cast<long long>(nano % NANO_PER_UNIT));
    return PlainDecimal(text);
}

// The output rate as BW_RATE's `rate` field has it, or the label it goes by.
bool Matches(const std::string& value, const FieldChoiceList& rates, uint8_t code)
{
    const int64_t alias = rates.nanoAliases != nullptr ? rates.nanoAliases[code] : 0;
    return value == NanoText(rates.nanoValues[code]) || (alias != 0 && value == NanoText(alias));
}

} // namespace

uint8_t ParseRateArgument(std::string_view text)
{
    const std::string quoted = "--rate '" + std::string(text) + "'";
    const std::string value = PlainDecimal(text);
    if (value.empty())
        throw UsageError(quoted + " is no rate in Hz: " + RATES_ACCEPTED);
    static const FieldChoiceList& rates = FindField("rate")->choices;
    for (uint8_t code = 0; code < rates.count; ++code) {
        if (!Matches(value, rates, code))
            continue;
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
    while (trimmed.back() == '0')
        trimmed.pop_back();
    if (trimmed.back() == '.')
        trimmed.pop_back();
    return trimmed;
}
