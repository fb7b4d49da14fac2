// What the port log records, line by line.
#include "port_log.h"
#include "sim_test_support.h"

#include <gmock/gmock.h>

namespace halvik::sim::testing {
namespace {

using ::testing::ElementsAre;

TEST(PortLogFormat, DirectionPortAndValueInUpperCaseHex) {
    EXPECT_EQ(format_port_access('W', 0xE004, 0x3B), "W E004 3B");
    EXPECT_EQ(format_port_access('R', 0x0080, 0x0A), "R 0080 0A");
    EXPECT_EQ(format_port_access('R', 0xFFFF, 0xFF), "R FFFF FF");
}

TEST(PortLogFormat, ANumberOnASharedBusFollowsTheValue) {
    EXPECT_EQ(format_port_access('W', 0xE004, 0x3B, 1), "W E004 3B #1");
    EXPECT_EQ(format_port_access('R', 0xE000, 0x02, 18446744073709551615ULL), "R E000 02 #18446744073709551615");
}

using PortLogging = SimulatorTest;

TEST_F(PortLogging, RecordsEveryAccessInOrderWithTheValueSeen) {
    configure("log=C:\\ports.txt");
    EXPECT_THAT(log.opened_paths, ElementsAre("C:\\ports.txt"));
    sim.is_driver_open();
    start_byte_read(REG_DEVID);
    status();
    clock.advance_us(WELL_PAST_US);
    status();
    read(SMB_OFFSET_DATA0);
    sim.write_port(0x0378, 0x41);
    sim.read_port(0x0378);
    EXPECT_THAT(log.lines, ElementsAre("OPEN 1", "W E004 3B", "W E003 00", "W E002 48", "R E000 01", "R E000 02",
                                       "R E005 E5", "W 0378 41", "R 0378 FF"));
}

TEST_F(PortLogging, DriverOpenQueryShowsItsAnswer) {
    configure("log=a;driver_closed");
    sim.is_driver_open();
    EXPECT_THAT(log.lines, ElementsAre("OPEN 0"));
}

TEST_F(PortLogging, LifeEventsAndTheLogEndingAfterUnload) {
    configure("log=a");
    sim.note_load();
    sim.note_unload();
    sim.is_driver_open();
    EXPECT_THAT(log.lines, ElementsAre("LOAD", "UNLOAD"));
}

TEST_F(PortLogging, ResetClosesTheLog) {
    configure("log=a");
    sim.reset();
    status();
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace halvik::sim::testing
