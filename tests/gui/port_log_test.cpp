// The port log parser that the GUI tests read the bus traffic with.
#include "port_log.h"

#include <gtest/gtest.h>

using halvik::gui::Describe;
using halvik::gui::ParsePortLog;
using halvik::gui::RegisterTraffic;

namespace {

// Start-up of a healthy sensor: status reset and initialisation write, one byte
// read and one word read, each acknowledged; then the unload.
const std::vector<std::string> kHealthyLog = {
    "LOAD",      "OPEN 1",
    "W E000 FF", "R E000 00", "W E004 3A", "W E003 2D", "W E005 08", "W E002 48", "R E000 02", "R E000 02",
    "W E000 02",
    "R E000 00", "W E004 3B", "W E003 00", "W E002 48", "R E000 02", "R E005 E5", "R E000 02", "W E000 02",
    "R E000 00", "W E004 3B", "W E003 32", "W E002 4C", "R E000 02", "R E005 00", "R E006 80", "R E000 02",
    "W E000 02",
    "UNLOAD",
};

}  // namespace

TEST(PortLogParser, DescribesMarkersAndTransactionsInOrder) {
    const auto log = ParsePortLog(kHealthyLog);
    EXPECT_EQ(Describe(log.events), (std::vector<std::string>{"LOAD", "OPEN 1", "reset, write 2D=08", "read 00",
                                                              "read word 32", "UNLOAD"}));
    EXPECT_EQ(log.portAccesses, kHealthyLog.size() - 3);
}

TEST(PortLogParser, KeepsWhatEachTransactionMovedThroughTheDataPorts) {
    const auto log = ParsePortLog(kHealthyLog);
    const auto &init = log.events[2].transaction;
    EXPECT_EQ(init.dataWritten, 0x08);
    EXPECT_EQ(init.statusWritesAfter, std::vector<std::uint8_t>{0x02});
    const auto &byteRead = log.events[3].transaction;
    EXPECT_FALSE(byteRead.statusResetBefore);
    EXPECT_EQ(byteRead.data0Read, 0xE5);
    EXPECT_FALSE(byteRead.data1Read.has_value());
    const auto &wordRead = log.events[4].transaction;
    EXPECT_EQ(wordRead.data0Read, 0x00);
    EXPECT_EQ(wordRead.data1Read, 0x80);
}

TEST(PortLogParser, RegisterTrafficLeavesOutMarkersAndAxisReads) {
    EXPECT_EQ(RegisterTraffic(ParsePortLog(kHealthyLog).events),
              (std::vector<std::string>{"reset, write 2D=08", "read 00"}));
}

TEST(PortLogParser, PortAccessesOutsideTransactionsAreCountedButFormNone) {
    // The tail of a transaction that began before the part looked at.
    const auto log = ParsePortLog({"R E005 12", "R E000 02", "W E000 02", "OPEN 0"});
    EXPECT_EQ(Describe(log.events), std::vector<std::string>{"OPEN 0"});
    EXPECT_EQ(log.portAccesses, 3u);
}
