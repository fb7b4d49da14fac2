// Offset calibration on a device lying still, on a clock without waiting: the offsets
// computed by hand from what the device reads, the offsets found taken out, the up
// axis, the register's clip; a moving device, a dry run and a failed FIFO read each
// leave the offsets unwritten; the registers the measurement changes are put back on
// every path.
#include "CalibrateCommand.h"
#include "UsageError.h"
#include "rest_device_fake.h"

#include "Halvik_Gsensor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each test puts a simulated device on a simulated clock, presets registers or a fault, runs the
// calibration through the local helper and then judges the report, the exit code, the error text
// and the device's record of writes. The device works on the clock it is given, so the clock is
// declared first. Presets do not count as writes, which lets a test demand that an offset register
// was written exactly once or not at all. Most tests end by checking that the four settings
// registers hold their preset values again.
constexpr uint8_t OFSX = 0x1E, OFSY = 0x1F, OFSZ = 0x20;
constexpr uint8_t BW_RATE = 0x2C, POWER_CTL = 0x2D, DATA_FORMAT = 0x31, FIFO_CTL = 0x38;

// Settings found on the device, none of them the measurement's own: 25 Hz in low power,
// standby, 10 bits at 4 g left-justified, FIFO mode with a watermark of 5.
void PresetOtherSettings(RestingDevice& device) {
    // 0x18 is the low-power bit 0x10 with rate code 8; 0x05 below is left-justify 0x04 with range
    // code 1; 0x45 is FIFO mode 0x40 with watermark 5.
    device.Preset(BW_RATE, 0x18);
    device.Preset(POWER_CTL, 0x00);
    device.Preset(DATA_FORMAT, 0x05);
    device.Preset(FIFO_CTL, 0x45);
}

// Holds the same four values as PresetOtherSettings; change both together. They must stay
// different from what the measurement sets, or a register that was never put back would go
// unnoticed.
void ExpectOtherSettingsBack(const RestingDevice& device) {
    EXPECT_EQ(device.Register(BW_RATE), 0x18);
    EXPECT_EQ(device.Register(POWER_CTL), 0x00);
    EXPECT_EQ(device.Register(DATA_FORMAT), 0x05);
    EXPECT_EQ(device.Register(FIFO_CTL), 0x45);
}

struct Outcome {
    // Empty when the calibration failed or was stopped, even if offsets had already been written
    // by then.
    std::optional<CalibrationReport> report;
    ExitCode exitCode = EXIT_SUCCESS_CODE;
    std::string err;
};

// The five-argument call inside is the code under test, not this helper. Text for standard output
// is collected but not kept; only the error text reaches the tests.
Outcome Calibrate(RestingDevice& device, InstantClock& clock, CalibrateOptions options = {}) {
    std::ostringstream out, err;
    Outcome run;
    run.report = Calibrate(device, clock, Console{out, err}, options, run.exitCode);
    run.err = err.str();
    return run;
}

TEST(Calibrate, WorkedExampleWritesTheOffsetsComputedByHand) {
    // +10, -13 and 265 counts with z up: -10/4 = -2.5 -> -3, 13/4 = 3.25 -> 3, -9/4 = -2.25 -> -2.
    InstantClock clock;
    RestingDevice device(clock, {10, -13, 265});
    PresetOtherSettings(device);
    const Outcome run = Calibrate(device, clock);
    ASSERT_TRUE(run.report) << run.err;
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS_CODE);
    // The register holds a signed byte in two's complement: -3 is 0xFD, and -2 is 0xFE below.
    EXPECT_THAT(device.WritesTo(OFSX), ElementsAre(0xFD));
    EXPECT_THAT(device.WritesTo(OFSY), ElementsAre(0x03));
    EXPECT_THAT(device.WritesTo(OFSZ), ElementsAre(0xFE));
    EXPECT_THAT(run.report->offsetSteps, ElementsAre(-3, 3, -2));
    // One count is 1000/256 = 3.90625 mg, so 10 counts are 39.0625 mg and 265 are 1035.15625 mg.
    EXPECT_THAT(run.report->averageMg, ElementsAre(39.0625, -50.78125, 1035.15625));
    // What is left: 10 - 12, -13 + 12, 265 - 8 - 256 counts. Exact only because the samples made
    // before the offsets took hold (one output period) are discarded: one stale sample in 100 moves it.
    ASSERT_TRUE(run.report->residualMg);
    EXPECT_THAT(*run.report->residualMg, ElementsAre(-7.8125, -3.90625, 3.90625));
    EXPECT_TRUE(run.report->written);
    ExpectOtherSettingsBack(device);
    EXPECT_EQ(run.err, "");
}

TEST(Calibrate, MeasuresAt100HzInFullResolutionWhileStreaming) {
    InstantClock clock;
    RestingDevice device(clock, {0, 0, 256});
    PresetOtherSettings(device);
    ASSERT_TRUE(Calibrate(device, clock).report);
    // FIFO emptied first; 100 Hz with low power off; measuring; full resolution, right-justified, 16 g.
    const std::vector<std::string>& writes = device.Writes();
    ASSERT_GE(writes.size(), 5u);
    // The order is part of the check. 0x05 selects bypass, which empties the FIFO, and keeps the
    // watermark of 5 found in 0x45. It is written again once measuring is on, so that samples made
    // during the change of settings are dropped before streaming starts.
    EXPECT_THAT(std::vector<std::string>(writes.begin(), writes.begin() + 5),
                ElementsAre("38=05", "2C=0A", "31=0B", "2D=08", "38=05"));
    EXPECT_THAT(device.WritesTo(FIFO_CTL), ::testing::Contains(0x85));  // stream, the watermark as found
}

// The device's reading already includes the offset found, so that part has to come out before the
// new offset is computed. With 0x05 found, 5 steps of 4 counts make 10 read as 30; 30 - 20 = 10
// again gives -2.5, rounded to -3, or 0xFD.
struct FoundOffsetCase {
    uint8_t found;    // OFSX as found
    Counts gravity;   // what the device reads with no offset
    uint8_t written;  // OFSX written
};

class FoundOffsets : public ::testing::TestWithParam<FoundOffsetCase> {};

TEST_P(FoundOffsets, AreTakenOutOfTheAverage) {
    InstantClock clock;
    RestingDevice device(clock, GetParam().gravity);
    device.Preset(OFSX, GetParam().found);
    const Outcome run = Calibrate(device, clock);
    ASSERT_TRUE(run.report) << run.err;
    EXPECT_THAT(device.WritesTo(OFSX), ElementsAre(GetParam().written));
}

// Halves round away from zero: -2.5 to -3 and +1.5 to +2. An offset that is already right, 0xFD,
// is still written. 600 counts would need -150 steps and are clipped to -128 (0x80); -600 are
// clipped to 127 (0x7F).
INSTANTIATE_TEST_SUITE_P(
    Cases, FoundOffsets,
    ::testing::Values(FoundOffsetCase{0x00, {10, 0, 256}, 0xFD}, FoundOffsetCase{0x05, {10, 0, 256}, 0xFD},
                      FoundOffsetCase{0xF0, {10, 0, 256}, 0xFD}, FoundOffsetCase{0xFD, {10, 0, 256}, 0xFD},
                      FoundOffsetCase{0x7F, {-6, 0, 256}, 0x02},  // +1.5 -> +2
                      FoundOffsetCase{0x80, {-5, 0, 256}, 0x01},  // +1.25 -> +1
                      // Beyond the register: clipped.
                      FoundOffsetCase{0x00, {600, 0, 256}, 0x80}, FoundOffsetCase{0x00, {-600, 0, 256}, 0x7F}));

struct UpCase {
    const char* up;
    // The name the report gives back: lower case and without a plus, so +Y becomes y.
    const char* name;
    Counts gravity;
    std::vector<int> steps;
};

class UpAxes : public ::testing::TestWithParam<UpCase> {};

TEST_P(UpAxes, PutOneGOnTheUpAxis) {
    InstantClock clock;
    RestingDevice device(clock, GetParam().gravity);
    CalibrateOptions options;
    options.up = ParseUpArgument(GetParam().up);
    const Outcome run = Calibrate(device, clock, options);
    ASSERT_TRUE(run.report) << run.err;
    EXPECT_EQ(std::vector<int>(run.report->offsetSteps.begin(), run.report->offsetSteps.end()), GetParam().steps);
    EXPECT_EQ(run.report->up.Name(), GetParam().name);
}

// The up axis is compared with 256 counts, or -256 for a minus sign, and the others with 0. For x,
// 263 - 256 = 7 gives -1.75, rounded to -2; for -z, -250 + 256 = 6 gives -1.5, rounded to -2.
INSTANTIATE_TEST_SUITE_P(Axes, UpAxes,
                         ::testing::Values(UpCase{"z", "z", {0, 0, 256}, {0, 0, 0}},
                                           UpCase{"-z", "-z", {0, 0, -250}, {0, 0, -2}},
                                           UpCase{"x", "x", {263, 4, -4}, {-2, -1, 1}},
                                           UpCase{"-y", "-y", {0, -260, 0}, {0, 1, 0}},
                                           UpCase{"+Y", "y", {0, 256, 0}, {0, 0, 0}}));

TEST(CalibrateUp, RefusesWhatIsNoAxis) {
    for (const char* text : {"", "w", "xy", "--z", "z+", "1"})
        EXPECT_THROW(ParseUpArgument(text), UsageError) << "'" << text << "'";
}

TEST(CalibrateSamples, TakesOneTo10000) {
    EXPECT_EQ(ParseSamplesArgument("1"), 1u);
    EXPECT_EQ(ParseSamplesArgument("10000"), 10000u);
    // 10001 is just above the limit with as many digits as 10000; 100000 has one digit more.
    for (const char* text : {"", "0", "10001", "99999", "-1", "1.5", "100000"})
        EXPECT_THROW(ParseSamplesArgument(text), UsageError) << "'" << text << "'";
}

// The noise entries cancel out, so the averages stay ideal and only the spread can cause a
// refusal. Each axis is judged alone: 5 counts on both y and z pass, although together they would
// come to about 27.6 mg.
struct MovementCase {
    std::vector<Counts> noise;
    bool refused;
};

class Movement : public ::testing::TestWithParam<MovementCase> {};

TEST_P(Movement, AboveTwentyMgStandardDeviationIsRefusedWithNothingWritten) {
    InstantClock clock;
    RestingDevice device(clock, {0, 0, 256});
    PresetOtherSettings(device);
    device.SetNoise(GetParam().noise);
    const Outcome run = Calibrate(device, clock);
    // Stands before the branch because the settings must be back whether the movement is refused
    // or accepted.
    ExpectOtherSettingsBack(device);
    if (GetParam().refused) {
        EXPECT_FALSE(run.report);
        EXPECT_EQ(run.exitCode, EXIT_DEVICE_FAILURE);
        EXPECT_THAT(run.err, HasSubstr("moved"));
        EXPECT_THAT(device.WritesTo(OFSX), IsEmpty());
        EXPECT_THAT(device.WritesTo(OFSY), IsEmpty());
        EXPECT_THAT(device.WritesTo(OFSZ), IsEmpty());
    } else {
        ASSERT_TRUE(run.report) << run.err;
        EXPECT_THAT(run.report->offsetSteps, ElementsAre(0, 0, 0));
    }
}

// Standard deviations of 5 counts (19.5 mg) and 6 counts (23.4 mg), on each axis.
INSTANTIATE_TEST_SUITE_P(Noise, Movement,
                         ::testing::Values(MovementCase{{{5, 0, 0}, {-5, 0, 0}}, false},
                                           MovementCase{{{0, 5, -5}, {0, -5, 5}}, false},
                                           MovementCase{{{6, 0, 0}, {-6, 0, 0}}, true},
                                           MovementCase{{{0, 6, 0}, {0, -6, 0}}, true},
                                           MovementCase{{{0, 0, 40}, {0, 0, -40}}, true}));

TEST(Calibrate, DryRunWritesNoOffsetAndPutsTheSettingsBack) {
    InstantClock clock;
    RestingDevice device(clock, {10, -13, 265});
    PresetOtherSettings(device);
    // 0x10 is 16 steps or 64 counts, so y reads 51; taking 64 out leaves -13 and the same step of
    // 3 as in the worked example. A value other than zero also shows that the register was left
    // alone.
    device.Preset(OFSY, 0x10);
    CalibrateOptions options;
    options.dryRun = true;
    const Outcome run = Calibrate(device, clock, options);
    ASSERT_TRUE(run.report) << run.err;
    EXPECT_FALSE(run.report->written);
    // The residual is measured with the new offsets in place, so a dry run has none.
    EXPECT_FALSE(run.report->residualMg);
    EXPECT_THAT(run.report->offsetSteps, ElementsAre(-3, 3, -2));
    EXPECT_THAT(device.WritesTo(OFSX), IsEmpty());
    EXPECT_THAT(device.WritesTo(OFSY), IsEmpty());
    EXPECT_THAT(device.WritesTo(OFSZ), IsEmpty());
    EXPECT_EQ(device.Register(OFSY), 0x10);
    ExpectOtherSettingsBack(device);
}

struct FailureCase {
    // Counted from 0 over the whole run, across both averages.
    int failedDrain;
    bool offsetsWritten;  // the failure came in the residual's average
};

class FailurePartWay : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailurePartWay, IsExit1WithTheSettingsPutBack) {
    InstantClock clock;
    RestingDevice device(clock, {10, -13, 265});
    PresetOtherSettings(device);
    device.FailDrain(GetParam().failedDrain);
    const Outcome run = Calibrate(device, clock);
    EXPECT_FALSE(run.report);
    EXPECT_EQ(run.exitCode, EXIT_DEVICE_FAILURE);
    EXPECT_THAT(run.err, HasSubstr("reading the FIFO"));
    // Exactly one write means that a failure while measuring the residual leaves the new offset in
    // place: the settings are put back, the old offset is not.
    EXPECT_EQ(device.WritesTo(OFSX).size(), GetParam().offsetsWritten ? 1u : 0u);
    ExpectOtherSettingsBack(device);
}

// Drains 100 ms apart find 10 samples each after an empty first: the first average's 104
// samples take drains 0 to 11, the second's from 12 on.
INSTANTIATE_TEST_SUITE_P(Drains, FailurePartWay,
                         ::testing::Values(FailureCase{0, false}, FailureCase{5, false}, FailureCase{14, true}));

TEST(Calibrate, AStopRequestEndsItWithNothingWritten) {
    InstantClock clock;
    RestingDevice device(clock, {10, -13, 265});
    PresetOtherSettings(device);
    // 450 ms falls within the first average, whose 104 samples at 100 Hz take more than a second,
    // so no offset has been computed yet.
    clock.StopAt(450);
    const Outcome run = Calibrate(device, clock);
    EXPECT_FALSE(run.report);
    EXPECT_EQ(run.exitCode, EXIT_DEVICE_FAILURE);
    EXPECT_THAT(run.err, HasSubstr("stopped"));
    EXPECT_THAT(device.WritesTo(OFSX), IsEmpty());
    ExpectOtherSettingsBack(device);
}

TEST(Calibrate, AFailedSettingWriteStillPutsBackWhatWasWritten) {
    InstantClock clock;
    RestingDevice device(clock, {0, 0, 256});
    PresetOtherSettings(device);
    // Rate and format are written before POWER_CTL, so two registers have already changed when
    // this write fails and must be restored.
    device.RefuseWrites(POWER_CTL);
    const Outcome run = Calibrate(device, clock);
    EXPECT_FALSE(run.report);
    EXPECT_EQ(run.exitCode, EXIT_DEVICE_FAILURE);
    EXPECT_THAT(run.err, HasSubstr("register 45 (POWER_CTL)"));
    ExpectOtherSettingsBack(device);
    EXPECT_THAT(device.WritesTo(OFSX), IsEmpty());
}

TEST(Calibrate, ADeviceThatMakesNoSampleIsAFailureAfterASecond) {
    InstantClock clock;
    RestingDevice device(clock, {0, 0, 256});
    PresetOtherSettings(device);
    device.MakeNoSamples();
    const Outcome run = Calibrate(device, clock);
    EXPECT_FALSE(run.report);
    EXPECT_EQ(run.exitCode, EXIT_DEVICE_FAILURE);
    EXPECT_THAT(run.err, HasSubstr("no sample for 1 s"));
    // Simulated time: the one-second limit plus some room for the steps around it. It catches a
    // wait that goes on for the full measurement or longer.
    EXPECT_LT(clock.NowMs(), 1500);
    ExpectOtherSettingsBack(device);
}

}  // namespace
