// capture end to end on the stand-in in sequence mode, where sample n holds X = low 16
// bits of n, Y = high 16 bits, Z = X inverted: every sample once and in order, or each
// gap counted as an overrun (exit 5); a bus too slow for the rate; a failure part-way;
// the three registers put back; capture beside another SMBus user. The bounds allow a
// loaded machine: a stall may lose samples, but never silently: a gap comes with an
// overrun and exit 5. (While a full FIFO is drained more samples come, so one overrun
// may stand for several gaps.)
#include "child_process.h"
#include "gsensor_run.h"
#include "neighbour_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <cstdio>
#include <sstream>

namespace halvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// BW_RATE, FIFO_CTL and POWER_CTL at power-on: 100 Hz, bypass, standby.
const std::vector<std::string> kRestoredAtPowerOn = {"38=00", "2C=0A", "38=00", "2D=00"};

struct Summary
{
    uint64_t samples = 0;
    uint64_t drains = 0;
    uint64_t overruns = 0;
};

std::optional<Summary> ReadSummary(const RunResult& run)
{
    static const std::regex pattern(
        "gsensor: (\\d+) samples, nominal [0-9.]+ Hz, measured (n/a|[0-9.]+ Hz), (\\d+) drains, (\\d+) overruns");
    const std::vector<std::string> lines = run.ErrLines();
    std::smatch match;
    if (lines.empty() || !std::regex_match(lines.back(), match, pattern))
        return std::nullopt;
    return Summary{std::stoull(match[1]), std::stoull(match[3]), std::stoull(match[4])};
}

// The register writes the program made, as "2D=08".
std::vector<std::string> Writes(const RunResult& run)
{
    std::vector<std::string> writes;
    for (const std::string& transaction : run.Traffic()) {
        const size_t at = transaction.find("write ");
        if (at != std::string::npos)
            writes.push_back(transaction.substr(at + 6));
    }
    return writes;
}

std::vector<std::string> LastOf(const std::vector<std::string>& items, size_t n)
{
    return {items.end() - static_cast<std::ptrdiff_t>(std::min(n, items.size())), items.end()};
}

struct SequenceCheck
{
    size_t rows = 0;
    size_t gaps = 0; // places where the device's numbers jump
    std::vector<std::string> failures;
};

// CSV lines: k from 0 without a break, t_ms = k x 1000 / rate, each sample unmixed, the
// device's numbers going up by one but where a gap shows.
SequenceCheck CheckSequence(const RunResult& run, double rateHz)
{
    SequenceCheck check;
    const std::vector<std::string> lines = run.OutLines();
    if (lines.empty() || lines[0] != "k,t_ms,x,y,z") {
        check.failures.push_back("no CSV header");
        return check;
    }
    std::optional<uint64_t> previous;
    for (size_t i = 1; i < lines.size(); ++i) {
        long long k = -1;
        double tMs = -1;
        int x = 0, y = 0, z = 0;
        if (std::sscanf(lines[i].c_str(), "%lld,%lf,%d,%d,%d", &k, &tMs, &x, &y, &z) != 5) {
            check.failures.push_back("not a sample: " + lines[i]);
            continue;
        }
        ++check.rows;
        if (k != static_cast<long long>(i - 1))
            check.failures.push_back("k out of turn: " + lines[i]);
        if (std::abs(tMs - static_cast<double>(k) * 1000.0 / rateHz) > 0.0005)
            check.failures.push_back("t_ms is not k x 1000 / rate: " + lines[i]);
        if ((z & 0xFFFF) != (~x & 0xFFFF))
            check.failures.push_back("mixed sample: " + lines[i]);
        const uint64_t n = static_cast<uint64_t>(x & 0xFFFF) | static_cast<uint64_t>(y & 0xFFFF) << 16;
        if (previous && n != *previous + 1) {
            if (n <= *previous)
                check.failures.push_back("sample repeated or out of order: " + lines[i]);
            ++check.gaps;
        }
        previous = n;
    }
    return check;
}

TEST(CaptureSequence, EverySampleOnceInOrderOrEachGapCountedAsAnOverrun)
{
    const RunResult run = RunGsensor({"capture", "--rate", "200", "--duration", "2", "--format", "csv"}, "sequence");
    ASSERT_TRUE(run.finished) << run.error;
    const auto summary = ReadSummary(run);
    ASSERT_TRUE(summary) << run.err;
    const SequenceCheck check = CheckSequence(run, 200);
    EXPECT_TRUE(check.failures.empty()) << ::testing::PrintToString(check.failures);
    EXPECT_EQ(check.rows, summary->samples);
    EXPECT_GE(check.rows, 100u);
    EXPECT_LE(check.rows, 400u);
    if (summary->overruns == 0) {
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(check.gaps, 0u) << "a gap without an overrun";
    } else {
        EXPECT_EQ(run.exitCode, 5u) << run.err;
        EXPECT_THAT(run.err, HasSubstr("samples were lost"));
    }
    EXPECT_THAT(Writes(run), ElementsAre("38=00", "2C=0B", "2D=08", "38=90", "38=00", "2C=0A", "38=00", "2D=00"));
}

TEST(CaptureSequence, ABusTooSlowForTheRateLosesSamplesAndSaysSo)
{
    // Every transaction takes 3 ms: not even 400 samples/s get through, 800 are made.
    const RunResult run = RunGsensor({"capture", "--rate", "800", "--duration", "1", "--format", "csv"},
                                     "sequence;bus_us=3000");
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 5u) << run.err;
    const auto summary = ReadSummary(run);
    ASSERT_TRUE(summary) << run.err;
    EXPECT_GE(summary->overruns, 1u);
    const SequenceCheck check = CheckSequence(run, 800);
    EXPECT_TRUE(check.failures.empty()) << ::testing::PrintToString(check.failures);
    EXPECT_GE(check.gaps, 1u);
    EXPECT_THAT(run.err, HasSubstr("samples were lost"));
    EXPECT_EQ(LastOf(Writes(run), 4), kRestoredAtPowerOn);
}

TEST(CaptureSequence, AFailurePartWayKeepsTheSamplesTakenAndPutsTheRegistersBack)
{
    // After its 60th transaction another master holds the bus for 1.5 s: the drain then
    // waiting gives up after 1 s, and the bus is free again before the registers go back.
    const RunResult run = RunGsensor({"capture", "--rate", "200", "--duration", "10", "--format", "csv"},
                                     "sequence;bus_held=60:1500");
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("draining the FIFO failed after"));
    const auto summary = ReadSummary(run);
    ASSERT_TRUE(summary) << run.err;
    const SequenceCheck check = CheckSequence(run, 200);
    EXPECT_TRUE(check.failures.empty()) << ::testing::PrintToString(check.failures);
    EXPECT_GE(check.rows, 1u);
    EXPECT_EQ(check.rows, summary->samples);
    EXPECT_EQ(LastOf(Writes(run), 4), kRestoredAtPowerOn);
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("restoring")));
}

TEST(CaptureSequence, BesideAnotherSmbusUserNeitherSeesAWrongValue)
{
    const std::string bus = "capture-" + std::to_string(GetCurrentProcessId());
    neighbour::NeighbourProcess neighbour;
    const auto error = neighbour.Start(halvik::process::OwnFolder(), "--bus " + bus + " --lock --duration 6");
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(neighbour.WaitForLine("running", 30000));
    const RunResult run = RunGsensor({"capture", "--rate", "100", "--duration", "3", "--format", "csv"},
                                     "bus=" + bus + ";sequence");
    ASSERT_TRUE(run.finished) << run.error;
    ASSERT_EQ(neighbour.WaitForExit(60000), 0u);
    const auto summary = ReadSummary(run);
    ASSERT_TRUE(summary) << run.err;
    const SequenceCheck check = CheckSequence(run, 100);
    EXPECT_TRUE(check.failures.empty()) << ::testing::PrintToString(check.failures);
    EXPECT_EQ(run.exitCode, summary->overruns == 0 ? 0u : 5u) << run.err;
    if (summary->overruns == 0) {
        EXPECT_EQ(check.gaps, 0u) << "a gap without an overrun";
    }
    EXPECT_GE(check.rows, 50u);
    EXPECT_EQ(neighbour.Count("wrong_values").value_or(-1), 0);
    EXPECT_EQ(neighbour.Count("failed").value_or(-1), 0);
    EXPECT_GE(neighbour.Count("transactions").value_or(0), 100);
    EXPECT_TRUE(neighbour.WaitForLine("eeprom_check ok", 0));
}

TEST(CaptureOutput, TextAndJsonCarryKAndTheDeviceTime)
{
    const RunResult text = RunGsensor({"capture", "--rate", "6.25", "--count", "2"}, "sequence");
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    const std::vector<std::string> lines = text.OutLines();
    ASSERT_EQ(lines.size(), 3u) << text.out;
    EXPECT_THAT(lines[0], ::testing::MatchesRegex(" *k +t_ms +x +y +z"));
    EXPECT_THAT(lines[2], ::testing::MatchesRegex(" *1 +160.000 +-?\\d+ +-?\\d+ +-?\\d+"));

    const RunResult json = RunGsensor({"capture", "--rate", "50", "--count", "2", "--format", "json", "--units", "g"},
                                      "axes=256,-128,0");
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_THAT(json.OutLines(), ElementsAre(R"({"k":0,"t_ms":0.0,"x":1.0,"y":-0.5,"z":0.0})",
                                             R"({"k":1,"t_ms":20.0,"x":1.0,"y":-0.5,"z":0.0})"));
}

} // namespace
} // namespace halvik::cli
