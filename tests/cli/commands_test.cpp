// Every command's output and exit code, in every format, on a healthy stand-in.
#include "gsensor_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using nlohmann::json;

// Register values to tell the rows apart: THRESH_TAP, BW_RATE at 3200 Hz, measuring,
// full resolution at 16 g.
constexpr char kPinnedSettings[] =
    "register=0x1D:0x30;register=0x2C:0x0F;register=0x2D:0x08;register=0x31:0x0B";

// No presets are passed, so the lines show the power-on registers. ElementsAre checks the whole
// output, order and padding included: an added, dropped or realigned line fails here.
TEST(Info, TextOnThePowerOnDevice)
{
    const RunResult run = RunGsensor({"info"});
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.OutLines(), ElementsAre("library version:  1.0", "driver library:   bound",
                                            "bus lock:         Global\\Access_SMBUS.HTP.Method, can be opened",
                                            "device id:        0xE5 (device present)", "power mode:       standby",
                                            "output data rate: 100 Hz", "range:            +/-2 g",
                                            "resolution:       10 bits", "justify:          right"));
    EXPECT_EQ(run.err, "");
    // Reads only.
    EXPECT_THAT(run.Traffic(), ElementsAre("read 00", "read 2D", "read 2C", "read 31"));
}

TEST(Info, JsonOfAMeasuringDeviceInFullResolution)
{
    // 0x31 holds 0x0B, binary 1011: bit 3 is full resolution, bit 2 clear means right-justified,
    // and the low two bits, 3, select 16 g. Full resolution adds a bit for each doubling of the
    // range from 2 g, so 10 bits become 13 at 16 g.
    const RunResult run = RunGsensor({"info", "--format", "json"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const json info = json::parse(run.out);
    EXPECT_EQ(info["library_version"], "1.0");
    EXPECT_EQ(info["driver_bound"], true);
    EXPECT_EQ(info["device_id"], "0xE5");
    EXPECT_EQ(info["device_present"], true);
    EXPECT_EQ(info["power_mode"], "measuring");
    EXPECT_EQ(info["output_data_rate_hz"], 3200.0);
    EXPECT_EQ(info["range_g"], 16);
    EXPECT_EQ(info["full_resolution"], true);
    EXPECT_EQ(info["resolution_bits"], 13);
    EXPECT_EQ(info["justify"], "right");
}

TEST(Info, CsvHeaderAndOneRow)
{
    // 0x2C holds 0x06: the rate halves with each step below 0x0F, so 3200 Hz / 2^9 = 6.25 Hz. 0x31
    // holds 0x05, binary 0101: left-justified, 4 g, and full resolution off, which leaves 10 bits.
    const RunResult run = RunGsensor({"info", "--format", "csv"}, "register=0x2C:0x06;register=0x31:0x05");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.OutLines(),
                ElementsAre("library_version,driver_bound,bus_lock_mutex,bus_lock_available,device_id,device_present,"
                            "power_mode,output_data_rate_hz,range_g,full_resolution,resolution_bits,justify",
                            "1.0,true,Global\\Access_SMBUS.HTP.Method,true,0xE5,true,standby,6.25,4,false,10,left"));
}

TEST(Info, UnexpectedDeviceIdIsExit1)
{
    const RunResult run = RunGsensor({"info"}, "register=0:0x00");
    // The mismatch fails the command but does not silence it: the device id line still goes to
    // stdout, and the reason also goes to stderr.
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_THAT(run.out, HasSubstr("device id:        0x00 (unexpected device id 0x00)"));
    EXPECT_THAT(run.err, HasSubstr("unexpected device id 0x00"));
}

TEST(Init, StartsMeasuringAndPrintsNothing)
{
    const RunResult run = RunGsensor({"init"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "");
    // One entry holds both steps, so ElementsAre with a single string also proves that no further
    // traffic followed. 0x08 in POWER_CTL is the measure bit.
    EXPECT_THAT(run.Traffic(), ElementsAre("reset, write 2D=08"));
}

struct ReadCase
{
    const char* reg;
    const char* traffic;
};

class ReadRegister : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadRegister, ByNumberOrName)
{
    // Only the length of the output is checked here, since the cases read registers with different
    // contents; the digits are checked in PrintsTheValueAsHex.
    const RunResult run = RunGsensor({"read", GetParam().reg}, "register=0x2D:0x0A;register=0x32:0xAB");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.Traffic(), ElementsAre(GetParam().traffic));
    EXPECT_EQ(run.out.size(), 5u) << run.out; // "0xNN\n"
}

// 45 is 0x2D. Read as octal, 045 would be 37 and reach 0x25 instead. Names match without regard to
// case, and DATAX0 and data_x0 both reach 0x32. 57 (0x39) is the last register that dump lists; 58
// and 255 lie past it and are still sent to the device, 255 being the largest number a byte holds.
INSTANTIATE_TEST_SUITE_P(Registers, ReadRegister,
                         ::testing::Values(ReadCase{"45", "read 2D"}, ReadCase{"045", "read 2D"}, // decimal, not octal
                                           ReadCase{"0x2D", "read 2D"}, ReadCase{"0X2d", "read 2D"},
                                           ReadCase{"POWER_CTL", "read 2D"}, ReadCase{"power_ctl", "read 2D"},
                                           ReadCase{"DATAX0", "read 32"}, ReadCase{"data_x0", "read 32"},
                                           ReadCase{"0", "read 00"}, ReadCase{"57", "read 39"},
                                           ReadCase{"58", "read 3A"}, ReadCase{"255", "read FF"}));

TEST(Read, PrintsTheValueAsHex)
{
    EXPECT_EQ(RunGsensor({"read", "45"}, "register=0x2D:0x0A").out, "0x0A\n");
    EXPECT_EQ(RunGsensor({"read", "DATA_X0"}, "register=0x32:0xab").out, "0xAB\n");
}

struct WriteCase
{
    std::vector<std::string> args;
    std::vector<std::string> traffic;
};

class WriteRegister : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(WriteRegister, ByTheWriteTextRule)
{
    std::vector<std::string> args = {"write"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult run = RunGsensor(args);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.Traffic(), GetParam().traffic);
}

// The two arguments follow different rules: a register without 0x is decimal, a value without 0x
// is hexadecimal. So 45 08 writes 0x08 to 0x2D, and POWER_CTL 10 writes 0x10, not 0x0A. Spaces
// around a value are dropped, as in ' ff '. With --verify a read of the same register follows the
// write.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteRegister,
    ::testing::Values(WriteCase{{"45", "08"}, {"write 2D=08"}},
                      WriteCase{{"POWER_CTL", "10"}, {"write 2D=10"}}, // 10 is hexadecimal
                      WriteCase{{"0x31", "0x0B"}, {"write 31=0B"}}, WriteCase{{"ofsx", " ff "}, {"write 1E=FF"}},
                      WriteCase{{"56", "0X00"}, {"write 38=00"}},
                      WriteCase{{"200", "7"}, {"write C8=07"}}, // above the map: to the library as it is
                      WriteCase{{"49", "0B", "--verify"}, {"write 31=0B", "read 31"}}));

TEST(Write, VerifyMismatchIsExit4AndNamesBothValues)
{
    // The preset keeps 0x2D reading 0x00 even after the write of 0x08, which forces the mismatch.
    // The write itself went through, so this failure has an exit code of its own, apart from the 1
    // of an unexpected device id.
    const RunResult run = RunGsensor({"write", "45", "08", "--verify"}, "register=0x2D:0x00");
    EXPECT_EQ(run.exitCode, 4u);
    EXPECT_THAT(run.ErrLines(),
                ElementsAre("gsensor: verify failed for register 45 (POWER_CTL): wrote 0x08, read back 0x00"));
    EXPECT_THAT(run.Traffic(), ElementsAre("write 2D=08", "read 2D"));
}

TEST(Dump, TextAsTheDialogShowsIt)
{
    const RunResult run = RunGsensor({"dump"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 32u) << run.out;
    EXPECT_EQ(lines[0], "Num   Name            Type Value Description");
    EXPECT_EQ(lines[1], "0     DEVID           R    E5    Device ID");
    EXPECT_EQ(lines[2], "1~28  Reserved                   Reserved; do not access");
    EXPECT_EQ(lines[3], "29    THRESH_TAP      R/W  30    Tap threshold");
    EXPECT_EQ(lines[17], "43    ACT_TAP_STATUS  R    00    Source of single tap/double tap");
    EXPECT_EQ(lines[18], "44    BW_RATE         R/W  0F    Data rate and power mode control");
    EXPECT_EQ(lines[31], "57    FIFO_STATUS     R    00    FIFO status");
    // 0 and 29 to 57, each read once, in order; the reserved ones never.
    const std::vector<std::string> traffic = run.Traffic();
    ASSERT_EQ(traffic.size(), 30u);
    EXPECT_EQ(traffic.front(), "read 00");
    EXPECT_EQ(traffic[1], "read 1D");
    EXPECT_EQ(traffic.back(), "read 39");
}

TEST(Dump, JsonListsRegister0And29To57)
{
    const RunResult run = RunGsensor({"dump", "--format", "json"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const json dump = json::parse(run.out);
    const json& registers = dump.at("registers");
    ASSERT_EQ(registers.size(), 30u);
    // Parsed objects compare by key, whatever the order in the text, so the order of the keys is
    // checked on the raw output further down.
    EXPECT_EQ(registers[0], json::parse(R"({"number": 0, "name": "DEVID", "type": "R", "value": "0xE5",
                                           "description": "Device ID"})"));
    EXPECT_EQ(registers[17], json::parse(R"({"number": 45, "name": "POWER_CTL", "type": "R/W", "value": "0x08",
                                            "description": "Power-saving features control"})"));
    // Index 0 is register 0; index 1 jumps over the reserved range to 29, hence 28 + i, up to 57
    // at index 29.
    for (size_t i = 1; i < registers.size(); ++i)
        EXPECT_EQ(registers[i]["number"], 28 + i);
    // Keys in the documented order.
    EXPECT_THAT(run.out, HasSubstr("\"number\": 45,\n      \"name\": \"POWER_CTL\",\n      \"type\": \"R/W\",\n"
                                   "      \"value\": \"0x08\",\n      \"description\""));
}

TEST(Dump, CsvHasAHeaderAndOneRowPerRegister)
{
    const RunResult run = RunGsensor({"dump", "--format", "csv"}, kPinnedSettings);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "number,name,type,value,description");
    EXPECT_EQ(lines[1], "0,DEVID,R,0xE5,Device ID");
    EXPECT_EQ(lines[2], "29,THRESH_TAP,R/W,0x30,Tap threshold");
    EXPECT_EQ(lines[30], "57,FIFO_STATUS,R,0x00,FIFO status");
}

TEST(Help, ForTheProgramAndEachCommand)
{
    const RunResult program = RunGsensor({"--help"});
    EXPECT_EQ(program.exitCode, 0u);
    for (const char* command : {"info", "init", "read", "write", "dump", "load", "watch"})
        EXPECT_THAT(program.out, HasSubstr(command));
    EXPECT_THAT(program.out, HasSubstr("Exit codes"));

    const RunResult write = RunGsensor({"write", "--help"});
    EXPECT_EQ(write.exitCode, 0u);
    EXPECT_THAT(write.out, HasSubstr("10 means 0x10"));
    EXPECT_THAT(write.out, HasSubstr("--verify"));
    // An empty port log proves that the help was printed without touching the port.
    EXPECT_TRUE(write.portLog.empty());

    const RunResult watch = RunGsensor({"watch", "--help"});
    for (const char* option : {"--interval", "--count", "--duration", "--units", "--init", "--plot", "--format"})
        EXPECT_THAT(watch.out, HasSubstr(option));

    const RunResult events = RunGsensor({"events", "--help"});
    EXPECT_EQ(events.exitCode, 0u);
    EXPECT_THAT(events.out, HasSubstr("Reading the events clears them for every reader of the device"));
    for (const char* option : {"EVENTS", "--count", "--duration", "--interval", "--format"})
        EXPECT_THAT(events.out, HasSubstr(option));
    EXPECT_TRUE(events.portLog.empty());
}

TEST(Version, NamesTheProgramAndTheLibraryWithoutBinding)
{
    const RunResult run = RunGsensor({"--version"});
    EXPECT_EQ(run.exitCode, 0u);
    // MatchesRegex must match the whole line, so the trailing .* is what admits a suffix after the
    // three numbers.
    EXPECT_THAT(run.OutLines(), ElementsAre(::testing::MatchesRegex("gsensor \\d+\\.\\d+\\.\\d+.*"),
                                            "Halvik_Gsensor.dll 1.0"));
    EXPECT_TRUE(run.portLog.empty());
}

} // namespace
} // namespace halvik::cli
