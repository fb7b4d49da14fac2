// The settings text: what each item does, what is refused, and that a refused
// text changes nothing.
#include "sim_settings.h"
#include "sim_test_support.h"

#include <functional>

namespace halvik::sim::testing {
namespace {

struct GoodCase {
    const char* text;
    std::function<bool(const SimSettings&)> holds;
};

class GoodSettings : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodSettings, ParseAndApply) {
    const auto change = parse_settings(GetParam().text);
    ASSERT_TRUE(change.has_value()) << GetParam().text;
    SimSettings settings;
    apply_settings(*change, settings);
    EXPECT_TRUE(GetParam().holds(settings)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GoodSettings,
    ::testing::Values(
        GoodCase{"driver_closed", [](const SimSettings& s) { return s.driver_closed; }},
        GoodCase{"stuck_busy", [](const SimSettings& s) { return s.stuck_busy; }},
        GoodCase{"never_finish", [](const SimSettings& s) { return s.never_finish; }},
        GoodCase{"no_done", [](const SimSettings& s) { return s.no_done; }},
        GoodCase{"no_device", [](const SimSettings& s) { return s.no_device; }},
        GoodCase{"bus_error", [](const SimSettings& s) { return s.bus_error && !s.no_device; }},
        GoodCase{"sequence", [](const SimSettings& s) { return s.sequence && !s.fixed_axes; }},
        GoodCase{"no_noise;moving", [](const SimSettings& s) { return s.no_noise && s.moving && !s.rest_mg; }},
        GoodCase{"rest=40,-52,1036", [](const SimSettings& s) { return s.rest_mg == AxisSamples{40, -52, 1036}; }},
        GoodCase{"", [](const SimSettings& s) { return s.self_test_counts == AxisSamples{300, -300, 500}; }},
        GoodCase{"self_test=600, -20,0x32",
                 [](const SimSettings& s) { return s.self_test_counts == AxisSamples{600, -20, 50}; }},
        GoodCase{"nack_register=0x2D;nack_register=7",
                 [](const SimSettings& s) { return s.nacked_commands.count() == 2 && s.nacked_commands[0x2D] && s.nacked_commands[7]; }},
        GoodCase{"nack_register=255", [](const SimSettings& s) { return s.nacked_commands[255]; }},
        GoodCase{"register=0x2d:0XfF;register=1:2",
                 [](const SimSettings& s) { return s.pinned_registers[0x2D] == 0xFF && s.pinned_registers[1] == 2; }},
        GoodCase{"axes=-32768,32767,0x100",
                 [](const SimSettings& s) { return s.fixed_axes == AxisSamples{-32768, 32767, 256}; }},
        GoodCase{"axes = 1 , -2 , 3 ", [](const SimSettings& s) { return s.fixed_axes == AxisSamples{1, -2, 3}; }},
        GoodCase{"bus_us=0", [](const SimSettings& s) { return s.bus_us == 0u; }},
        GoodCase{"bus_us=4294967295", [](const SimSettings& s) { return s.bus_us == 4294967295u; }},
        GoodCase{"bus_khz=0x190", [](const SimSettings& s) { return s.bus_khz == 400u && !s.bus_us; }},
        GoodCase{"  no_done ; ;\tno_device ;", [](const SimSettings& s) { return s.no_done && s.no_device; }},
        GoodCase{"", [](const SimSettings& s) { return !s.no_done && s.bus_khz == DEFAULT_BUS_KHZ && !s.bus_us; }},
        GoodCase{";;", [](const SimSettings& s) { return !s.driver_closed && !s.chaos && !s.bus_held; }},
        GoodCase{"chaos=42",
                 [](const SimSettings& s) { return s.chaos && s.chaos->seed() == 42 && s.chaos->period_ms() == 3000; }},
        GoodCase{"chaos=0x10,250",
                 [](const SimSettings& s) { return s.chaos && s.chaos->seed() == 16 && s.chaos->period_ms() == 250; }},
        GoodCase{"bus_held=1:1500", [](const SimSettings& s) {
                     return s.bus_held && s.bus_held->after_transactions == 1 && s.bus_held->ms == 1500;
                 }}));

TEST(Settings, StaleStatusAndLogAreCarriedNotApplied) {
    const auto change = parse_settings("stale_status=0x04;stale_status=0x13;log=C:\\temp dir\\ports.txt ");
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->stale_status, 0x16);  // bit 0 is not a flag
    EXPECT_EQ(change->log_path, "C:\\temp dir\\ports.txt");
}

TEST(Settings, BusNameIsCarriedNotApplied) {
    const std::string longest(64, 'b');
    for (const std::string &name : {std::string("a"), std::string("Test-bus_1.x"), longest}) {
        const auto change = parse_settings("bus=" + name);
        ASSERT_TRUE(change.has_value()) << name;
        EXPECT_EQ(change->bus_name, name);
    }
}

class MalformedSettings : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedSettings, AreRefused) {
    EXPECT_FALSE(parse_settings(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Settings, MalformedSettings,
                         ::testing::Values("bogus", "No_Done", "no_done=1", "no_done=", "nack_register",
                                           "nack_register=", "nack_register=256", "nack_register=0x100",
                                           "nack_register=-1", "nack_register=0x", "nack_register=0xG1",
                                           "nack_register=12a", "nack_register=1 2", "register=1",
                                           "register=1:", "register=:5", "register=1:256", "register=256:1",
                                           "axes=1,2", "axes=1,2,3,4", "axes=1,,3", "axes=32768,0,0",
                                           "axes=-32769,0,0", "axes=--1,0,0",
                                           "axes=- 1,0,0", "axes=1,-\t2,3", "bus_khz=0", "bus_khz=",
                                           "bus_us=-1", "bus_us=4294967296", "stale_status=0x100", "log=",
                                           "no_done;bogus", "=5", "bus", "bus=", "bus=a b", "bus=a\\b",
                                           "bus=Global\\x", "bus=a/b",
                                           "bus=bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                                           "chaos", "chaos=", "chaos=x", "chaos=1,",
                                           "chaos=1,0", "chaos=,100", "chaos=1,100,2", "chaos=-1",
                                           "chaos=1,3600001", "bus_held=1", "bus_held=0:100", "bus_held=1:0",
                                           "bus_held=:100", "bus_held=1:", "sequence=1", "no_noise=",
                                           "moving=0", "rest", "rest=", "rest=0,0", "rest=0,0,1000,0",
                                           "rest=0,0,40000", "self_test=", "self_test=1,2", "self_test=a,b,c",
                                           // Past 64 bits, each wrapping to 1 if the bound were checked late.
                                           "bus_us=18446744073709551617", "nack_register=18446744073709551617",
                                           "chaos=18446744073709551617", "chaos=0x10000000000000001,5",
                                           "bus_held=18446744073709551617:5", "bus_held=1:18446744073709551617",
                                           "hang_in_access=0", "hang_in_access=", "hang_in_access",
                                           "hang_in_access=4294967296"));

class Configure : public SimulatorTest {};

TEST_F(Configure, MalformedTextAppliesNothing) {
    EXPECT_FALSE(sim.configure("no_device;stale_status=0x10;log=x.txt;bus_khz=0"));
    EXPECT_TRUE(log.opened_paths.empty());
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(read_register(REG_DEVID), DEVID_VALUE);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Configure, LogThatCannotBeOpenedRefusesTheWholeText) {
    log.refuse_open = true;
    EXPECT_FALSE(sim.configure("no_device;log=Z:\\nowhere\\x.txt"));
    EXPECT_EQ(read_register(REG_DEVID), DEVID_VALUE);
}

TEST_F(Configure, HangInAccessStopsTheAccessItNamesAndNoOther) {
    int hangs = 0;
    sim.set_hang_action([&] { ++hangs; });
    configure("hang_in_access=3");
    write(SMB_OFFSET_DATA0, 0x11);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), 0x11);
    EXPECT_EQ(hangs, 0);
    write(SMB_OFFSET_DATA0, 0x22);
    EXPECT_EQ(hangs, 1);
    for (int i = 0; i < 10; ++i) {
        (void)status();
    }
    EXPECT_EQ(hangs, 1) << "once, not every third access";
    configure("hang_in_access=1");
    (void)status();
    EXPECT_EQ(hangs, 2);
}

TEST_F(Configure, ItemsAddUpOverCalls) {
    configure("nack_register=1");
    configure("nack_register=2");
    configure("");
    for (uint8_t reg : {1, 2}) {
        start_byte_read(reg);
        clock.advance_us(WELL_PAST_US);
        EXPECT_EQ(status(), SMB_STATUS_DEVICE_ERROR) << "register " << int(reg);
        write(SMB_OFFSET_STATUS, SMB_STATUS_DEVICE_ERROR);
    }
}

}  // namespace
}  // namespace halvik::sim::testing
