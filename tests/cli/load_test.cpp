// load: a dump applied back, refused files (each writes nothing), --verify, and a bus
// failure part-way.
#include "gsensor_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Keeps the log's order and drops the reads, so a test can check what was written whether or not
// --verify read it back.
std::vector<std::string> Writes(const RunResult& run)
{
    std::vector<std::string> writes;
    for (const std::string& text : run.Traffic()) {
        if (text.rfind("write ", 0) == 0)
            writes.push_back(text);
    }
    return writes;
}

TEST(Load, DumpThenLoadWritesTheReadWriteRegistersInOrder)
{
    TempFile saved(".json");
    {
        RunOptions options;
        // Four registers get values other than 00, so the expected writes below show that the
        // dump's values, not just its register numbers, came through.
        options.simSettings = "register=0x1D:0x30;register=0x2C:0x0F;register=0x31:0x0B;register=0x38:0x9F";
        const RunResult dump = RunGsensor({"dump", "--format", "json"}, options);
        ASSERT_EQ(dump.exitCode, 0u) << dump.err;
        // This run gets no register settings: the values it writes can come from the file alone.
        TempFile written(".json", dump.out);
        // The dump's own text goes straight into the file a script would redirect it to.
        const RunResult load = RunGsensor({"load", written.Path(), "--verify"});
        ASSERT_EQ(load.exitCode, 0u) << load.err;
        EXPECT_EQ(load.out, "");
        const std::vector<std::string> writes = Writes(load);
        // Twenty writes in rising order. The gaps are the read-only registers, which the dump
        // lists but load passes over: 2B, 30, 32 to 37 and 39.
        EXPECT_THAT(writes, ElementsAre("write 1D=30", "write 1E=00", "write 1F=00", "write 20=00", "write 21=00",
                                        "write 22=00", "write 23=00", "write 24=00", "write 25=00", "write 26=00",
                                        "write 27=00", "write 28=00", "write 29=00", "write 2A=00", "write 2C=0F",
                                        "write 2D=00", "write 2E=00", "write 2F=00", "write 31=0B", "write 38=9F"));
        // --verify reads each one back right after writing it.
        const std::vector<std::string> traffic = load.Traffic();
        // Twenty writes, each followed by its own read, make 40 transactions; the first pair shows
        // the order within a pair.
        ASSERT_EQ(traffic.size(), 40u);
        EXPECT_EQ(traffic[0], "write 1D=30");
        EXPECT_EQ(traffic[1], "read 1D");
    }
}

// The file lists 49 before 45, yet 2D (45) is written before 31 (49): the order comes from the
// register number, not from the file. The entry for 49 also shows that a lower-case name and
// spaces around the value are accepted, and the one for 45 that the 0x may be left out. Registers
// 0 and 50 are read-only and 44 has a null value, so none of them reaches the bus.
TEST(Load, HandWrittenFileSkipsReadOnlyEntriesAndNullValues)
{
    TempFile file(".json", R"({"registers": [
        {"number": 49, "name": "data_format", "value": " 0x0B "},
        {"number": 0, "name": "DEVID", "value": "0x00"},
        {"number": 50, "name": "DATA_X0", "value": "12"},
        {"number": 44, "name": "BW_RATE", "value": null},
        {"number": 45, "name": "POWER_CTL", "value": "08"}
    ]})");
    const RunResult run = RunGsensor({"load", file.Path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.Traffic(), ElementsAre("write 2D=08", "write 31=0B"));
}

// A whole file as text, and a piece of the message that must say what is wrong with it.
struct RefusedFile
{
    const char* text;
    const char* named;
};

class RefusedFiles : public ::testing::TestWithParam<RefusedFile>
{
};

// The check covers the entire file before the bus is touched. The empty raw log is a stronger
// proof than an empty Traffic(), since it would also show the driver library being loaded.
TEST_P(RefusedFiles, WriteNothingAndExit2)
{
    TempFile file(".json", GetParam().text);
    const RunResult run = RunGsensor({"load", file.Path()});
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 2u) << run.err;
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr(GetParam().named));
    EXPECT_TRUE(run.portLog.empty());
}

// A valid entry first, so a refusal shows that nothing was written before the check ended.
#define FIRST_OK R"({"number": 29, "name": "THRESH_TAP", "value": "0x10"}, )"

// Where FIRST_OK leads, the bad entry is the second, hence "entry 2" for the bare 17. The
// duplicate case repeats register 29 with 0x11 against the 0x10 before it, and 0x100 is the first
// value too big for a byte. Register 43 is read-only and would be skipped, but its value "XX" is
// still checked and refused.
INSTANTIATE_TEST_SUITE_P(
    OnePerKindOfBadEntry, RefusedFiles,
    ::testing::Values(
        RefusedFile{"", "is not JSON"}, RefusedFile{"{\"registers\": [", "is not JSON"},
        RefusedFile{"[]", "no \"registers\""}, RefusedFile{R"({"registers": {}})", "no \"registers\""},
        RefusedFile{R"({"registers": [)" FIRST_OK R"(17]})", "entry 2"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 58, "name": "X", "value": "0x01"}]})",
                    "register 58 is not in the register map"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 5, "name": "Reserved", "value": "0x01"}]})",
                    "register 5 is reserved"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": -1, "name": "DEVID", "value": "0x01"}]})",
                    "register -1"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": "45", "name": "POWER_CTL", "value": "0x08"}]})",
                    "\"number\""},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 45, "name": "BW_RATE", "value": "0x08"}]})",
                    "\"name\" must agree with register 45, which is POWER_CTL"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 45, "value": "0x08"}]})", "\"name\""},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 29, "name": "THRESH_TAP", "value": "0x11"}]})",
                    "given twice"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 45, "name": "POWER_CTL", "value": "0x100"}]})",
                    "\"value\" \"0x100\""},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 45, "name": "POWER_CTL", "value": "1G"}]})",
                    "\"value\" \"1G\""},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 45, "name": "POWER_CTL", "value": 8}]})",
                    "\"value\" 8"},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 43, "name": "ACT_TAP_STATUS", "value": "XX"}]})",
                    "\"value\" \"XX\""},
        RefusedFile{R"({"registers": [)" FIRST_OK R"({"number": 45, "name": "POWER_CTL"}]})", "\"value\" is missing"}));

// The setting makes register 0x2D read back 0x00 after 0x08 was written, so the comparison fails
// at the second entry.
TEST(Load, VerifyMismatchStopsWithExit4)
{
    TempFile file(".json", R"({"registers": [
        {"number": 29, "name": "THRESH_TAP", "value": "0x10"},
        {"number": 45, "name": "POWER_CTL", "value": "0x08"},
        {"number": 49, "name": "DATA_FORMAT", "value": "0x0B"}]})");
    const RunResult run = RunGsensor({"load", file.Path(), "--verify"}, "register=0x2D:0x00");
    EXPECT_EQ(run.exitCode, 4u);
    EXPECT_THAT(run.err, HasSubstr("register 45 (POWER_CTL): wrote 0x08, read back 0x00"));
    // No write to 31: the run ends at the mismatch, and register 49 keeps what it had.
    EXPECT_THAT(run.Traffic(), ElementsAre("write 1D=10", "read 1D", "write 2D=08", "read 2D"));
}

// The device refuses register 0x2D, the third of four in order. The single error line must name
// the failed write and list the two before it, so a user knows what state the device is in.
TEST(Load, BusFailurePartWayNamesWhatWasWritten)
{
    TempFile file(".json", R"({"registers": [
        {"number": 29, "name": "THRESH_TAP", "value": "0x10"},
        {"number": 30, "name": "OFSX", "value": "0x01"},
        {"number": 45, "name": "POWER_CTL", "value": "0x08"},
        {"number": 49, "name": "DATA_FORMAT", "value": "0x0B"}]})");
    const RunResult run = RunGsensor({"load", file.Path()}, "nack_register=0x2D");
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("writing 0x08 to register 45 (POWER_CTL) failed: the device or bus reported"));
    EXPECT_THAT(run.err, HasSubstr("already written: 29 (THRESH_TAP) = 0x10, 30 (OFSX) = 0x01"));
    // The refused write is in the log too, because it was tried on the bus; 31 was never tried.
    EXPECT_THAT(Writes(run), ElementsAre("write 1D=10", "write 1E=01", "write 2D=08"));
}

} // namespace
} // namespace halvik::cli
