// calibrate and selftest end to end on a stand-in device lying still (or shaken): the
// offsets as computed by hand from what the device feels, residuals within a step,
// nothing written for a moving device or a dry run, the self-test's verdict at each
// edge of its limits and at 3.3 V, and the registers put back on every path, FIFO_CTL
// first.
#include "gsensor_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace halvik::cli {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

constexpr double kMgPerOffsetStep = 15.625;

// The last value written to each register, from the port log.
std::map<std::string, std::string> LastWrites(const RunResult& run) {
    std::map<std::string, std::string> last;
    for (const std::string& text : run.Traffic()) {
        if (text.rfind("write ", 0) == 0)
            last[text.substr(6, 2)] = text.substr(9, 2);
    }
    return last;
}

size_t WritesTo(const RunResult& run, const std::string& reg) {
    size_t writes = 0;
    for (const std::string& text : run.Traffic())
        writes += text.rfind("write " + reg + "=", 0) == 0 ? 1 : 0;
    return writes;
}

// BW_RATE, POWER_CTL, DATA_FORMAT and FIFO_CTL end as the stand-in powers up.
void ExpectSettingsPutBack(const RunResult& run) {
    const std::map<std::string, std::string> last = LastWrites(run);
    EXPECT_EQ(last.at("2C"), "0A");
    EXPECT_EQ(last.at("2D"), "00");
    EXPECT_EQ(last.at("31"), "00");
    EXPECT_EQ(last.at("38"), "00");
}

// By hand: the device feels `mg`, the sample holds the nearest count at 256 per g, and the
// offset takes what is beyond the ideal away in steps of 4 counts, halves away from zero.
int OffsetByHand(double mg, double idealMg) {
    const double counts = std::round(mg * 256 / 1000);
    const double ideal = std::round(idealMg * 256 / 1000);
    return static_cast<int>(std::round(-(counts - ideal) / 4));
}

std::string Hex(int steps) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(steps & 0xFF));
    return text;
}

// The writes to BW_RATE, POWER_CTL, DATA_FORMAT and FIFO_CTL after the last FIFO_STATUS
// read, in the port log's order, from the first to FIFO_CTL on (selftest turns its
// self-test bit off before): the restore.
std::vector<std::string> RestoreWrites(const RunResult& run) {
    const std::vector<std::string> traffic = run.Traffic();
    std::vector<std::string> writes;
    for (const std::string& text : traffic) {
        const size_t write = text.find("write ");
        if (text.size() >= 7 && text.compare(text.size() - 7, 7, "read 39") == 0)
            writes.clear();
        else if (write != std::string::npos &&
                 std::string("2C 2D 31 38").find(text.substr(write + 6, 2)) != std::string::npos)
            writes.push_back(text.substr(write + 6));
    }
    const auto fifoCtl = std::find_if(writes.begin(), writes.end(),
                                      [](const std::string& write) { return write.rfind("38=", 0) == 0; });
    return std::vector<std::string>(fifoCtl, writes.end());
}

TEST(Restore, CalibrateAndSelftestPutFifoCtlBackFirstThenTheRestAsRemembered) {
    // FIFO_CTL first, so the FIFO is still while the rate and the power mode go back.
    for (const char* command : {"calibrate", "selftest"}) {
        const RunResult run = RunGsensor({command}, "rest=0,0,1000;no_noise");
        ASSERT_EQ(run.exitCode, 0u) << command << ": " << run.err;
        EXPECT_THAT(RestoreWrites(run), ::testing::ElementsAre("38=00", "2C=0A", "31=00", "2D=00")) << command;
    }
}

TEST(Calibrate, AtRestWithKnownErrorsWritesTheOffsetsByHandAndLeavesLessThanAStep) {
    // +40, -52 and +36 mg beyond 0, 0 and 1 g with z up.
    const RunResult run = RunGsensor({"calibrate", "--format", "json"}, "rest=40,-52,1036;no_noise");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(OffsetByHand(40, 0), -3);
    EXPECT_EQ(OffsetByHand(-52, 0), 3);
    EXPECT_EQ(OffsetByHand(1036, 1000), -2);
    EXPECT_EQ(report["offsets"], json::parse(R"({"x": "0xFD", "y": "0x03", "z": "0xFE"})"));
    EXPECT_EQ(report["offsets_mg"], json::parse(R"({"x": -46.875, "y": 46.875, "z": -31.25})"));
    EXPECT_EQ(report["up"], "z");
    EXPECT_EQ(report["samples"], 100);
    EXPECT_EQ(report["written"], true);
    for (const char* axis : {"x", "y", "z"})
        EXPECT_LE(std::fabs(report["residual_mg"][axis].get<double>()), kMgPerOffsetStep) << axis;
    EXPECT_NEAR(report["average_mg"]["x"].get<double>(), 40, 2);
    EXPECT_NEAR(report["average_mg"]["z"].get<double>(), 1036, 2);
    // Each offset written once, with the value computed by hand.
    const std::map<std::string, std::string> last = LastWrites(run);
    EXPECT_EQ("0x" + last.at("1E"), Hex(OffsetByHand(40, 0)));
    EXPECT_EQ("0x" + last.at("1F"), Hex(OffsetByHand(-52, 0)));
    EXPECT_EQ("0x" + last.at("20"), Hex(OffsetByHand(1036, 1000)));
    for (const char* reg : {"1E", "1F", "20"})
        EXPECT_EQ(WritesTo(run, reg), 1u) << reg;
    ExpectSettingsPutBack(run);
    EXPECT_THAT(run.err, HasSubstr("volatile"));
}

TEST(Calibrate, TextSaysTheOffsetsAreVolatile) {
    const RunResult run = RunGsensor({"calibrate", "--up", "-z", "--samples", "20"}, "rest=0,0,-1000;no_noise");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0], "calibrated with -z up, 20 samples at 100 Hz each");
    EXPECT_THAT(lines[3], HasSubstr("0x00"));
    EXPECT_THAT(lines[5], HasSubstr("volatile"));
}

TEST(Calibrate, AMovingDeviceIsRefusedWithNothingWritten) {
    const RunResult run = RunGsensor({"calibrate"}, "rest=0,0,1000;moving");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("moved"));
    for (const char* reg : {"1E", "1F", "20"})
        EXPECT_EQ(WritesTo(run, reg), 0u) << reg;
    ExpectSettingsPutBack(run);
}

TEST(Calibrate, DryRunWritesNoOffset) {
    const RunResult run = RunGsensor({"calibrate", "--dry-run", "--format", "json"}, "rest=40,-52,1036;no_noise");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["offsets"], json::parse(R"({"x": "0xFD", "y": "0x03", "z": "0xFE"})"));
    EXPECT_EQ(report["written"], false);
    EXPECT_TRUE(report["residual_mg"].is_null());
    for (const char* reg : {"1E", "1F", "20"})
        EXPECT_EQ(WritesTo(run, reg), 0u) << reg;
    ExpectSettingsPutBack(run);
}

struct SelfTestCase {
    std::string settings;
    std::vector<std::string> args;
    unsigned exitCode;
    std::vector<bool> pass;  // x, y, z
};

class SelfTestVerdict : public ::testing::TestWithParam<SelfTestCase> {};

TEST_P(SelfTestVerdict, PerAxisWithTheSettingsPutBack) {
    std::vector<std::string> args = {"selftest", "--format", "json"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult run = RunGsensor(args, "rest=0,0,1000;no_noise;" + GetParam().settings);
    ASSERT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["pass"], GetParam().exitCode == 0);
    ASSERT_EQ(report["axes"].size(), 3u);
    for (size_t axis = 0; axis < 3; ++axis)
        EXPECT_EQ(report["axes"][axis]["pass"], GetParam().pass[axis]) << "axis " << axis;
    ExpectSettingsPutBack(run);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SelfTestVerdict,
    ::testing::Values(SelfTestCase{"", {}, 0, {true, true, true}},  // the stand-in's own deflection
                      SelfTestCase{"self_test=50,-50,75", {}, 0, {true, true, true}},
                      SelfTestCase{"self_test=540,-540,875", {}, 0, {true, true, true}},
                      SelfTestCase{"self_test=49,-300,500", {}, 6, {false, true, true}},
                      SelfTestCase{"self_test=541,-300,500", {}, 6, {false, true, true}},
                      SelfTestCase{"self_test=300,-49,500", {}, 6, {true, false, true}},
                      SelfTestCase{"self_test=300,-541,500", {}, 6, {true, false, true}},
                      SelfTestCase{"self_test=300,-300,74", {}, 6, {true, true, false}},
                      SelfTestCase{"self_test=300,-300,876", {}, 6, {true, true, false}},
                      // At 3.3 V: x 89..956, y -956..-89, z 110..1286.
                      SelfTestCase{"self_test=88,-300,500", {"--supply", "3.3"}, 6, {false, true, true}},
                      SelfTestCase{"self_test=900,-900,1200", {"--supply", "3.3"}, 0, {true, true, true}}));

TEST(SelfTest, ReportsTheChangeAndTheScaledLimits) {
    const RunResult run = RunGsensor({"selftest", "--supply", "3.3", "--format", "json"}, "rest=0,0,1000;no_noise");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["supply_v"], 3.3);
    EXPECT_EQ(report["axes"][0]["min"], 89);
    EXPECT_EQ(report["axes"][0]["max"], 956);
    EXPECT_EQ(report["axes"][1]["min"], -956);
    EXPECT_EQ(report["axes"][2]["max"], 1286);
    EXPECT_EQ(report["axes"][0]["change"], 300);
    EXPECT_EQ(report["axes"][1]["change"], -300);
    EXPECT_EQ(report["axes"][2]["change"], 500);
}

TEST(SelfTest, AFailureIsExit6WithTheAxisNamed) {
    const RunResult run = RunGsensor({"selftest"}, "rest=0,0,1000;no_noise;self_test=300,-300,900");
    EXPECT_EQ(run.exitCode, 6u);
    EXPECT_THAT(run.err, HasSubstr("self-test failed: z changed +900.0 counts, outside 75 to 875"));
    EXPECT_THAT(run.OutLines(),
                ::testing::ElementsAre("self-test at 2.5 V supply, 100 samples each way, in counts of 3.9 mg",
                                       "axis       off        on    change    min    max  result",
                                       "x         +0.0    +300.0    +300.0     50    540  PASS",
                                       "y         +0.0    -300.0    -300.0   -540    -50  PASS",
                                       "z       +256.0   +1156.0    +900.0     75    875  FAIL", "self-test FAILED"));
    ExpectSettingsPutBack(run);
}

TEST(SelfTest, AMovingDeviceIsRefused) {
    const RunResult run = RunGsensor({"selftest"}, "rest=0,0,1000;moving");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_THAT(run.err, HasSubstr("moved"));
    ExpectSettingsPutBack(run);
}

TEST(SelfTest, ABusFailurePartWayPutsTheSettingsBack) {
    // The sample registers refuse the block read: the first drain that finds an entry fails.
    const RunResult run = RunGsensor({"selftest"}, "rest=0,0,1000;nack_register=0x32");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_THAT(run.err, HasSubstr("reading the FIFO"));
    ExpectSettingsPutBack(run);
}

}  // namespace
}  // namespace halvik::cli
