// The command line's own values, parsed before any bus traffic: what each
// accepts, and the whole message a refusal gives.
#include "Arguments.h"
#include "UsageError.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace {

// The parsed value as text, or the refusal's message.
template <typename Parse>
std::string Outcome(Parse parse, const std::string& text)
{
    // Only a UsageError becomes text; any other exception leaves here and fails the test. The 17
    // digits matter for durations: with the stream's default of 6, 31536000 would print as
    // 3.1536e+07.
    try {
        std::ostringstream out;
        out << std::setprecision(17) << parse(text);
        return out.str();
    } catch (const UsageError& error) {
        return std::string("refused: ") + error.what();
    }
}

struct Case {
    const char* text;
    // Either the value in decimal or "refused: " and the full message, so a change of wording in
    // the parser fails the table too.
    std::string outcome;
};

// Fixes the use, so that the parser fits the single argument Outcome passes. The conversion to
// digits also keeps a byte-sized result from being streamed as a character.
std::string Read_Register(const std::string& text)
{
    return std::to_string(ParseRegisterArgument(text, RegisterUse::Read));
}

std::string Write_Register(const std::string& text)
{
    return std::to_string(ParseRegisterArgument(text, RegisterUse::Write));
}

std::string Value(const std::string& text)
{
    return std::to_string(ParseValueArgument(text));
}

TEST(Arguments, RegisterForRead)
{
    const std::string accepts =
        "give a number 0 to 255, 0x00 to 0xFF, or a register name such as POWER_CTL or DATA_X0";
    // A leading zero does not mean octal: 045 is 45, not 37. Names match without regard to case,
    // with or without the underscore in DATA_X0. Text that starts like a number, even a bare 0x or
    // a sign, is refused as out of range; other text is refused as no register.
    const Case cases[] = {
        {"0", "0"},
        {"45", "45"},
        {"045", "45"},
        {"0x2d", "45"},
        {"0X2D", "45"},
        {"power_ctl", "45"},
        {"DATA_X0", "50"},
        {"datax0", "50"},
        {"255", "255"},
        {"57", "57"},
        {"58", "58"},
        {"256", "refused: REG '256' is out of range: " + accepts},
        {"0x100", "refused: REG '0x100' is out of range: " + accepts},
        {"0x", "refused: REG '0x' is out of range: " + accepts},
        {"-1", "refused: REG '-1' is out of range: " + accepts},
        {"+5", "refused: REG '+5' is out of range: " + accepts},
        {"", "refused: REG '' is no register: " + accepts},
        {"POWER", "refused: REG 'POWER' is no register: " + accepts},
        {"1", "refused: REG '1' is a reserved register (1 to 28 are never accessed): give 0, 29 to 57 or a register "
              "name"},
        {"0x1C", "refused: REG '0x1C' is a reserved register (1 to 28 are never accessed): give 0, 29 to 57 or a "
                 "register name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(Read_Register, c.text), c.outcome) << c.text;
}

TEST(Arguments, RegisterForWriteRefusesTheReadOnlyOnes)
{
    const std::string rule =
        ", a read-only register: write accepts the R/W registers of 'gsensor dump' and numbers above 57";
    // The refusal quotes the text as typed, then the number and the register's own name, so
    // DATA_Z1 comes back as 55 (DATAZ1). 57 is refused and 58 accepted, which pins the upper edge
    // of the rule.
    const Case cases[] = {
        {"45", "45"},
        {"FIFO_CTL", "56"},
        {"58", "58"},
        {"0", "refused: REG '0' is 0 (DEVID)" + rule},
        {"DATA_Z1", "refused: REG 'DATA_Z1' is 55 (DATAZ1)" + rule},
        {"0x39", "refused: REG '0x39' is 57 (FIFO_STATUS)" + rule},
        {"43", "refused: REG '43' is 43 (ACT_TAP_STATUS)" + rule},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(Write_Register, c.text), c.outcome) << c.text;
}

TEST(Arguments, ValueIsOneHexadecimalByte)
{
    const std::string refusal = " is not one byte in hexadecimal: give 00 to FF, with or without 0x (10 means 0x10)";
    // Digits are hexadecimal even without a prefix, so 10 is 16. Blanks around the value are
    // accepted here, unlike in the interval below.
    const Case cases[] = {
        {"10", "16"},       {"0x08", "8"},      {"ff", "255"},  {" 7 ", "7"},
        {"100", "refused: VALUE '100'" + refusal},
        {"0x", "refused: VALUE '0x'" + refusal},
        {"", "refused: VALUE ''" + refusal},
        {"g", "refused: VALUE 'g'" + refusal},
        {"-1", "refused: VALUE '-1'" + refusal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(Value, c.text), c.outcome) << c.text;
}

TEST(Arguments, Interval)
{
    const std::string refusal = ": give a whole number of milliseconds, 0 (as fast as the bus allows) to 86400000";
    // The top value is 24 hours: 86400 s times 1000. 18446744073709551616 is 2 to the power 64,
    // which would wrap to 0 in 64 bits and pass as a valid interval if overflow went unnoticed.
    const Case cases[] = {
        {"0", "0"},
        {"300", "300"},
        {"0300", "300"},
        {"86400000", "86400000"},
        {"86400001", "refused: --interval '86400001'" + refusal},
        {"18446744073709551616", "refused: --interval '18446744073709551616'" + refusal},
        {"", "refused: --interval ''" + refusal},
        {"-1", "refused: --interval '-1'" + refusal},
        {"1.5", "refused: --interval '1.5'" + refusal},
        {" 5", "refused: --interval ' 5'" + refusal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(ParseIntervalArgument, c.text), c.outcome) << c.text;
}

TEST(Arguments, Count)
{
    const std::string refusal = ": give a whole number of samples, 1 or more";
    // The upper limit of 1000000000000 is enforced although the message does not mention it. 00
    // checks that zero is refused by value, not by spelling, and the 23 digits do not fit in 64
    // bits.
    const Case cases[] = {
        {"1", "1"},
        {"1000000000000", "1000000000000"},
        {"1000000000001", "refused: --count '1000000000001'" + refusal},
        {"0", "refused: --count '0'" + refusal},
        {"00", "refused: --count '00'" + refusal},
        {"99999999999999999999999", "refused: --count '99999999999999999999999'" + refusal},
        {"+3", "refused: --count '+3'" + refusal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(ParseCountArgument, c.text), c.outcome) << c.text;
}

TEST(Arguments, Duration)
{
    const std::string refusal = ": give seconds above 0, for example 10 or 0.5";
    // The largest value is 365 days of 86400 s. A point needs a digit after it but none before it,
    // so .5 passes and 5. does not. The exponent form 1e3 is refused although the usual
    // floating-point parsers would take it.
    const Case cases[] = {
        {"10", "10"},
        {"0.5", "0.5"},
        {".5", "0.5"},
        {"31536000", "31536000"},
        {"31536001", "refused: --duration '31536001'" + refusal},
        {"0", "refused: --duration '0'" + refusal},
        {"0.000", "refused: --duration '0.000'" + refusal},
        {"5.", "refused: --duration '5.'" + refusal},
        {".", "refused: --duration '.'" + refusal},
        {"1e3", "refused: --duration '1e3'" + refusal},
        {"1234567890", "refused: --duration '1234567890'" + refusal},
        {"1.2.3", "refused: --duration '1.2.3'" + refusal},
        {"-1", "refused: --duration '-1'" + refusal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(ParseDurationArgument, c.text), c.outcome) << c.text;
}

}  // namespace
