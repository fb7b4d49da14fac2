/*
 * Turns command-line text into checked numbers, or throws UsageError with the refused text and
 * what would be accepted. The helpers in the unnamed namespace report bad text as an empty
 * optional, and the Parse...Argument functions turn that into a message for the user. No function
 * here keeps state, so the order of calls does not matter.
 */
#include "Arguments.h"

#include "HexText.h"
#include "Labels.h"
#include "PlainText.h"
#include "RegisterLookup.h"
#include "UsageError.h"

#include <cstdlib>
#include <optional>

namespace {

constexpr char REG_ACCEPTS[] = "give a number 0 to 255, 0x00 to 0xFF, or a register name such as POWER_CTL or DATA_X0";
constexpr uint64_t MAX_COUNT = 1000000000000ULL;
constexpr uint32_t MAX_INTERVAL_MS = 86400000; // one day
constexpr double MAX_DURATION_S = 31536000.0;  // one year

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes digits only: a sign, a blank or empty text gives nullopt, while leading zeros are fine
// ("007" is 7).
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t max)
{
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (!IsDecimalDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checking after every digit keeps value at or below max before the next multiplication.
        // Even with MAX_COUNT that step stays near 10^13, far from overflowing 64 bits.
        if (value > max)
            return std::nullopt;
    }
    return value;
}

// Expects the digits without their prefix. With max 0xFF, "fF" goes 15, then 15 * 16 + 15 = 255;
// "100" goes 1, 16, 256 and is refused.
std::optional<unsigned> ParseHexNumber(std::string_view digits, unsigned max)
{
    if (digits.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        unsigned digit;
        if (IsDecimalDigit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
        if (value > max)
            return std::nullopt;
    }
    return value;
}

bool HasHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// A leading sign counts as numeric so that "-5" is refused as a number instead of being looked up
// as a register name.
bool LooksNumeric(std::string_view text)
{
    return !text.empty() && (IsDecimalDigit(text[0]) || text[0] == '-' || text[0] == '+');
}

} // namespace

uint8_t ParseRegisterArgument(std::string_view text, RegisterUse use)
{
    std::optional<unsigned> number;
    // The prefix must be tested first: "0x1F" also starts with a digit, and ParseDecimal would
    // refuse it at the x.
    if (HasHexPrefix(text)) {
        number = ParseHexNumber(text.substr(2), 0xFF);
    } else if (LooksNumeric(text)) {
        if (const auto decimal = ParseDecimal(text, 255))
            number = static_cast<unsigned>(*decimal);
    } else if (const auto named = FindRegisterByName(text)) {
        number = named->number;
    } else {
        throw UsageError("REG " + Quoted(text) + " is no register: " + REG_ACCEPTS);
    }
    if (!number)
        throw UsageError("REG " + Quoted(text) + " is out of range: " + REG_ACCEPTS);

    const auto reg = static_cast<uint8_t>(*number);
    // Checked on the resolved number, so it covers decimal, hexadecimal and named registers alike.
    if (IsReservedRegister(reg))
        throw UsageError("REG " + Quoted(text) + " is a reserved register (1 to 28 are never accessed): " +
                         "give 0, 29 to 57 or a register name");
    if (use == RegisterUse::Write) {
        // A number without an entry in the register table passes; only a register known to be
        // read-only is refused.
        const auto info = FindRegister(reg);
        if (info && !info->Writable())
            throw UsageError("REG " + Quoted(text) + " is " + RegisterLabel(reg) +
                             ", a read-only register: write accepts the R/W registers of 'gsensor dump' "
                             "and numbers above 57");
    }
    return reg;
}

uint8_t ParseValueArgument(std::string_view text)
{
    const std::optional<uint8_t> value = ParseWriteText(text);
    if (!value)
        throw UsageError("VALUE " + Quoted(text) +
                         " is not one byte in hexadecimal: give 00 to FF, with or without 0x (10 means 0x10)");
    return *value;
}

uint32_t ParseIntervalArgument(std::string_view text)
{
    const auto value = ParseDecimal(text, MAX_INTERVAL_MS);
    if (!value)
        throw UsageError("--interval " + Quoted(text) +
                         ": give a whole number of milliseconds, 0 (as fast as the bus allows) to 86400000");
    // MAX_INTERVAL_MS fits in 32 bits, so the narrowing loses nothing.
    return static_cast<uint32_t>(*value);
}

uint64_t ParseCountArgument(std::string_view text)
{
    const auto value = ParseDecimal(text, MAX_COUNT);
    // Zero parses well but is refused here, unlike for --interval, where it is a valid value.
    if (!value || *value == 0)
        throw UsageError("--count " + Quoted(text) + ": give a whole number of samples, 1 or more");
    return *value;
}

DecimalSeconds ParseDurationSeconds(std::string_view text)
{
    // Decimal seconds with an optional fraction: "10", "0.5", ".5".
    const std::optional<DecimalSeconds> seconds = ParseDecimalSeconds(text);
    // Written as a negated <= so that a value that compares false with everything, such as NaN, is
    // refused too.
    if (!seconds || seconds->IsZero() || !(seconds->Value() <= MAX_DURATION_S))
        throw UsageError("--duration " + Quoted(text) + ": give seconds above 0, for example 10 or 0.5");
    return *seconds;
}

double ParseDurationArgument(std::string_view text)
{
    return ParseDurationSeconds(text).Value();
}
