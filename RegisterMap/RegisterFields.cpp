/*
 * Translates between register bytes and the text a user reads or types, driven by one table that
 * gives each field's register, bit position, kind, unit and step. Decoding cuts a field's bits out
 * of a register value and words them by kind. Parsing goes the other way: it picks a reader by
 * kind and ends in either an unshifted code or a refusal that quotes the input and lists what the
 * field takes. Encoding then places that code among the register's other bits. Numbers stay
 * integers throughout, in millionths for steps and billionths for typed values, so no binary
 * rounding creeps in.
 */
#include "RegisterFields.h"

#include "HexText.h"
#include "NearestWhole.h"
#include "PlainText.h"
#include "RegisterLookup.h"
#include "RegisterTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <numeric>

namespace {

// Units by dimension, each as millionths of its dimension's base (a g, a second, a
// hertz). Every size is a power of ten up to a million, so it divides the billion
// a parsed number is scaled by and the step arithmetic stays in 64 bits.
enum class Dimension { Count, Acceleration, Time, Frequency };

struct UnitInfo
{
    std::string_view name;
    Dimension dimension;
    int64_t micro;
    int minDecimals; // accelerations show whole milli-g at least
};

// The nameless entry must stay first: UnitOf falls back to it. Names are unique within a dimension
// even when case is ignored, which FindUnit relies on because it takes the first match.
constexpr UnitInfo UNITS[] = {
    {"", Dimension::Count, 1000000, 0},       {"g", Dimension::Acceleration, 1000000, 3},
    {"mg", Dimension::Acceleration, 1000, 0}, {"s", Dimension::Time, 1000000, 0},
    {"ms", Dimension::Time, 1000, 0},         {"us", Dimension::Time, 1, 0},
    {"Hz", Dimension::Frequency, 1000000, 0},
};

constexpr int64_t MILLION = 1000000;
constexpr int64_t BILLION = 1000000000;
// Anything above this many whole units is out of every field's range in every unit.
constexpr int64_t LARGEST_WHOLE = BILLION;
// Goes with BILLION: nine decimals are what one unit split into billionths can hold, so the two
// change together.
constexpr int PARSED_DECIMALS = 9;

// In these lists a word's position is its code. DecodeField indexes them with the raw bits and no
// bounds check, so a list needs 2 to the power of the field's width entries: two for one bit, four
// for two bits.
constexpr std::string_view ON_OFF[] = {"off", "on"};
constexpr std::string_view DC_AC[] = {"dc", "ac"};
constexpr std::string_view JUSTIFY[] = {"right", "left"};
constexpr std::string_view RANGES[] = {"2g", "4g", "8g", "16g"};
constexpr std::string_view FIFO_MODES[] = {"bypass", "fifo", "stream", "trigger"};
constexpr std::string_view INT_PINS[] = {"int1", "int2"};
// By bit, from bit 0.
constexpr std::string_view INTERRUPTS[] = {"overrun",  "watermark",  "free_fall",  "inactivity",
                                           "activity", "double_tap", "single_tap", "data_ready"};

// 3200 Hz / 2^(15 - code), and the labels the slowest rates usually go by.
constexpr int64_t RATES_NANO_HZ[] = {
    97656250,    195312500,   390625000,    781250000,    1562500000,   3125000000,   6250000000,    12500000000,
    25000000000, 50000000000, 100000000000, 200000000000, 400000000000, 800000000000, 1600000000000, 3200000000000,
};
constexpr int64_t RATE_LABELS_NANO_HZ[] = {
    100000000, 200000000, 390000000, 780000000, 1560000000, 3130000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr int64_t WAKEUP_NANO_HZ[] = {8000000000, 4000000000, 2000000000, 1000000000};

// Taking the array by reference lets the count follow its length. The list only points at the
// array, so the array must outlive it, as the namespace-level ones here do.
template <size_t N>
constexpr FieldWordList Words(const std::string_view (&words)[N])
{
    return {words, N};
}

constexpr FieldWordList NO_WORDS{nullptr, 0};
constexpr FieldChoiceList NO_CHOICES{nullptr, nullptr, 0};

FieldInfo Flag(std::string_view name, uint8_t reg, uint8_t bit)
{
    return {name, reg, bit, 1, FieldKind::Words, "", 0, Words(ON_OFF), NO_CHOICES};
}

FieldInfo Worded(std::string_view name, uint8_t reg, uint8_t shift, uint8_t width, FieldWordList words)
{
    return {name, reg, shift, width, FieldKind::Words, "", 0, words, NO_CHOICES};
}

// stepMicro counts millionths of the named unit, not of the dimension's base: 625000 with "ms" is
// 0.625 ms a step.
FieldInfo Scaled(std::string_view name, uint8_t reg, uint8_t shift, uint8_t width, std::string_view unit,
                 int64_t stepMicro)
{
    return {name, reg, shift, width, FieldKind::Scaled, unit, stepMicro, NO_WORDS, NO_CHOICES};
}

// An offset is a signed 8-bit count of 15.625 mg steps, so 0xFF reads as -0.015625 g.
FieldInfo Offset(std::string_view name, uint8_t reg)
{
    return {name, reg, 0, 8, FieldKind::SignedScaled, "g", 15625, NO_WORDS, NO_CHOICES};
}

FieldInfo Interrupts(std::string_view name, uint8_t reg)
{
    return {name, reg, 0, 8, FieldKind::InterruptSet, "", 0, Words(INTERRUPTS), NO_CHOICES};
}

// Built on first use: nothing here may throw before main.
std::vector<FieldInfo> BuildFields()
{
    // Fields of one register must not overlap, and shift plus width must stay within 8 bits. Bits
    // without an entry, such as bit 4 of REG_DATA_FORMAT, cannot be named here, and EncodeField
    // carries them over unchanged. The order of entries is also the order in which
    // FieldsOfRegister returns them.
    return {
        {"devid", REG_DEVID, 0, 8, FieldKind::Byte, "", 0, NO_WORDS, NO_CHOICES},
        Scaled("tap_threshold", REG_THRESH_TAP, 0, 8, "g", 62500),
        Offset("offset_x", REG_OFSX),
        Offset("offset_y", REG_OFSY),
        Offset("offset_z", REG_OFSZ),
        Scaled("tap_duration", REG_DUR, 0, 8, "ms", 625000),
        Scaled("tap_latency", REG_LATENT, 0, 8, "ms", 1250000),
        Scaled("tap_window", REG_WINDOW, 0, 8, "ms", 1250000),
        Scaled("activity_threshold", REG_THRESH_ACT, 0, 8, "g", 62500),
        Scaled("inactivity_threshold", REG_THRESH_INACT, 0, 8, "g", 62500),
        Scaled("inactivity_time", REG_TIME_INACT, 0, 8, "s", MILLION),
        Worded("activity_coupling", REG_ACT_INACT_CTL, 7, 1, Words(DC_AC)),
        Flag("activity_x", REG_ACT_INACT_CTL, 6),
        Flag("activity_y", REG_ACT_INACT_CTL, 5),
        Flag("activity_z", REG_ACT_INACT_CTL, 4),
        Worded("inactivity_coupling", REG_ACT_INACT_CTL, 3, 1, Words(DC_AC)),
        Flag("inactivity_x", REG_ACT_INACT_CTL, 2),
        Flag("inactivity_y", REG_ACT_INACT_CTL, 1),
        Flag("inactivity_z", REG_ACT_INACT_CTL, 0),
        Scaled("free_fall_threshold", REG_THRESH_FF, 0, 8, "g", 62500),
        Scaled("free_fall_time", REG_TIME_FF, 0, 8, "ms", 5 * MILLION),
        Flag("tap_suppress", REG_TAP_AXES, 3),
        Flag("tap_x", REG_TAP_AXES, 2),
        Flag("tap_y", REG_TAP_AXES, 1),
        Flag("tap_z", REG_TAP_AXES, 0),
        Flag("status_activity_x", REG_ACT_TAP_STATUS, 6),
        Flag("status_activity_y", REG_ACT_TAP_STATUS, 5),
        Flag("status_activity_z", REG_ACT_TAP_STATUS, 4),
        Flag("status_asleep", REG_ACT_TAP_STATUS, 3),
        Flag("status_tap_x", REG_ACT_TAP_STATUS, 2),
        Flag("status_tap_y", REG_ACT_TAP_STATUS, 1),
        Flag("status_tap_z", REG_ACT_TAP_STATUS, 0),
        Flag("low_power", REG_BW_RATE, 4),
        {"rate", REG_BW_RATE, 0, 4, FieldKind::Choice, "Hz", 0, NO_WORDS, {RATES_NANO_HZ, RATE_LABELS_NANO_HZ, 16}},
        Flag("link", REG_POWER_CTL, 5),
        Flag("auto_sleep", REG_POWER_CTL, 4),
        Flag("measure", REG_POWER_CTL, 3),
        Flag("sleep", REG_POWER_CTL, 2),
        {"wakeup", REG_POWER_CTL, 0, 2, FieldKind::Choice, "Hz", 0, NO_WORDS, {WAKEUP_NANO_HZ, nullptr, 4}},
        Interrupts("int_enable", REG_INT_ENABLE),
        Interrupts("int_map", REG_INT_MAP),
        Interrupts("int_source", REG_INT_SOURCE),
        Flag("self_test", REG_DATA_FORMAT, 7),
        Flag("spi_3wire", REG_DATA_FORMAT, 6),
        Flag("int_invert", REG_DATA_FORMAT, 5),
        Flag("full_res", REG_DATA_FORMAT, 3),
        Worded("justify", REG_DATA_FORMAT, 2, 1, Words(JUSTIFY)),
        Worded("range", REG_DATA_FORMAT, 0, 2, Words(RANGES)),
        Worded("fifo_mode", REG_FIFO_CTL, 6, 2, Words(FIFO_MODES)),
        Worded("fifo_trigger_int", REG_FIFO_CTL, 5, 1, Words(INT_PINS)),
        Scaled("fifo_samples", REG_FIFO_CTL, 0, 5, "", MILLION),
        Flag("fifo_triggered", REG_FIFO_STATUS, 7),
        Scaled("fifo_entries", REG_FIFO_STATUS, 0, 6, "", MILLION),
    };
}

// The result is a view into the caller's text and lives no longer than that text. Text of blanks
// alone gives an empty view, which the callers treat as a missing name, number or unit.
std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const UnitInfo& UnitOf(const FieldInfo& field)
{
    for (const UnitInfo& unit : UNITS) {
        if (unit.name == field.unit)
            return unit;
    }
    return UNITS[0];
}

// The dimension limits the search, so "ms" is not found for an acceleration. A plain count has
// only the nameless unit, so a written unit gives null there.
const UnitInfo* FindUnit(std::string_view name, Dimension dimension)
{
    for (const UnitInfo& unit : UNITS) {
        if (unit.dimension == dimension && SameIgnoringCase(unit.name, name))
            return &unit;
    }
    return nullptr;
}

// For messages: the time dimension gives "s or ms or us".
std::string UnitsOfDimension(Dimension dimension)
{
    std::string names;
    for (const UnitInfo& unit : UNITS) {
        if (unit.dimension == dimension)
            names += (names.empty() ? "" : " or ") + std::string(unit.name);
    }
    return names;
}

// How a count of 10^-digits units is written: at least `shown` decimals, trailing zeros dropped.
struct DecimalPlaces
{
    int digits;
    int shown;
};

// With six digits and three shown, 62500 has the remainder "62500", is padded to "062500", loses
// its zeros down to "0625" and comes out as "0.0625". One million keeps the three shown decimals:
// "1.000".
std::string DecimalText(int64_t scaled, DecimalPlaces places)
{
    int64_t one = 1;
    for (int d = 0; d < places.digits; ++d)
        one *= 10;
    const bool negative = scaled < 0;
    const int64_t magnitude = negative ? -scaled : scaled;
    std::string decimals = std::to_string(magnitude % one);
    // The padding restores the zeros right after the point. The remainder is below 10^digits, so
    // its text is never longer than digits and the subtraction cannot wrap, provided digits is at
    // least 1.
    decimals.insert(0, static_cast<size_t>(places.digits) - decimals.size(), '0');
    while (decimals.size() > static_cast<size_t>(places.shown) && decimals.back() == '0')
        decimals.pop_back();
    const std::string text = (negative ? "-" : "") + std::to_string(magnitude / one);
    return decimals.empty() ? text : text + "." + decimals;
}

std::string MicroText(int64_t micro, int minDecimals)
{
    return DecimalText(micro, {6, minDecimals});
}

std::string NanoText(int64_t nano)
{
    return DecimalText(nano, {PARSED_DECIMALS, 0});
}

std::string WithUnit(const std::string& number, std::string_view unit)
{
    return unit.empty() ? number : number + " " + std::string(unit);
}

// Undoes two's complement for the signed fields: 0x80 gives -128 and 0xFF gives -1. The test looks
// at bit 7, so a signed field has to be 8 bits wide.
int64_t StepsOf(const FieldInfo& field, uint8_t code)
{
    if (field.kind == FieldKind::SignedScaled && (code & 0x80u) != 0)
        return static_cast<int64_t>(code) - 256;
    return code;
}

std::string ScaledText(const FieldInfo& field, int64_t steps)
{
    return MicroText(steps * field.stepMicro, UnitOf(field).minDecimals);
}

// A decimal number, in billionths, without a float's rounding: "-0.0078125" is
// exactly half a step of an offset. Digits past the ninth decimal are dropped,
// which never moves a value across a half step (those fall on fewer decimals).
struct Decimal
{
    // Kept apart from the magnitude, so nano itself is never negative and callers apply the sign
    // themselves.
    bool negative = false;
    int64_t nano = 0;
    // False once a nonzero digit was dropped or the whole part was capped. ParseChoice needs this,
    // since it compares for equality; ParseScaled rounds and does not look at it.
    bool exact = true;
};

// Reads an optional sign, digits, and an optional point that must have a digit after it: ".5" is a
// number, while "5.", "+" and empty text are not. "12.5" gives 12 * 1000000000 + 500000000.
std::optional<Decimal> ParseDecimal(std::string_view text)
{
    Decimal number;
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        number.negative = text[at++] == '-';
    int64_t whole = 0;
    size_t wholeDigits = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at, ++wholeDigits) {
        whole = whole * 10 + (text[at] - '0');
        // Capping at every digit keeps whole * 10 within 64 bits however long the text is. It also
        // bounds nano at just over 10^18, which still fits.
        if (whole > LARGEST_WHOLE) {
            whole = LARGEST_WHOLE;
            number.exact = false;
        }
    }
    int64_t fraction = 0;
    size_t fractionDigits = 0;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
            if (fractionDigits < PARSED_DECIMALS) {
                fraction = fraction * 10 + (text[at] - '0');
                ++fractionDigits;
            } else if (text[at] != '0') {
                number.exact = false;
            }
        }
        if (fractionDigits == 0)
            return std::nullopt;
    }
    if (at != text.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    // Scales the digits read up to billionths: "5" after the point is one digit, so eight more
    // multiplications make it 500000000.
    for (size_t d = fractionDigits; d < PARSED_DECIMALS; ++d)
        fraction *= 10;
    number.nano = whole * BILLION + fraction;
    return number;
}

// Splits "12.5 Hz" into its number and its unit.
std::pair<std::string_view, std::string_view> NumberAndUnit(std::string_view text)
{
    size_t end = 0;
    // Signs and points are taken wherever they stand, so "1-2" stays whole as the number part and
    // ParseDecimal refuses it, instead of "-2" being reported as a unit.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '.' ||
                                 text[end] == '+' || text[end] == '-'))
        ++end;
    return {Trimmed(text.substr(0, end)), Trimmed(text.substr(end))};
}

// Refused and Parsed build the two outcomes: a reason without a code, or a code with an empty
// reason.
FieldParse Refused(std::string reason)
{
    return {std::nullopt, std::move(reason)};
}

FieldParse Parsed(uint8_t code)
{
    return {code, {}};
}

// Joins the words for a sentence: "bypass, fifo, stream or trigger".
std::string WordChoices(const FieldWordList& list)
{
    std::string text;
    for (size_t i = 0; i < list.count; ++i)
        text += (i == 0 ? "" : i + 1 == list.count ? " or " : ", ") + std::string(list.words[i]);
    return text;
}

FieldParse ParseWord(const FieldInfo& field, std::string_view text)
{
    for (size_t code = 0; code < field.words.count; ++code) {
        if (SameIgnoringCase(Trimmed(text), field.words.words[code]))
            return Parsed(static_cast<uint8_t>(code));
    }
    return Refused(Quoted(text) + " is not a value of " + std::string(field.name) + ": give " +
                   DescribeFieldValues(field));
}

// Builds the bit set from comma-separated names in any order and case: "watermark, data_ready"
// sets bits 1 and 7, giving 0x82. "none" counts only as the entire text; inside a list it is an
// unknown name.
FieldParse ParseInterruptSet(const FieldInfo& field, std::string_view text)
{
    const auto refuse = [&](const std::string& why) {
        return Refused(Quoted(text) + " " + why + ": give " + DescribeFieldValues(field));
    };
    if (SameIgnoringCase(Trimmed(text), "none"))
        return Parsed(0);
    unsigned bits = 0;
    size_t start = 0;
    // The test includes text.size() so that a trailing comma, or empty text, yields one more empty
    // name and is refused. After the last name, start is size + 1 and the loop ends.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view name = Trimmed(text.substr(start, comma - start));
        unsigned bit = 0;
        while (bit < field.words.count && !SameIgnoringCase(name, field.words.words[bit]))
            ++bit;
        if (bit == field.words.count)
            return refuse(name.empty() ? "has an empty name" : "names " + Quoted(name) + ", no interrupt source");
        if ((bits & (1u << bit)) != 0)
            return refuse("names " + Quoted(name) + " twice");
        bits |= 1u << bit;
        start = comma + 1;
    }
    return Parsed(static_cast<uint8_t>(bits));
}

FieldParse ParseScaled(const FieldInfo& field, std::string_view text)
{
    const UnitInfo& fieldUnit = UnitOf(field);
    const auto [numberText, unitText] = NumberAndUnit(text);
    const std::optional<Decimal> number = ParseDecimal(numberText);
    if (!number)
        return Refused(Quoted(text) + " is not a number" +
                       (field.unit.empty() ? std::string() : " in " + UnitsOfDimension(fieldUnit.dimension)) +
                       ": give " + DescribeFieldValues(field));
    // A number without a unit is taken in the field's own unit. Another unit of the same dimension
    // is converted by the ratio below.
    const UnitInfo* unit = unitText.empty() ? &fieldUnit : FindUnit(unitText, fieldUnit.dimension);
    if (unit == nullptr)
        return Refused(Quoted(text) + " has no unit of " + std::string(field.name) + ": " +
                       (field.unit.empty() ? "give a plain number" : "give " + UnitsOfDimension(fieldUnit.dimension)) +
                       ", " + DescribeFieldValues(field));

    // steps = (nano / billion) * (unit / field unit) / (step / million): reduced first so
    // that no product leaves 64 bits.
    int64_t numerator = unit->micro;
    // The factor of 1000 is what remains of a billion over a million: the typed number is in
    // billionths, the step in millionths.
    int64_t denominator = fieldUnit.micro * (BILLION / MILLION) * field.stepMicro;
    const int64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    const auto outOfRange = [&] {
        return Refused(Quoted(text) + " is out of range: " + std::string(field.name) + " takes " +
                       DescribeFieldValues(field));
    };
    // Dividing the limit tests the product before it is formed, as a signed overflow would be
    // undefined. A number that large is beyond the field anyway, so the answer is the same
    // refusal.
    if (number->nano > std::numeric_limits<int64_t>::max() / numerator)
        return outOfRange();
    const int64_t scaled = number->nano * numerator;
    // The sign goes in before rounding so that halves move away from zero: "-0.0078125" g on an
    // offset is minus half a step and becomes -1, code 0xFF.
    const int64_t steps = NearestWhole({number->negative ? -scaled : scaled, denominator});

    // The limits apply to the rounded step count. A signed 8-bit field takes -128 to 127, a 5-bit
    // one 0 to 31, and a small negative entry that rounds to 0 is accepted by an unsigned field.
    const int64_t lowest = field.kind == FieldKind::SignedScaled ? -(int64_t{1} << (field.width - 1)) : 0;
    const int64_t highest =
        field.kind == FieldKind::SignedScaled ? (int64_t{1} << (field.width - 1)) - 1 : (int64_t{1} << field.width) - 1;
    if (steps < lowest || steps > highest)
        return outOfRange();
    // Going through unsigned and masking to the width leaves a negative count in two's complement.
    return Parsed(static_cast<uint8_t>(static_cast<uint64_t>(steps) & ((1u << field.width) - 1u)));
}

// Matches listed values exactly and never rounds to a neighbour: for the rate, "100" gives code
// 10, "0.1" gives code 0 through its alias, and "99" is refused. No unit is converted; one that is
// written must be the field's own.
FieldParse ParseChoice(const FieldInfo& field, std::string_view text)
{
    const auto [numberText, unitText] = NumberAndUnit(text);
    const std::optional<Decimal> number = ParseDecimal(numberText);
    const bool unitFits = unitText.empty() || SameIgnoringCase(unitText, field.unit);
    if (number && unitFits && number->exact && !number->negative) {
        for (size_t code = 0; code < field.choices.count; ++code) {
            // An alias of 0 marks a missing label. Without the test against 0, a typed "0" would
            // match the first code that has none.
            const bool alias = field.choices.nanoAliases != nullptr && field.choices.nanoAliases[code] != 0 &&
                               field.choices.nanoAliases[code] == number->nano;
            if (field.choices.nanoValues[code] == number->nano || alias)
                return Parsed(static_cast<uint8_t>(code));
        }
    }
    return Refused(Quoted(text) + " is not one of the values of " + std::string(field.name) + ": give " +
                   DescribeFieldValues(field));
}

} // namespace

// The table is filled by the first call and stays unchanged for the rest of the run, so the field
// pointers handed out by FindField and FieldsOfRegister remain valid.
const std::vector<FieldInfo>& AllFields()
{
    static const std::vector<FieldInfo> fields = BuildFields();
    return fields;
}

const FieldInfo* FindField(std::string_view name)
{
    for (const FieldInfo& field : AllFields()) {
        if (SameIgnoringCase(field.name, name))
            return &field;
    }
    return nullptr;
}

std::vector<const FieldInfo*> FieldsOfRegister(uint8_t reg)
{
    std::vector<const FieldInfo*> fields;
    for (const FieldInfo& field : AllFields()) {
        if (field.reg == reg)
            fields.push_back(&field);
    }
    return fields;
}

// A register that the lookup does not find counts as read-only, so an unknown one is not offered
// for writing.
bool IsReadOnlyField(const FieldInfo& field)
{
    const auto info = FindRegister(field.reg);
    return !info || !info->Writable();
}

// Masks in place, then shifts down, so raw is the code that EncodeField takes. A REG_FIFO_CTL
// value of 0x9F reads as fifo_mode "stream" (raw 2), fifo_trigger_int "int1" (raw 0) and
// fifo_samples "31". The unit is returned separately from the value text.
FieldReading DecodeField(const FieldInfo& field, uint8_t registerValue)
{
    FieldReading reading;
    reading.raw = static_cast<uint8_t>((registerValue & field.Mask()) >> field.shift);
    reading.unit = field.unit;
    switch (field.kind) {
    case FieldKind::Byte: {
        char text[8];
        (void)std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(reading.raw));
        reading.value = text;
        break;
    }
    case FieldKind::Words:
        reading.value = std::string(field.words.words[reading.raw]);
        break;
    case FieldKind::Scaled:
    case FieldKind::SignedScaled:
        reading.value = ScaledText(field, StepsOf(field, reading.raw));
        reading.isNumber = true;
        break;
    case FieldKind::Choice:
        reading.value = NanoText(field.choices.nanoValues[reading.raw]);
        reading.isNumber = true;
        break;
    case FieldKind::InterruptSet:
        // Lists names from the highest bit down, so 0x82 reads "data_ready,watermark". The reader
        // ignores order, so this text can be typed back in. The decrement sits in the condition
        // because the index is unsigned and could not go below 0.
        for (size_t bit = field.words.count; bit-- > 0;) {
            if ((reading.raw & (1u << bit)) != 0)
                reading.value += (reading.value.empty() ? "" : ",") + std::string(field.words.words[bit]);
        }
        if (reading.value.empty())
            reading.value = "none";
        break;
    }
    return reading;
}

// The code returned is not yet shifted; EncodeField puts it in place. Whether the register may be
// written is not checked here: IsReadOnlyField answers that.
FieldParse ParseFieldValue(const FieldInfo& field, std::string_view text)
{
    switch (field.kind) {
    case FieldKind::Byte:
        if (const std::optional<uint8_t> byte = ParseWriteText(text))
            return Parsed(*byte);
        return Refused(Quoted(text) + " is not one byte: give " + DescribeFieldValues(field));
    case FieldKind::Words:
        return ParseWord(field, text);
    case FieldKind::Scaled:
    case FieldKind::SignedScaled:
        return ParseScaled(field, text);
    case FieldKind::Choice:
        return ParseChoice(field, text);
    case FieldKind::InterruptSet:
        return ParseInterruptSet(field, text);
    }
    return Refused("unknown field kind");
}

// Replaces only this field's bits, so registerValue should be the register's present content: rate
// code 0x0C put into 0x1A gives 0x1C, with low_power still set. The second mask keeps a code wider
// than the field from spilling into its neighbours.
uint8_t EncodeField(const FieldInfo& field, uint8_t registerValue, uint8_t code)
{
    return static_cast<uint8_t>((registerValue & ~field.Mask()) | ((code << field.shift) & field.Mask()));
}

std::string DescribeFieldValues(const FieldInfo& field)
{
    const uint8_t top = static_cast<uint8_t>((1u << field.width) - 1u);
    switch (field.kind) {
    case FieldKind::Byte:
        return "a byte, 0x00 to 0xFF";
    case FieldKind::Words:
        return WordChoices(field.words);
    case FieldKind::Scaled:
    case FieldKind::SignedScaled: {
        // These are codes, not step counts: for a signed 8-bit field top is 255, so the lowest is
        // 128, which StepsOf turns into -128, and the highest is 127.
        const uint8_t lowest = field.kind == FieldKind::SignedScaled ? static_cast<uint8_t>(top / 2 + 1) : 0;
        const uint8_t highest = field.kind == FieldKind::SignedScaled ? static_cast<uint8_t>(top / 2) : top;
        std::string text = WithUnit(ScaledText(field, StepsOf(field, lowest)), field.unit) + " to " +
                           WithUnit(ScaledText(field, StepsOf(field, highest)), field.unit);
        // A plain count in steps of one needs no step text: fifo_samples reads "0 to 31".
        if (field.stepMicro != MILLION || !field.unit.empty())
            text += " in steps of " + WithUnit(MicroText(field.stepMicro, 0), field.unit);
        return text;
    }
    case FieldKind::Choice: {
        std::string text;
        for (size_t code = 0; code < field.choices.count; ++code) {
            text += (code == 0 ? "" : ", ") + NanoText(field.choices.nanoValues[code]);
            // The second label follows in brackets, as in "0.09765625 (0.1)"; both forms are
            // accepted as input.
            if (field.choices.nanoAliases != nullptr && field.choices.nanoAliases[code] != 0)
                text += " (" + NanoText(field.choices.nanoAliases[code]) + ")";
        }
        return WithUnit(text, field.unit);
    }
    case FieldKind::InterruptSet: {
        std::string text = "none, or a comma-separated set of";
        for (size_t bit = field.words.count; bit-- > 0;)
            text += (bit + 1 == field.words.count ? " " : ", ") + std::string(field.words.words[bit]);
        return text;
    }
    }
    return {};
}
