// watch: fixed samples in raw and in g for each data format, the schedule, count and
// duration, failed reads with one read a sample and with --per-axis, samples of one
// measurement, the summary, the standby warning and the three formats.
#include "gsensor_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

namespace halvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using nlohmann::json;

constexpr const char* STANDBY_WARNING = "gsensor: warning: the device is in standby (POWER_CTL 0x00), so its values "
                                        "do not change; --init starts measuring";
constexpr const char* RAW_HEADER = "      t_ms          x          y          z";

// The summary line: its rate depends on the machine.
std::string Summary(int samples, int failedReads)
{
    return "gsensor: " + std::to_string(samples) + " samples, " + std::to_string(failedReads) +
           " failed reads, \\d+\\.\\d\\d samples/s";
}

// The data lines of text output: "t_ms x y z" split at blanks.
std::vector<std::vector<std::string>> Rows(const RunResult& run)
{
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = run.OutLines();
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::vector<std::string> row;
        std::string field;
        while (fields >> field)
            row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

struct FormatCase
{
    const char* dataFormat;
    const char* axes;      // right-justified counts at that format
    const char* raw[3];    // as the library returns them
    const char* g[3];
};

class FixedAxesUnderFormat : public ::testing::TestWithParam<FormatCase>
{
protected:
    std::string Settings() const
    {
        return std::string("axes=") + GetParam().axes + ";register=0x31:" + GetParam().dataFormat;
    }
};

TEST_P(FixedAxesUnderFormat, RawIsTheSampleAsRead)
{
    const RunResult run = RunGsensor({"watch", "--count", "2", "--interval", "0"}, Settings());
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto rows = Rows(run);
    ASSERT_EQ(rows.size(), 2u) << run.out;
    for (const auto& row : rows)
        EXPECT_THAT(row, ElementsAre(::testing::_, GetParam().raw[0], GetParam().raw[1], GetParam().raw[2]));
}

TEST_P(FixedAxesUnderFormat, GIsScaledByTheFormat)
{
    const RunResult run = RunGsensor({"watch", "--count", "2", "--interval", "0", "--units", "g"}, Settings());
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.OutLines().at(0), "      t_ms      x (g)      y (g)      z (g)");
    const auto rows = Rows(run);
    ASSERT_EQ(rows.size(), 2u) << run.out;
    for (const auto& row : rows)
        EXPECT_THAT(row, ElementsAre(::testing::_, GetParam().g[0], GetParam().g[1], GetParam().g[2]));
}

INSTANTIATE_TEST_SUITE_P(
    DataFormats, FixedAxesUnderFormat,
    ::testing::Values(
        // 10 bits: 256, 128, 64, 32 counts per g at 2, 4, 8, 16 g.
        FormatCase{"0x00", "256,-128,64", {"256", "-128", "64"}, {"1.000", "-0.500", "0.250"}},
        FormatCase{"0x01", "256,-128,64", {"256", "-128", "64"}, {"2.000", "-1.000", "0.500"}},
        FormatCase{"0x02", "256,-512,1", {"256", "-512", "1"}, {"4.000", "-8.000", "0.016"}},
        FormatCase{"0x03", "256,-512,1", {"256", "-512", "1"}, {"8.000", "-16.000", "0.031"}},
        // Full resolution: 256 counts per g at every range.
        FormatCase{"0x08", "256,-256,511", {"256", "-256", "511"}, {"1.000", "-1.000", "1.996"}},
        FormatCase{"0x0B", "4095,-4096,300", {"4095", "-4096", "300"}, {"15.996", "-16.000", "1.172"}},
        // Left-justified: shifted by 16 minus 10 bits, or minus 10 + range in full resolution.
        FormatCase{"0x04", "256,-1,-512", {"16384", "-64", "-32768"}, {"1.000", "-0.004", "-2.000"}},
        FormatCase{"0x07", "256,-1,511", {"16384", "-64", "32704"}, {"8.000", "-0.031", "15.969"}},
        FormatCase{"0x0D", "-1024,1023,300", {"-32768", "32736", "9600"}, {"-4.000", "3.996", "1.172"}},
        FormatCase{"0x0F", "4095,-1,256", {"32760", "-8", "2048"}, {"15.996", "-0.004", "1.000"}}));

TEST(Watch, CountEndsItAndTheSummaryGoesToStderr)
{
    const RunResult run = RunGsensor({"watch", "--count", "5", "--interval", "0"}, "axes=1,2,3");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.OutLines().at(0), RAW_HEADER);
    EXPECT_EQ(Rows(run).size(), 5u);
    // The device was in standby: its values do not change.
    const auto err = run.ErrLines();
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_EQ(err[0], STANDBY_WARNING);
    EXPECT_THAT(err[1], MatchesRegex(Summary(5, 0)));
}

TEST(Watch, SamplesAreNeverEarlyOnTheirSchedule)
{
    const RunResult run = RunGsensor({"watch", "--count", "6", "--interval", "100"}, "axes=1,2,3");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto rows = Rows(run);
    ASSERT_EQ(rows.size(), 6u);
    long previous = -1;
    for (size_t k = 0; k < rows.size(); ++k) {
        const long t = std::stol(rows[k][0]);
        EXPECT_GE(t, static_cast<long>(k) * 100) << "sample " << k;
        EXPECT_GT(t, previous);
        previous = t;
    }
    // Loosely bounded: the machine may be loaded, but the schedule must not drift by a whole interval per sample.
    EXPECT_LT(previous, 500 + 2000);
}

TEST(Watch, DurationEndsItWithinItsTime)
{
    const RunResult run = RunGsensor({"watch", "--duration", "0.5", "--interval", "100"}, "axes=1,2,3");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto rows = Rows(run);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_LE(rows.size(), 5u); // at 0, 100, 200, 300 and 400 ms at most
    for (const auto& row : rows)
        EXPECT_LT(std::stol(row[0]), 500);
    EXPECT_THAT(run.ErrLines().back(), MatchesRegex(Summary(static_cast<int>(rows.size()), 0)));
}

TEST(Watch, CountOrDurationWhicheverEndsFirst)
{
    const RunResult run = RunGsensor({"watch", "--count", "3", "--duration", "60", "--interval", "0"}, "axes=1,2,3");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Rows(run).size(), 3u);
}

TEST(Watch, AFailedReadLeavesTheWholeSampleUnknownAndWatchGoesOn)
{
    // DATAY0 refused: the one read of all three axes fails.
    const RunResult text = RunGsensor({"watch", "--count", "3", "--interval", "0"}, "axes=1,2,3;nack_register=0x34");
    EXPECT_EQ(text.exitCode, 1u);
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_THAT(row, ElementsAre(::testing::_, "?", "?", "?"));
    EXPECT_THAT(text.ErrLines().back(), MatchesRegex(Summary(3, 3)));

    const RunResult csv = RunGsensor({"watch", "--count", "2", "--interval", "0", "--format", "csv"},
                                     "axes=1,2,3;nack_register=0x34");
    EXPECT_EQ(csv.exitCode, 1u);
    const auto lines = csv.OutLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "t_ms,x,y,z");
    EXPECT_THAT(lines[1], MatchesRegex("\\d+,,,"));
    EXPECT_THAT(lines[2], MatchesRegex("\\d+,,,"));

    const RunResult jsonRun = RunGsensor({"watch", "--count", "2", "--interval", "0", "--format", "json"},
                                         "axes=1,2,3;nack_register=0x34");
    EXPECT_EQ(jsonRun.exitCode, 1u);
    const auto jsonLines = jsonRun.OutLines();
    ASSERT_EQ(jsonLines.size(), 2u) << jsonRun.out;
    for (const std::string& line : jsonLines)
        EXPECT_THAT(line, MatchesRegex(R"(\{"t_ms":\d+,"x":null,"y":null,"z":null\})"));
}

TEST(Watch, PerAxisReadsEachAxisAloneSoAFailedAxisLeavesTheOthers)
{
    const RunResult run = RunGsensor({"watch", "--count", "3", "--interval", "0", "--per-axis"},
                                     "axes=1,2,3;nack_register=0x34");
    EXPECT_EQ(run.exitCode, 1u);
    const auto rows = Rows(run);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_THAT(row, ElementsAre(::testing::_, "1", "?", "3"));
    EXPECT_THAT(run.ErrLines().back(), MatchesRegex(Summary(3, 3)));
    EXPECT_EQ(run.Traffic().size(), 1u + 3u * 3u) << "POWER_CTL, then three word reads a sample";
}

// Sample n holds X = low 16 bits of n and Z = X inverted: a sample put together from two
// measurements shows as Z that is not X inverted.
size_t MixedSamples(const RunResult& run)
{
    size_t mixed = 0;
    const auto lines = run.OutLines();
    for (size_t i = 1; i < lines.size(); ++i) {
        int t = 0, x = 0, y = 0, z = 0;
        EXPECT_EQ(std::sscanf(lines[i].c_str(), "%d,%d,%d,%d", &t, &x, &y, &z), 4) << lines[i];
        const bool beforeTheFirst = x == 0 && y == 0 && z == 0; // the registers read 0 until then
        mixed += !beforeTheFirst && (z & 0xFFFF) != (~x & 0xFFFF);
    }
    return mixed;
}

TEST(Watch, EachSampleIsOneMeasurementWherePerAxisReadsMixThem)
{
    // At 100 Hz a new measurement comes between the X and Z reads of about every seventh
    // sample: 300 samples see dozens of them.
    const std::vector<std::string> args = {"watch", "--init", "--interval", "0", "--count", "300", "--format", "csv"};
    const std::string settings = "sequence";
    std::vector<std::string> perAxisArgs = args;
    perAxisArgs.push_back("--per-axis");
    const RunResult perAxis = RunGsensor(perAxisArgs, settings);
    ASSERT_EQ(perAxis.exitCode, 0u) << perAxis.err;
    EXPECT_GT(MixedSamples(perAxis), 0u) << "the positive control: three reads should mix measurements";
    const RunResult oneRead = RunGsensor(args, settings);
    ASSERT_EQ(oneRead.exitCode, 0u) << oneRead.err;
    EXPECT_EQ(oneRead.OutLines().size(), 301u);
    EXPECT_EQ(MixedSamples(oneRead), 0u);
}

TEST(Watch, JsonIsOneObjectPerLine)
{
    const RunResult run = RunGsensor({"watch", "--count", "3", "--interval", "10", "--format", "json", "--units", "g"},
                                     "axes=256,-128,0");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto lines = run.OutLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_THAT(line, MatchesRegex(R"(\{"t_ms":\d+,"x":1\.0,"y":-0\.5,"z":0\.0\})"));
}

TEST(Watch, InitStartsMeasuringWithoutAWarning)
{
    const RunResult run = RunGsensor({"watch", "--count", "1", "--init", "--interval", "0"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto err = run.ErrLines();
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_EQ(err[0], "gsensor: 1 samples, 0 failed reads, rate n/a");
    const auto traffic = run.Traffic();
    ASSERT_FALSE(traffic.empty());
    EXPECT_EQ(traffic.front(), "reset, write 2D=08");
    // Live samples of a tilting sensor at 2 g, 10 bits: about 256 counts of gravity.
    const auto rows = Rows(run);
    ASSERT_EQ(rows.size(), 1u);
    double squares = 0;
    for (size_t axis = 1; axis <= 3; ++axis)
        squares += std::stod(rows[0][axis]) * std::stod(rows[0][axis]);
    EXPECT_NEAR(std::sqrt(squares), 256.0, 20.0);
}

TEST(Watch, LiveSamplesInGShowOneG)
{
    // Full resolution at 16 g, left-justified: the stand-in and the scaling must agree.
    const RunResult run =
        RunGsensor({"watch", "--count", "3", "--init", "--interval", "50", "--units", "g", "--format", "json"},
                   "register=0x31:0x0F");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto lines = run.OutLines();
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (const std::string& line : lines) {
        const json sample = json::parse(line);
        const double x = sample["x"], y = sample["y"], z = sample["z"];
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 0.08) << line;
    }
}

} // namespace
} // namespace halvik::cli
