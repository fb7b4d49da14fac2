// The field table against literal rows, and the codec over it: what a byte reads
// as, what a value text writes (rounding, units, ranges, refusals), and every
// register's 256 values read and written back unchanged.
#include "RegisterFields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::HasSubstr;

// One expected row, written with the highest and lowest bit, whereas the table under test stores a
// shift and a width.
struct FieldRow
{
    const char* name;
    int reg;
    int highBit;
    int lowBit;
    const char* unit;
    long long stepMicro; // scaled fields: one step in millionths of the unit; 0 for the others
    bool readOnly;
};

// Registers are in decimal, so 45 is 0x2D. A step of 62500 millionths is 0.0625 g. The rate and
// wakeup fields have a unit but step 0, because their values come from a fixed list instead of a
// multiple of a step. Adding, moving or renaming a field in the real table requires the same
// change here.
const FieldRow EXPECTED_FIELDS[] = {
    {"devid", 0, 7, 0, "", 0, true},
    {"tap_threshold", 29, 7, 0, "g", 62500, false},
    {"offset_x", 30, 7, 0, "g", 15625, false},
    {"offset_y", 31, 7, 0, "g", 15625, false},
    {"offset_z", 32, 7, 0, "g", 15625, false},
    {"tap_duration", 33, 7, 0, "ms", 625000, false},
    {"tap_latency", 34, 7, 0, "ms", 1250000, false},
    {"tap_window", 35, 7, 0, "ms", 1250000, false},
    {"activity_threshold", 36, 7, 0, "g", 62500, false},
    {"inactivity_threshold", 37, 7, 0, "g", 62500, false},
    {"inactivity_time", 38, 7, 0, "s", 1000000, false},
    {"activity_coupling", 39, 7, 7, "", 0, false},
    {"activity_x", 39, 6, 6, "", 0, false},
    {"activity_y", 39, 5, 5, "", 0, false},
    {"activity_z", 39, 4, 4, "", 0, false},
    {"inactivity_coupling", 39, 3, 3, "", 0, false},
    {"inactivity_x", 39, 2, 2, "", 0, false},
    {"inactivity_y", 39, 1, 1, "", 0, false},
    {"inactivity_z", 39, 0, 0, "", 0, false},
    {"free_fall_threshold", 40, 7, 0, "g", 62500, false},
    {"free_fall_time", 41, 7, 0, "ms", 5000000, false},
    {"tap_suppress", 42, 3, 3, "", 0, false},
    {"tap_x", 42, 2, 2, "", 0, false},
    {"tap_y", 42, 1, 1, "", 0, false},
    {"tap_z", 42, 0, 0, "", 0, false},
    {"status_activity_x", 43, 6, 6, "", 0, true},
    {"status_activity_y", 43, 5, 5, "", 0, true},
    {"status_activity_z", 43, 4, 4, "", 0, true},
    {"status_asleep", 43, 3, 3, "", 0, true},
    {"status_tap_x", 43, 2, 2, "", 0, true},
    {"status_tap_y", 43, 1, 1, "", 0, true},
    {"status_tap_z", 43, 0, 0, "", 0, true},
    {"low_power", 44, 4, 4, "", 0, false},
    {"rate", 44, 3, 0, "Hz", 0, false},
    {"link", 45, 5, 5, "", 0, false},
    {"auto_sleep", 45, 4, 4, "", 0, false},
    {"measure", 45, 3, 3, "", 0, false},
    {"sleep", 45, 2, 2, "", 0, false},
    {"wakeup", 45, 1, 0, "Hz", 0, false},
    {"int_enable", 46, 7, 0, "", 0, false},
    {"int_map", 47, 7, 0, "", 0, false},
    {"int_source", 48, 7, 0, "", 0, true},
    {"self_test", 49, 7, 7, "", 0, false},
    {"spi_3wire", 49, 6, 6, "", 0, false},
    {"int_invert", 49, 5, 5, "", 0, false},
    {"full_res", 49, 3, 3, "", 0, false},
    {"justify", 49, 2, 2, "", 0, false},
    {"range", 49, 1, 0, "", 0, false},
    {"fifo_mode", 56, 7, 6, "", 0, false},
    {"fifo_trigger_int", 56, 5, 5, "", 0, false},
    {"fifo_samples", 56, 4, 0, "", 1000000, false},
    {"fifo_triggered", 57, 7, 7, "", 0, true},
    {"fifo_entries", 57, 5, 0, "", 1000000, true},
};

TEST(FieldTable, IsTheLiteralRowsInOrder)
{
    const std::vector<FieldInfo>& fields = AllFields();
    // Must stop the test on a mismatch, because the loop indexes both tables with the same i.
    ASSERT_EQ(fields.size(), std::size(EXPECTED_FIELDS));
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldRow& row = EXPECTED_FIELDS[i];
        const FieldInfo& field = fields[i];
        EXPECT_EQ(field.name, row.name) << "row " << i;
        EXPECT_EQ(field.reg, row.reg) << row.name;
        EXPECT_EQ(field.shift, row.lowBit) << row.name;
        // The rate field has shift 0 and width 4, so its highest bit is 0 + 4 - 1 = 3.
        EXPECT_EQ(field.shift + field.width - 1, row.highBit) << row.name;
        EXPECT_EQ(field.unit, row.unit) << row.name;
        EXPECT_EQ(field.stepMicro, row.stepMicro) << row.name;
        EXPECT_EQ(IsReadOnlyField(field), row.readOnly) << row.name;
    }
}

TEST(FieldTable, FindsFieldsByNameInAnyCaseAndByRegister)
{
    // Names match in any case, but the stored spelling is what comes back. A register's name such
    // as bw_rate is not a field name, and an empty name finds nothing.
    ASSERT_NE(FindField("RATE"), nullptr);
    EXPECT_EQ(FindField("RATE")->name, "rate");
    EXPECT_EQ(FindField("bw_rate"), nullptr);
    EXPECT_EQ(FindField(""), nullptr);

    std::vector<std::string> names;
    for (const FieldInfo* field : FieldsOfRegister(45))
        names.emplace_back(field->name);
    EXPECT_EQ(names, (std::vector<std::string>{"link", "auto_sleep", "measure", "sleep", "wakeup"}));
    EXPECT_TRUE(FieldsOfRegister(50).empty()); // data registers have no fields
}

TEST(FieldTable, FieldsOfOneRegisterDoNotOverlap)
{
    // The counter is wider than the register number: a uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned reg = 0; reg < 256; ++reg) {
        unsigned taken = 0;
        for (const FieldInfo* field : FieldsOfRegister(static_cast<uint8_t>(reg))) {
            EXPECT_EQ(taken & field->Mask(), 0u) << field->name;
            // Collects the bits claimed so far. For register 45 the masks 0x20, 0x10, 0x08, 0x04
            // and 0x03 add up to 0x3F without meeting.
            taken |= field->Mask();
        }
    }
}

// One register byte and what a field makes of it. raw is the field's own bits moved down to bit 0,
// so fifo_mode in 0x9F has raw 2, the top two bits.
struct DecodeCase
{
    const char* field;
    uint8_t byte;
    const char* value;
    const char* unit;
    uint8_t raw;
    bool isNumber;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTable, ReadsTheByteInTheFieldsUnit)
{
    const DecodeCase& c = GetParam();
    const FieldInfo* field = FindField(c.field);
    ASSERT_NE(field, nullptr) << c.field;
    const FieldReading reading = DecodeField(*field, c.byte);
    EXPECT_EQ(reading.value, c.value);
    EXPECT_EQ(reading.unit, c.unit);
    EXPECT_EQ(reading.raw, c.raw);
    EXPECT_EQ(reading.isNumber, c.isNumber);
}

// Offsets are two's complement: 0xFD is -3, and -3 times 0.015625 g is -0.046875 g. Other fields'
// bits in the byte must not leak in, so rate in 0x17 is code 7, or 12.5 Hz, with bit 4 belonging
// to low_power. Values in g keep at least three decimals, as in 3.000, while ms and s drop
// trailing zeros. Interrupt sets are listed from bit 7 down.
INSTANTIATE_TEST_SUITE_P(
    Fields, DecodeTable,
    ::testing::Values(
        DecodeCase{"devid", 0xE5, "0xE5", "", 0xE5, false}, DecodeCase{"tap_threshold", 0x30, "3.000", "g", 0x30, true},
        DecodeCase{"tap_threshold", 0x01, "0.0625", "g", 0x01, true},
        DecodeCase{"tap_threshold", 0xFF, "15.9375", "g", 0xFF, true},
        DecodeCase{"offset_x", 0xFD, "-0.046875", "g", 0xFD, true},
        DecodeCase{"offset_y", 0x80, "-2.000", "g", 0x80, true},
        DecodeCase{"offset_z", 0x7F, "1.984375", "g", 0x7F, true},
        DecodeCase{"tap_duration", 0x10, "10", "ms", 0x10, true},
        DecodeCase{"tap_duration", 0x01, "0.625", "ms", 0x01, true},
        DecodeCase{"tap_latency", 0x03, "3.75", "ms", 0x03, true},
        DecodeCase{"tap_window", 0xA0, "200", "ms", 0xA0, true},
        DecodeCase{"activity_threshold", 0x18, "1.500", "g", 0x18, true},
        DecodeCase{"inactivity_threshold", 0x03, "0.1875", "g", 0x03, true},
        DecodeCase{"free_fall_threshold", 0x06, "0.375", "g", 0x06, true},
        DecodeCase{"inactivity_time", 0xFF, "255", "s", 0xFF, true},
        DecodeCase{"free_fall_time", 0x14, "100", "ms", 0x14, true},
        DecodeCase{"activity_coupling", 0x80, "ac", "", 1, false}, DecodeCase{"activity_x", 0xBF, "off", "", 0, false},
        DecodeCase{"inactivity_z", 0x01, "on", "", 1, false}, DecodeCase{"rate", 0x0A, "100", "Hz", 0x0A, true},
        DecodeCase{"rate", 0x17, "12.5", "Hz", 0x07, true}, DecodeCase{"rate", 0x00, "0.09765625", "Hz", 0x00, true},
        DecodeCase{"rate", 0x0F, "3200", "Hz", 0x0F, true}, DecodeCase{"low_power", 0x1A, "on", "", 1, false},
        DecodeCase{"wakeup", 0x00, "8", "Hz", 0, true}, DecodeCase{"wakeup", 0x0B, "1", "Hz", 3, true},
        DecodeCase{"measure", 0x08, "on", "", 1, false},
        DecodeCase{"int_enable", 0x82, "data_ready,watermark", "", 0x82, false},
        DecodeCase{"int_source", 0x00, "none", "", 0x00, false},
        DecodeCase{"int_map", 0xFF, "data_ready,single_tap,double_tap,activity,inactivity,free_fall,watermark,overrun",
                   "", 0xFF, false},
        DecodeCase{"range", 0x0B, "16g", "", 3, false}, DecodeCase{"full_res", 0x0B, "on", "", 1, false},
        DecodeCase{"justify", 0x04, "left", "", 1, false}, DecodeCase{"fifo_mode", 0x9F, "stream", "", 2, false},
        DecodeCase{"fifo_trigger_int", 0x20, "int2", "", 1, false},
        DecodeCase{"fifo_samples", 0x9F, "31", "", 31, true}, DecodeCase{"fifo_entries", 0xA1, "33", "", 33, true},
        DecodeCase{"fifo_triggered", 0x80, "on", "", 1, false}));

// Every register byte: each field read, its value text parsed and written into a
// byte with all the register's field bits flipped gives the byte back. A field
// whose text loses a step, or whose write touches another field's bits, shows here.
TEST(FieldCodec, EveryByteOfEveryRegisterRoundTrips)
{
    for (unsigned reg = 0; reg < 256; ++reg) {
        const std::vector<const FieldInfo*> fields = FieldsOfRegister(static_cast<uint8_t>(reg));
        unsigned fieldBits = 0;
        for (const FieldInfo* field : fields)
            fieldBits |= field->Mask();
        for (unsigned byte = 0; byte < 256; ++byte) {
            // Starts with each field bit wrong and the remaining bits right. In register 44 the
            // fields cover 0x1F, so byte 0x0A starts as 0x15; writing low_power off gives 0x05,
            // and writing rate 100 gives 0x0A again. A write that did nothing would leave its bits
            // flipped and be noticed.
            auto rebuilt = static_cast<uint8_t>(byte ^ fieldBits);
            for (const FieldInfo* field : fields) {
                const FieldReading reading = DecodeField(*field, static_cast<uint8_t>(byte));
                // The unit is attached without a space, as in "100Hz", so the suffix is parsed
                // along with the number. Fields without a unit are given their bare text.
                const std::string text =
                    reading.unit.empty() ? reading.value : reading.value + std::string(reading.unit);
                const FieldParse parsed = ParseFieldValue(*field, text);
                // Read-only fields go through here too, so the parser has to accept their values;
                // whether a field may be written is a separate question, answered by
                // IsReadOnlyField.
                ASSERT_TRUE(parsed.code.has_value()) << field->name << " '" << text << "': " << parsed.refusal;
                EXPECT_EQ(*parsed.code, reading.raw) << field->name << " '" << text << "'";
                rebuilt = EncodeField(*field, rebuilt, *parsed.code);
            }
            // Checked only after all of the register's fields are written, since until then some
            // bits are still flipped. A register without fields has nothing flipped and passes at
            // once.
            ASSERT_EQ(rebuilt, byte) << "register " << reg << " byte " << byte;
        }
    }
}

struct ParseCase
{
    const char* field;
    const char* text;
    int code; // -1: refused
};

class ParseTable : public ::testing::TestWithParam<ParseCase>
{
};

// A refusal has to quote the text exactly as it was given, in single quotes, even when that text
// is empty. An accepted value is compared as the field's code, before it is shifted into the
// register.
TEST_P(ParseTable, RoundsToTheNearestStepOrRefuses)
{
    const ParseCase& c = GetParam();
    const FieldInfo* field = FindField(c.field);
    ASSERT_NE(field, nullptr) << c.field;
    const FieldParse parsed = ParseFieldValue(*field, c.text);
    if (c.code < 0) {
        EXPECT_FALSE(parsed.code.has_value()) << "'" << c.text << "' gave " << int{parsed.code.value_or(0)};
        EXPECT_THAT(parsed.refusal, HasSubstr(std::string("'") + c.text + "'"));
    } else {
        ASSERT_TRUE(parsed.code.has_value()) << "'" << c.text << "': " << parsed.refusal;
        EXPECT_EQ(*parsed.code, c.code) << "'" << c.text << "'";
    }
}

// A bare number is in the field's own unit: "3" is 3 g, and 3 / 0.0625 = 48 = 0x30. Smaller and
// larger units are converted first, so "0.01s" is 10 ms and 10 / 0.625 = 16. A number may start
// with its decimal point but not end with it, and exponents, hexadecimal, doubled signs and units
// of another quantity are refused.
INSTANTIATE_TEST_SUITE_P(
    Units, ParseTable,
    ::testing::Values(ParseCase{"tap_threshold", "3g", 0x30}, ParseCase{"tap_threshold", "3000mg", 0x30},
                      ParseCase{"tap_threshold", "3 g", 0x30}, ParseCase{"tap_threshold", "3", 0x30},
                      ParseCase{"tap_threshold", "3000 MG", 0x30}, ParseCase{"tap_threshold", ".5g", 8},
                      ParseCase{"tap_duration", "10ms", 16}, ParseCase{"tap_duration", "10000us", 16},
                      ParseCase{"tap_duration", "0.01s", 16}, ParseCase{"tap_duration", "10", 16},
                      ParseCase{"inactivity_time", "5", 5}, ParseCase{"inactivity_time", "5000ms", 5},
                      ParseCase{"free_fall_time", "0.1 s", 20}, ParseCase{"fifo_samples", "16", 16},
                      ParseCase{"tap_latency", "50ms", 40}, ParseCase{"tap_window", "0.2s", 160},
                      ParseCase{"activity_threshold", "1500mg", 24}, ParseCase{"inactivity_threshold", "0.1875", 3},
                      ParseCase{"free_fall_threshold", "375 mg", 6}, ParseCase{"fifo_entries", "33", 33},
                      ParseCase{"tap_threshold", "3ms", -1}, ParseCase{"tap_duration", "10g", -1},
                      ParseCase{"fifo_samples", "16g", -1}, ParseCase{"tap_threshold", "3 gg", -1},
                      ParseCase{"tap_threshold", "", -1}, ParseCase{"tap_threshold", "g", -1},
                      ParseCase{"tap_threshold", "1e3", -1}, ParseCase{"tap_threshold", "5.", -1},
                      ParseCase{"tap_threshold", "1.2.3", -1}, ParseCase{"tap_threshold", "+-3", -1},
                      ParseCase{"tap_threshold", "0x30", -1}));

// Rounding comes before the range check: -2.0078 g is -128.4992 steps and rounds to the lowest
// code, while -2.0079 g is -128.5056 steps, rounds to -129 and is refused. Halves go away from
// zero, so -7.8125 mg becomes -1, stored as 0xFF. Digits past the ninth decimal still decide:
// cutting 0.03124999999999 g by rounding there would make it 0.03125 and give 1 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    Rounding, ParseTable,
    ::testing::Values(ParseCase{"tap_threshold", "3.03g", 48}, ParseCase{"tap_threshold", "3.04g", 49},
                      ParseCase{"tap_threshold", "31.25mg", 1}, // half a step: away from zero
                      ParseCase{"tap_threshold", "31.2499999mg", 0},
                      ParseCase{"tap_threshold", "0.03125000000001g", 1}, // past nine decimals
                      ParseCase{"tap_threshold", "0.03124999999999g", 0}, ParseCase{"offset_x", "7.8125mg", 1},
                      ParseCase{"offset_x", "-7.8125mg", 0xFF}, ParseCase{"offset_x", "-7.8124mg", 0},
                      ParseCase{"offset_x", "-0.05g", 0xFD}, ParseCase{"offset_x", "-2g", 0x80},
                      ParseCase{"offset_x", "1.984375g", 0x7F}, ParseCase{"offset_x", "-2.0078g", 0x80},
                      ParseCase{"offset_x", "-2.0079g", -1}, ParseCase{"offset_x", "2g", -1},
                      ParseCase{"offset_x", "1.9921875g", -1}, ParseCase{"offset_x", "1.99218g", 0x7F},
                      ParseCase{"tap_duration", "0.3125ms", 1}, ParseCase{"tap_duration", "312us", 0},
                      ParseCase{"tap_duration", "159.375ms", 255}, ParseCase{"tap_duration", "159.6875ms", -1},
                      ParseCase{"tap_threshold", "-0.01g", 0}, // rounds to 0, inside the range
                      ParseCase{"tap_threshold", "-0.04g", -1}, ParseCase{"tap_threshold", "15.96875g", -1},
                      ParseCase{"tap_threshold", "99999999999999999999999g", -1},
                      ParseCase{"inactivity_time", "255.4", 255}, ParseCase{"inactivity_time", "255.5", -1},
                      ParseCase{"inactivity_time", "9999999999999999us", -1}, ParseCase{"fifo_samples", "16.5", 17},
                      ParseCase{"fifo_samples", "32", -1}, ParseCase{"fifo_samples", "-1", -1}));

// Rates are matched against the list, not rounded to the nearest, so 99 is refused although 100 is
// close. A short form of a listed rate is taken as that rate: 0.10 means 0.09765625 and 3.13 means
// 3.125. Trailing zeros do no harm, but 100.0000000001 is not 100.
INSTANTIATE_TEST_SUITE_P(
    Rates, ParseTable,
    ::testing::Values(ParseCase{"rate", "100", 10}, ParseCase{"rate", "100Hz", 10}, ParseCase{"rate", "100 hz", 10},
                      ParseCase{"rate", "12.5Hz", 7}, ParseCase{"rate", "3200", 15}, ParseCase{"rate", "1600", 14},
                      ParseCase{"rate", "0.09765625", 0}, ParseCase{"rate", "0.10", 0}, ParseCase{"rate", "0.1", 0},
                      ParseCase{"rate", "0.20", 1}, ParseCase{"rate", "0.39", 2}, ParseCase{"rate", "0.78", 3},
                      ParseCase{"rate", "1.56", 4}, ParseCase{"rate", "3.13", 5}, ParseCase{"rate", "3.125", 5},
                      ParseCase{"rate", "100.000", 10}, ParseCase{"rate", "99", -1}, ParseCase{"rate", "6.3", -1},
                      ParseCase{"rate", "100.0000000001", -1}, ParseCase{"rate", "-100", -1},
                      ParseCase{"rate", "100mg", -1}, ParseCase{"rate", "fast", -1}, ParseCase{"wakeup", "8", 0},
                      ParseCase{"wakeup", "1Hz", 3}, ParseCase{"wakeup", "3", -1}));

// Words match in any case but need their full form: range takes "4g" and refuses a plain "4", and
// an on/off field does not take 1 for on.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseTable,
    ::testing::Values(ParseCase{"measure", "on", 1}, ParseCase{"measure", "OFF", 0}, ParseCase{"measure", "1", -1},
                      ParseCase{"measure", "yes", -1}, ParseCase{"range", "4g", 1}, ParseCase{"range", "16G", 3},
                      ParseCase{"range", "4", -1}, ParseCase{"range", "32g", -1}, ParseCase{"justify", "left", 1},
                      ParseCase{"fifo_mode", "stream", 2}, ParseCase{"fifo_mode", "trigger", 3},
                      ParseCase{"fifo_trigger_int", "int2", 1}, ParseCase{"activity_coupling", "ac", 1},
                      ParseCase{"devid", "0xE5", 0xE5}, ParseCase{"devid", "100", -1}));

// Each name sets one bit, so data_ready and watermark give 0x80 + 0x02 = 0x82 in either order, and
// spaces around the names are ignored. A repeated name, an empty entry after a comma, and "none"
// beside another name are refused. Clearing the set takes the word "none"; an empty text will not
// do it.
INSTANTIATE_TEST_SUITE_P(
    InterruptSets, ParseTable,
    ::testing::Values(ParseCase{"int_enable", "data_ready,watermark", 0x82},
                      ParseCase{"int_enable", "watermark,data_ready", 0x82},
                      ParseCase{"int_enable", " overrun , DATA_READY ", 0x81}, ParseCase{"int_enable", "none", 0},
                      ParseCase{"int_map", "single_tap,double_tap,activity,inactivity,free_fall", 0x7C},
                      ParseCase{"int_enable", "data_ready,data_ready", -1}, ParseCase{"int_enable", "none,overrun", -1},
                      ParseCase{"int_enable", "data_ready,", -1}, ParseCase{"int_enable", "", -1},
                      ParseCase{"int_enable", "tap", -1}));

struct RangeCase
{
    // Has to be a name that FindField knows, because the test dereferences the result directly.
    const char* field;
    const char* text;
    const char* named; // the range as the refusal gives it
};

class RangeMessages : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(RangeMessages, NameTheRangeInTheFieldsUnit)
{
    const FieldParse parsed = ParseFieldValue(*FindField(GetParam().field), GetParam().text);
    EXPECT_FALSE(parsed.code.has_value());
    EXPECT_THAT(parsed.refusal, HasSubstr(GetParam().named));
}

// The limits are the field's lowest and highest codes times the step: 255 * 0.0625 g = 15.9375 g,
// and for the signed offset 127 * 0.015625 g = 1.984375 g. A wrong unit is answered with the
// accepted units instead of the range. The two rows for rate 99 check the start and the end of the
// same list, and the word fields name their choices.
INSTANTIATE_TEST_SUITE_P(
    Fields, RangeMessages,
    ::testing::Values(RangeCase{"tap_threshold", "16g", "0.000 g to 15.9375 g in steps of 0.0625 g"},
                      RangeCase{"offset_x", "-3g", "-2.000 g to 1.984375 g in steps of 0.015625 g"},
                      RangeCase{"tap_duration", "1s", "0 ms to 159.375 ms in steps of 0.625 ms"},
                      RangeCase{"inactivity_time", "300", "0 s to 255 s in steps of 1 s"},
                      RangeCase{"fifo_samples", "40", "0 to 31"}, RangeCase{"tap_threshold", "3ms", "g or mg"},
                      RangeCase{"tap_duration", "3g", "s or ms or us"},
                      RangeCase{"rate", "99", "0.09765625 (0.1), 0.1953125 (0.2), 0.390625 (0.39)"},
                      RangeCase{"rate", "99", "800, 1600, 3200 Hz"}, RangeCase{"wakeup", "5", "8, 4, 2, 1 Hz"},
                      RangeCase{"range", "1g", "2g, 4g, 8g or 16g"}, RangeCase{"measure", "1", "off or on"},
                      RangeCase{"int_enable", "x", "none, or a comma-separated set of data_ready, single_tap"}));

} // namespace
