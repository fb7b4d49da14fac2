/*
 * Parses seconds into a whole number and a string of fraction digits, and counts samples from them
 * in integer and digit arithmetic alone. SamplesWithin works in hundredths of a second, because at
 * 100 Hz one hundredth is one sample; other rates multiply or divide by a power of two.
 */
#include "DecimalSeconds.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr size_t MAX_WHOLE_DIGITS = 9;
// BW_RATE code 10 is 100 Hz; each code up or down doubles or halves it.
constexpr int HUNDRED_HZ_CODE = 10;
constexpr uint64_t HUNDRED = 100;

bool AllDigits(std::string_view text)
{
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool AllZeros(std::string_view digits)
{
    return digits.find_first_not_of('0') == std::string_view::npos;
}

// Multiplies the decimal fraction 0.digits by `factor` in place; returns the whole part carried out.
uint64_t MultiplyFraction(std::string& digits, uint64_t factor)
{
    uint64_t carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        // Works from the last digit, as by hand: "25" times 8 leaves "00" and carries out 2.
        const uint64_t product = static_cast<uint64_t>(digits[i] - '0') * factor + carry;
        digits[i] = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    return carry;
}

} // namespace

double DecimalSeconds::Value() const
{
    // The added zero keeps a digit after the point when the fraction is empty.
    return std::strtod((std::to_string(whole) + "." + fraction + "0").c_str(), nullptr);
}

bool DecimalSeconds::IsZero() const
{
    return whole == 0 && AllZeros(fraction);
}

std::optional<DecimalSeconds> ParseDecimalSeconds(std::string_view text)
{
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Refuses an empty text, a lone point and a trailing point as in "5.".
    if (whole.size() + fraction.size() == 0 || whole.size() > MAX_WHOLE_DIGITS || !AllDigits(whole) ||
        !AllDigits(fraction) || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    DecimalSeconds seconds;
    for (char c : whole)
        seconds.whole = seconds.whole * 10 + static_cast<uint64_t>(c - '0');
    seconds.fraction = std::string(fraction);
    return seconds;
}

uint64_t SamplesWithin(const DecimalSeconds& duration, uint8_t rateCode)
{
    // Hundredths of a second: a whole part and the fraction's digits past the second.
    std::string rest = duration.fraction;
    // Pads to two digits, so that "5" counts as 50 hundredths.
    rest.resize(std::max<size_t>(rest.size(), 2), '0');
    uint64_t hundredths = duration.whole * HUNDRED + static_cast<uint64_t>((rest[0] - '0') * 10 + (rest[1] - '0'));
    rest.erase(0, 2);
    if (rateCode >= HUNDRED_HZ_CODE) {
        const uint64_t factor = uint64_t{1} << (rateCode - HUNDRED_HZ_CODE);
        const uint64_t carried = MultiplyFraction(rest, factor);
        // 0.005 s at 200 Hz: no hundredths, "5" times 2 carries 1 and leaves "0", so 1 sample.
        // Remaining digits add one more.
        return hundredths * factor + carried + (AllZeros(rest) ? 0 : 1);
    }
    const uint64_t divisor = uint64_t{1} << (HUNDRED_HZ_CODE - rateCode);
    const bool exact = hundredths % divisor == 0 && AllZeros(rest);
    // 1.1 s at 12.5 Hz: 110 / 8 is 13 with a remainder, so 14.
    return hundredths / divisor + (exact ? 0 : 1);
}
