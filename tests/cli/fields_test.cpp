// Fields by name on the stand-in: get in each format, set read-modify-write with one
// write per register, refusals that leave the bus untouched, --verify, a failure
// part-way, and dump --decode.
#include "gsensor_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace halvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using nlohmann::json;

// 100 Hz, measuring, full resolution at 16 g, 3 g tap threshold, OFSX -3 steps.
constexpr char kPinnedSettings[] =
    "register=0x2C:0x0A;register=0x2D:0x08;register=0x31:0x0B;register=0x1D:0x30;register=0x1E:0xFD";

// Five names cost three reads because rate shares a register with low_power, and range with
// full_res. The reads follow the order in which the registers are first named, not register order
// as `set` does. RANGE in capitals still finds its field, and the output spells it in lower case.
TEST(Get, TextReadsEachRegisterOnce)
{
    const RunResult run = RunGsensor({"get", "rate", "low_power", "RANGE", "full_res", "tap_threshold"},
                                     kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The pinned threshold 0x30 is 48 steps of 0.0625 g, hence 3.000 g.
    EXPECT_THAT(run.OutLines(), ElementsAre("rate = 100 Hz", "low_power = off", "range = 16g", "full_res = on",
                                            "tap_threshold = 3.000 g"));
    EXPECT_THAT(run.Traffic(), ElementsAre("read 2C", "read 31", "read 1D"));
    EXPECT_EQ(run.err, "");
}

// The raw value is the field's own bits moved down to bit 0, not the whole register: POWER_CTL
// holds 0x08 but measure shows 0x01. The offset is signed, so 0xFD is -3 steps of 0.015625 g, or
// -0.046875 g.
TEST(Get, JsonHasNumbersAsNumbersAndWordsAsStrings)
{
    const RunResult run = RunGsensor({"get", "rate", "offset_x", "measure", "--format", "json"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // Comparing parsed objects ignores the order of their keys, which is why the raw text is
    // checked as well.
    EXPECT_EQ(json::parse(run.out), json::parse(R"({"fields": [
        {"register": 44, "name": "rate", "value": 100, "unit": "Hz", "raw": "0x0A"},
        {"register": 30, "name": "offset_x", "value": -0.046875, "unit": "g", "raw": "0xFD"},
        {"register": 45, "name": "measure", "value": "on", "unit": "", "raw": "0x01"}]})"));
    // Keys in the documented order.
    EXPECT_THAT(run.out, HasSubstr("\"register\": 44,\n      \"name\": \"rate\",\n      \"value\": 100,\n"
                                   "      \"unit\": \"Hz\",\n      \"raw\": \"0x0A\""));
}

// 0x82 is data_ready (0x80) plus watermark (0x02). The comma that joins the two names would split
// the column, so that value is quoted. A field without a unit keeps an empty column, and every row
// has five.
TEST(Get, CsvQuotesAnInterruptSet)
{
    const RunResult run =
        RunGsensor({"get", "int_enable", "wakeup", "--format", "csv"}, "register=0x2E:0x82;register=0x2D:0x03");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.OutLines(), ElementsAre("register,field,value,unit,raw",
                                            "46,int_enable,\"data_ready,watermark\",,0x82", "45,wakeup,1,Hz,0x03"));
}

// One refused register does not end the command: measure is still read and printed, and the lost
// rate shows only on stderr and in the exit code.
TEST(Get, AFailedRegisterLeavesItsFieldsOutWithExit1)
{
    const RunResult run = RunGsensor({"get", "rate", "measure"}, "nack_register=0x2C;register=0x2D:0x08");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_THAT(run.OutLines(), ElementsAre("measure = on"));
    EXPECT_THAT(run.ErrLines(), ElementsAre(HasSubstr("reading register 44 (BW_RATE) failed")));
}

struct SetCase
{
    std::vector<std::string> items;
    std::string settings;
    std::vector<std::string> traffic;
    std::vector<std::string> printed;
};

class SetFields : public ::testing::TestWithParam<SetCase>
{
};

// Traffic and output are compared as whole lists, so an extra read, a second write to a register
// or a changed order fails the case, not just a wrong value.
TEST_P(SetFields, ReadModifyWriteOncePerRegisterInRegisterOrder)
{
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), GetParam().items.begin(), GetParam().items.end());
    const RunResult run = RunGsensor(args, GetParam().settings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.Traffic(), GetParam().traffic);
    EXPECT_EQ(run.OutLines(), GetParam().printed);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Items, SetFields,
    ::testing::Values(
        // Only the named bits change: self_test, spi_3wire, int_invert and justify stay set.
        SetCase{{"range=16g", "full_res=on"}, "register=0x31:0xE4", {"read 31", "write 31=EF"},
                {"range = 16g", "full_res = on"}},
        SetCase{{"measure=on", "rate=12.5Hz", "tap_threshold=3.01g"}, "",
                {"read 1D", "write 1D=30", "read 2C", "write 2C=07", "read 2D", "write 2D=08"},
                {"tap_threshold = 3.000 g", "rate = 12.5 Hz", "measure = on"}},
        // Between steps: rounded, halves away from zero, and printed as written.
        SetCase{{"offset_x=-7.8125mg", "offset_y=7.8125mg", "offset_z=-0.05g"}, "",
                {"read 1E", "write 1E=FF", "read 1F", "write 1F=01", "read 20", "write 20=FD"},
                {"offset_x = -0.015625 g", "offset_y = 0.015625 g", "offset_z = -0.046875 g"}},
        SetCase{{"tap_duration=10ms", "inactivity_time=5000ms"}, "",
                {"read 21", "write 21=10", "read 26", "write 26=05"}, {"tap_duration = 10 ms", "inactivity_time = 5 s"}},
        SetCase{{"fifo_samples=16", "fifo_mode=stream"}, "register=0x38:0x20", {"read 38", "write 38=B0"},
                {"fifo_samples = 16", "fifo_mode = stream"}},
        SetCase{{"int_enable=data_ready,watermark"}, "", {"read 2E", "write 2E=82"},
                {"int_enable = data_ready,watermark"}}));

// The read-back comes straight after each write, before the next register is touched, so a
// mismatch can stop the run early. rate=100 (0x0A) and low_power (0x10) go out together as 0x1A
// and are checked by a single read.
TEST(Set, VerifyReadsEachRegisterBackOnce)
{
    const RunResult run = RunGsensor({"set", "rate=100", "low_power=on", "range=4g", "--verify"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.Traffic(),
                ElementsAre("read 2C", "write 2C=1A", "read 2C", "read 31", "write 31=01", "read 31"));
}

// Exit code 4 sets a value that did not stick apart from a bus failure, which gives 1.
TEST(Set, VerifyMismatchIsExit4AndStops)
{
    // BW_RATE is pinned and ignores the write; DATA_FORMAT is never reached.
    const RunResult run = RunGsensor({"set", "rate=200", "range=4g", "--verify"}, "register=0x2C:0x0A");
    EXPECT_EQ(run.exitCode, 4u);
    EXPECT_THAT(run.Traffic(), ElementsAre("read 2C", "write 2C=0B", "read 2C"));
    // The mismatched register still counts as already written, since its write was sent; the value
    // listed is the one sent, 0x0B, not the one read back.
    EXPECT_THAT(run.ErrLines(),
                ElementsAre("gsensor: verify failed for register 44 (BW_RATE): wrote 0x0B, read back 0x0A",
                            "gsensor: set stopped, already written: 44 (BW_RATE) = 0x0B"));
}

// The items name measure first, but BW_RATE (0x2C) comes before POWER_CTL (0x2D), so the rate is
// already changed when the refused read stops the command. Nothing is rolled back: the traffic
// ends at that read, and the message tells the user what was changed.
TEST(Set, BusFailurePartWayNamesWhatWasWritten)
{
    const RunResult run = RunGsensor({"set", "measure=on", "rate=100"}, "nack_register=0x2D");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_THAT(run.Traffic(), ElementsAre("read 2C", "write 2C=0A", "read 2D"));
    EXPECT_THAT(run.err, HasSubstr("reading register 45 (POWER_CTL) failed"));
    EXPECT_THAT(run.err, HasSubstr("set stopped, already written: 44 (BW_RATE) = 0x0A"));
}

// A command line that must be refused, with the subcommand as its first argument.
struct RefusedSet
{
    std::vector<std::string> args;
    const char* named; // what the message must name
};

// Named for the refusal test, which runs without a turn on the SMBus mutex.
class FieldBadInputTable : public ::testing::TestWithParam<RefusedSet>
{
};

// Several cases put a valid item ahead of the bad one, so they pass only if the whole command line
// is checked before the first bus access. The port log is the strictest witness: it must be empty,
// not merely free of register writes.
TEST_P(FieldBadInputTable, IsRefusedWholeWithExit2AndNoPortAccess)
{
    const RunResult run = RunGsensor(GetParam().args);
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 2u) << run.err;
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr(GetParam().named));
    EXPECT_EQ(run.out, "");
    // The streamed front() is evaluated only when the check fails, which is when the log has an
    // entry to show.
    EXPECT_TRUE(run.portLog.empty()) << run.portLog.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldBadInputTable,
    ::testing::Values(
        RefusedSet{{"set"}, "FIELD=VALUE"}, RefusedSet{{"get"}, "FIELD"},
        RefusedSet{{"get", "rate", "bogus"}, "FIELD 'bogus' is no field"},
        RefusedSet{{"set", "rate"}, "'rate' is not FIELD=VALUE"},
        RefusedSet{{"set", "rate=100", "bogus=1"}, "'bogus' is no field"},
        RefusedSet{{"set", "range=4g", "fifo_entries=3"}, "fifo_entries is a field of the read-only register 57"},
        RefusedSet{{"set", "status_tap_x=on"}, "read-only"}, RefusedSet{{"set", "devid=E5"}, "read-only"},
        RefusedSet{{"set", "int_source=none"}, "read-only"},
        RefusedSet{{"set", "rate=100", "RATE=100"}, "rate is given twice"},
        RefusedSet{{"set", "measure=on", "tap_threshold=16g"}, "0.000 g to 15.9375 g in steps of 0.0625 g"},
        RefusedSet{{"set", "offset_x=2g"}, "-2.000 g to 1.984375 g"},
        RefusedSet{{"set", "tap_duration=3g"}, "s or ms or us"},
        RefusedSet{{"set", "rate=99"}, "12.5, 25, 50, 100, 200"},
        RefusedSet{{"set", "range=3g"}, "2g, 4g, 8g or 16g"}, RefusedSet{{"set", "measure=yes"}, "off or on"},
        RefusedSet{{"set", "int_enable=data_ready,tap"}, "'tap'"},
        RefusedSet{{"set", "fifo_samples=32"}, "0 to 31"}, RefusedSet{{"set", "rate="}, "''"},
        RefusedSet{{"set", "rate=100", "--check"}, "--check"}));

// The 32 rows are the header, 30 registers and the one line for the reserved range; 53 field lines
// are spread beneath them.
TEST(DumpDecode, TextShowsEachRegistersFieldsUnderItsRow)
{
    const RunResult run = RunGsensor({"dump", "--decode"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 32u + 53u) << run.out; // the map's rows and every field
    EXPECT_EQ(lines[1], "0     DEVID           R    E5    Device ID");
    EXPECT_EQ(lines[2], "      devid = 0xE5");
    EXPECT_EQ(lines[3], "1~28  Reserved                   Reserved; do not access");
    EXPECT_EQ(lines[4], "29    THRESH_TAP      R/W  30    Tap threshold");
    EXPECT_EQ(lines[5], "      tap_threshold = 3.000 g");
    const auto bwRate = std::find(lines.begin(), lines.end(), "44    BW_RATE         R/W  0A    Data rate and power mode control");
    // This has to be an ASSERT: the next checks dereference the iterator and the two lines after
    // it.
    ASSERT_NE(bwRate, lines.end());
    EXPECT_EQ(*(bwRate + 1), "      low_power = off");
    EXPECT_EQ(*(bwRate + 2), "      rate = 100 Hz");
    // The data registers have no fields: one row follows the other.
    const auto dataX0 = std::find(lines.begin(), lines.end(), "50    DATAX0          R    00    X-Axis Data 0");
    ASSERT_NE(dataX0, lines.end());
    EXPECT_EQ((dataX0 + 1)->substr(0, 6), "51    ");
    EXPECT_EQ(lines.back(), "      fifo_entries = 0");
}

// The reserved range has no CSV row, so the first table is a header and 30 registers, one line
// fewer than in text. The blank line and second header follow at indexes 31 and 32, and the fields
// start at 33.
TEST(DumpDecode, CsvAddsASecondTableAfterABlankLine)
{
    const RunResult run = RunGsensor({"dump", "--decode", "--format", "csv"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 31u + 1u + 1u + 53u);
    EXPECT_EQ(lines[0], "number,name,type,value,description");
    EXPECT_EQ(lines[30], "57,FIFO_STATUS,R,0x00,FIFO status");
    EXPECT_EQ(lines[31], "");
    EXPECT_EQ(lines[32], "register,field,value,unit,raw");
    EXPECT_EQ(lines[33], "0,devid,0xE5,,0xE5");
    EXPECT_EQ(lines[34], "29,tap_threshold,3.000,g,0x30");
    EXPECT_THAT(lines, ::testing::Contains("49,range,16g,,0x03"));
}

// Registers are found by position: DEVID is 0, and from 29 on the index is the register number
// less 28, so BW_RATE (44) is 16, DATA_FORMAT (49) is 21 and DATAX0 (50) is 22.
TEST(DumpDecode, JsonFieldsStillLoadAsTheyAre)
{
    const RunResult run = RunGsensor({"dump", "--decode", "--format", "json"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const json registers = json::parse(run.out).at("registers");
    // Stops the test on a wrong size, because indexing a const json array past its end is not
    // checked.
    ASSERT_EQ(registers.size(), 30u);
    EXPECT_EQ(registers[16]["fields"], json::parse(R"([{"name": "low_power", "value": "off", "unit": "", "raw": "0x00"},
                                                      {"name": "rate", "value": 100, "unit": "Hz", "raw": "0x0A"}])"));
    EXPECT_EQ(registers[21]["fields"][5], json::parse(R"({"name": "range", "value": "16g", "unit": "", "raw": "0x03"})"));
    EXPECT_EQ(registers[22]["fields"], json::array()); // DATAX0

    // A decoded dump is still a register set that load takes.
    TempFile saved(".json", run.out);
    // Feeds the decoded output back unchanged, so the added "fields" arrays must not upset `load`.
    // The write of 0x0A shows that the pinned rate came through the file.
    const RunResult load = RunGsensor({"load", saved.Path()});
    EXPECT_EQ(load.exitCode, 0u) << load.err;
    EXPECT_THAT(load.Traffic(), ::testing::Contains("write 2C=0A"));
}

} // namespace
} // namespace halvik::cli
