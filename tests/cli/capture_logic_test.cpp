// capture on a device with a FIFO and a scripted clock: every sample once and in order
// over 30 s at 800 Hz, an overflow counted with its exact gap, the registers put back on
// every way a capture ends, the rate argument, and the output formats.
#include "CaptureCommand.h"
#include "CaptureRate.h"
#include "UsageError.h"
#include "fifo_device_fake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct CaptureRun
{
    ExitCode code = EXIT_SUCCESS_CODE;
    std::string out;
    std::string err;
};

CaptureRun Capture(FifoDevice& device, ScriptedClock& clock, const CaptureOptions& options)
{
    std::ostringstream out, err;
    CaptureRun run;
    run.code = RunCapture(device, Console{out, err}, options, clock);
    run.out = out.str();
    run.err = err.str();
    return run;
}

CaptureOptions CsvAt(uint8_t rateCode)
{
    CaptureOptions options;
    options.rateCode = rateCode;
    options.format = OutputFormat::Csv;
    return options;
}

struct Row
{
    uint64_t k;
    std::string tMs;
    uint64_t n; // the device's sample number
};

std::vector<Row> Rows(const std::string& csv)
{
    std::vector<Row> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "k,t_ms,x,y,z");
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string k, t, x, y, z;
        std::getline(fields, k, ',');
        std::getline(fields, t, ',');
        std::getline(fields, x, ',');
        std::getline(fields, y, ',');
        std::getline(fields, z, ',');
        const auto n = SequenceSample::Number(static_cast<int16_t>(std::stoi(x)), static_cast<int16_t>(std::stoi(y)),
                                              static_cast<int16_t>(std::stoi(z)));
        EXPECT_TRUE(n) << "mixed sample: " << line;
        rows.push_back({std::stoull(k), t, n.value_or(0)});
    }
    return rows;
}

constexpr uint8_t RATE_800_HZ = 13;

TEST(CaptureDrain, ThirtySecondsAt800HzGiveEverySampleOnceInOrder)
{
    ScriptedClock clock;
    FifoDevice device(clock);
    CaptureOptions options = CsvAt(RATE_800_HZ);
    options.durationS = 30;
    const CaptureRun run = Capture(device, clock, options);
    EXPECT_EQ(run.code, EXIT_SUCCESS_CODE) << run.err;
    const std::vector<Row> rows = Rows(run.out);
    ASSERT_EQ(rows.size(), 24000u);
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].k, i);
        ASSERT_EQ(rows[i].n, rows[0].n + i) << "at k " << i;
    }
    EXPECT_EQ(rows[1].tMs, "1.250");
    EXPECT_EQ(rows.back().tMs, "29998.750");
    EXPECT_EQ(device.Dropped(), 0u);
    // Drained as the FIFO reaches its watermark, not left to fill and not polled empty.
    EXPECT_LE(device.MostEntries(), 24u);
    EXPECT_GE(device.MostEntries(), 14u);
    EXPECT_THAT(run.err, HasSubstr("24000 samples, nominal 800 Hz, measured 8"));
    EXPECT_THAT(run.err, HasSubstr(" 0 overruns"));
    EXPECT_LE(clock.NowMs(), 30100);
}

TEST(CaptureDrain, ADrainHeldBackUntilTheFifoOverflowsCountsTheOverrunAndTheGapExactly)
{
    ScriptedClock clock;
    FifoDevice device(clock);
    clock.MakeWaitLate(300, 100); // 80 samples more than the FIFO's 32 come meanwhile
    CaptureOptions options = CsvAt(RATE_800_HZ);
    options.count = 24000;
    const CaptureRun run = Capture(device, clock, options);
    EXPECT_EQ(run.code, EXIT_SAMPLES_LOST);
    const std::vector<Row> rows = Rows(run.out);
    ASSERT_EQ(rows.size(), 24000u);
    ASSERT_GT(device.Dropped(), 0u);
    std::vector<uint64_t> gaps;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].k, i);
        if (rows[i].n != rows[i - 1].n + 1)
            gaps.push_back(rows[i].n - rows[i - 1].n - 1);
    }
    EXPECT_THAT(gaps, ElementsAre(device.Dropped()));
    EXPECT_THAT(run.err, HasSubstr("samples were lost"));
    EXPECT_THAT(run.err, HasSubstr(" 1 overruns"));
}

TEST(CaptureDrain, LowRatesAreDrainedOftenEnoughToShowEachSampleSoon)
{
    // 16 samples at 3.125 Hz take 5 s: a drain every 100 ms hands each one on within that.
    ScriptedClock clock;
    FifoDevice device(clock);
    CaptureOptions options = CsvAt(5);
    options.count = 3;
    const CaptureRun run = Capture(device, clock, options);
    EXPECT_EQ(run.code, EXIT_SUCCESS_CODE) << run.err;
    EXPECT_EQ(Rows(run.out).size(), 3u);
    EXPECT_LT(clock.NowMs(), 3 * 320 + 120);
}

// Setup, then whatever ended the capture, then the same registers back as they were.
constexpr uint8_t SAVED_BW_RATE = 0x17; // LOW_POWER at 12.5 Hz
constexpr uint8_t SAVED_FIFO_CTL = 0x4A;
constexpr uint8_t SAVED_POWER_CTL = 0x20;
const std::vector<std::string> SETUP = {"38=00", "2C=0D", "2D=28", "38=90"};
const std::vector<std::string> RESTORE = {"38=00", "2C=17", "38=4A", "2D=20"};

void PresetSaved(FifoDevice& device)
{
    device.Preset(0x2C, SAVED_BW_RATE);
    device.Preset(0x38, SAVED_FIFO_CTL);
    device.Preset(0x2D, SAVED_POWER_CTL);
}

TEST(CaptureRestore, EveryEndingPutsTheThreeRegistersBack)
{
    struct Ending
    {
        const char* what;
        void (*arrange)(CaptureOptions&, ScriptedClock&, FifoDevice&);
        ExitCode code;
        size_t samples;
    };
    const Ending endings[] = {
        {"count", [](CaptureOptions& o, ScriptedClock&, FifoDevice&) { o.count = 100; }, EXIT_SUCCESS_CODE, 100},
        {"duration", [](CaptureOptions& o, ScriptedClock&, FifoDevice&) { o.durationS = 0.5; }, EXIT_SUCCESS_CODE,
         400},
        {"stop request", [](CaptureOptions&, ScriptedClock& c, FifoDevice&) { c.StopAt(205); }, EXIT_SUCCESS_CODE,
         160},
        // The fifth drain fails after 5 samples: those are kept, and nothing after them.
        {"failure part-way", [](CaptureOptions&, ScriptedClock&, FifoDevice& d) { d.FailDrain(4, 5); },
         EXIT_DEVICE_FAILURE, 4 * 16 + 5},
    };
    for (const Ending& ending : endings) {
        ScriptedClock clock;
        FifoDevice device(clock);
        PresetSaved(device);
        CaptureOptions options = CsvAt(RATE_800_HZ);
        ending.arrange(options, clock, device);
        const CaptureRun run = Capture(device, clock, options);
        EXPECT_EQ(run.code, ending.code) << ending.what << ": " << run.err;
        EXPECT_EQ(Rows(run.out).size(), ending.samples) << ending.what;
        std::vector<std::string> expected = SETUP;
        expected.insert(expected.end(), RESTORE.begin(), RESTORE.end());
        EXPECT_THAT(device.Writes(), ElementsAreArray(expected)) << ending.what;
        EXPECT_EQ(device.Register(0x38), SAVED_FIFO_CTL) << ending.what;
    }
}

TEST(CaptureRestore, AFailedSetupWriteIsUndoneAndAFailedFirstReadChangesNothing)
{
    {
        ScriptedClock clock;
        FifoDevice device(clock);
        PresetSaved(device);
        device.RefuseWrites(0x2D);
        const CaptureRun run = Capture(device, clock, CsvAt(RATE_800_HZ));
        EXPECT_EQ(run.code, EXIT_DEVICE_FAILURE);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(device.Writes(), ElementsAre("38=00", "2C=0D", "2D=28 refused", "38=00", "2C=17", "38=4A",
                                                 "2D=20 refused"));
        EXPECT_THAT(run.err, HasSubstr("45 (POWER_CTL) := 0x28 failed"));
        EXPECT_THAT(run.err, HasSubstr("'gsensor load' of a saved dump"));
    }
    {
        ScriptedClock clock;
        FifoDevice device(clock);
        device.RefuseReads(0x38);
        const CaptureRun run = Capture(device, clock, CsvAt(RATE_800_HZ));
        EXPECT_EQ(run.code, EXIT_DEVICE_FAILURE);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(device.Writes().empty());
        EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
    }
}

TEST(CaptureRate, ExactRatesAndTheirLabelsAreAcceptedAndNothingElse)
{
    struct Case
    {
        const char* text;
        int code; // -1: refused
        const char* named;
    };
    const Case cases[] = {
        {"800", 13, ""},       {"400", 12, ""},      {"12.5", 7, ""},      {"6.25", 6, ""},
        {"3.125", 5, ""},      {"3.13", 5, ""},      {"1.56", 4, ""},      {"0.78125", 3, ""},
        {"0.39", 2, ""},       {"0.20", 1, ""},      {"0.2", 1, ""},       {"0.10", 0, ""},
        {"0.09765625", 0, ""}, {"800.000", 13, ""},  {"1600", -1, "1190"}, {"3200", -1, "1190"},
        {"500", -1, "800"},    {"0.0977", -1, "0.10"}, {"3.1", -1, "3.13"}, {"", -1, "--rate"},
        {"-800", -1, "'-800'"}, {"8e2", -1, "'8e2'"}, {"800.", -1, "'800.'"}, {" 800", -1, "' 800'"},
        // Past what a double holds: close is not exact.
        {"800.0000000000000000001", -1, "not an output data rate"}, {"0.1000000001", -1, "not an output data rate"},
    };
    for (const Case& c : cases) {
        if (c.code >= 0) {
            EXPECT_EQ(ParseRateArgument(c.text), c.code) << c.text;
            continue;
        }
        try {
            ParseRateArgument(c.text);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const UsageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.named)) << c.text;
        }
    }
}

TEST(CaptureOutput, EachFormatCarriesKAndTheDeviceTimeAndGIsScaledAsWatchDoesIt)
{
    const auto take = [](OutputFormat format, SampleUnit units) {
        ScriptedClock clock;
        FifoDevice device(clock);
        device.Preset(0x31, 0x01); // 4 g, 10 bits: 128 counts per g
        CaptureOptions options;
        options.rateCode = 5; // 3.125 Hz: 320 ms apart
        options.count = 3;
        options.format = format;
        options.units = units;
        return Capture(device, clock, options);
    };
    // Samples 0, 1, 2 of the sequence: X = n, Y = 0, Z = ~n.
    const CaptureRun text = take(OutputFormat::Text, SampleUnit::Raw);
    ASSERT_EQ(text.code, EXIT_SUCCESS_CODE) << text.err;
    std::vector<std::string> lines;
    std::istringstream stream(text.out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    EXPECT_THAT(lines, ElementsAre("         k         t_ms          x          y          z",
                                   "         0        0.000          0          0         -1",
                                   "         1      320.000          1          0         -2",
                                   "         2      640.000          2          0         -3"));

    const CaptureRun csv = take(OutputFormat::Csv, SampleUnit::G);
    EXPECT_EQ(csv.out, "k,t_ms,x,y,z\n0,0.000,0.000,0.000,-0.008\n1,320.000,0.008,0.000,-0.016\n"
                       "2,640.000,0.016,0.000,-0.023\n");

    const CaptureRun json = take(OutputFormat::Json, SampleUnit::Raw);
    std::istringstream jsonLines(json.out);
    std::string line;
    std::getline(jsonLines, line);
    std::getline(jsonLines, line);
    EXPECT_EQ(line, R"({"k":1,"t_ms":320.0,"x":1,"y":0,"z":-2})");
}

} // namespace
