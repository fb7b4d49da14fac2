// The EEPROM at 0x50 beside the accelerometer, and one bus shared by two
// simulators (as by two processes) after bus=NAME: state, settings and reset
// bus-wide, logs apart, set-ups that mix, and a dead holder's lock taken over.
#include "eeprom_model.h"
#include "inpout_sim.h"
#include "sim_test_support.h"

#include <windows.h>

#include <chrono>
#include <future>
#include <thread>

namespace halvik::sim::testing {
namespace {

constexpr uint8_t EEPROM_WRITE = EEPROM_SLAVE << 1;
constexpr uint8_t EEPROM_READ = EEPROM_WRITE | SMB_ADDRESS_READ;

// A name no other test or run uses.
std::string new_bus_name() {
    static int buses = 0;
    return "sim-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++buses);
}

// Byte-data transactions to any slave on one simulator, waited out on the fake clock.
class Driver {
public:
    Driver(PortIoSimulator& sim, FakeClock& clock) : sim_(sim), clock_(clock) {}

    void write_byte(uint8_t address, uint8_t command, uint8_t value) {
        out(SMB_OFFSET_ADDRESS, address);
        out(SMB_OFFSET_COMMAND, command);
        out(SMB_OFFSET_DATA0, value);
        out(SMB_OFFSET_CONTROL, START_BYTE_DATA);
        finish();
    }
    uint8_t read_byte(uint8_t address, uint8_t command) {
        out(SMB_OFFSET_ADDRESS, address);
        out(SMB_OFFSET_COMMAND, command);
        out(SMB_OFFSET_CONTROL, START_BYTE_DATA);
        clock_.advance_us(WELL_PAST_US);
        const uint8_t value = in(SMB_OFFSET_DATA0);
        finish();
        return value;
    }
    void out(uint8_t offset, uint8_t value) { sim_.write_port(SMB_BASE + offset, value); }
    uint8_t in(uint8_t offset) { return sim_.read_port(SMB_BASE + offset); }
    void finish() {
        clock_.advance_us(WELL_PAST_US);
        out(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
    }

private:
    PortIoSimulator& sim_;
    FakeClock& clock_;
};

using Eeprom = SimulatorTest;

TEST_F(Eeprom, HoldsItsFixedPatternAfterPowerOn) {
    Driver bus(sim, clock);
    for (int offset = 0; offset < 256; ++offset) {
        ASSERT_EQ(bus.read_byte(EEPROM_READ, static_cast<uint8_t>(offset)),
                  EepromModel::power_on_byte(static_cast<uint8_t>(offset)))
            << offset;
    }
    EXPECT_NE(EepromModel::power_on_byte(0x10), EepromModel::power_on_byte(0x11));
}

TEST_F(Eeprom, TheAddressByteSelectsTheDevice) {
    Driver bus(sim, clock);
    bus.write_byte(EEPROM_WRITE, REG_POWER_CTL, 0x99);
    EXPECT_EQ(sim.peek_eeprom(REG_POWER_CTL), 0x99);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0);

    bus.write_byte(ADDRESS_WRITE, REG_POWER_CTL, POWER_CTL_MEASURE);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), POWER_CTL_MEASURE);
    EXPECT_EQ(bus.read_byte(EEPROM_READ, REG_POWER_CTL), 0x99);
    EXPECT_EQ(bus.read_byte(ADDRESS_READ, REG_DEVID), DEVID_VALUE);
}

TEST_F(Eeprom, FaultsForTheBusSilenceItTooAndResetRestoresThePattern) {
    Driver bus(sim, clock);
    bus.write_byte(EEPROM_WRITE, 0x80, 0x01);
    configure("no_device");
    bus.out(SMB_OFFSET_ADDRESS, EEPROM_READ);
    bus.out(SMB_OFFSET_COMMAND, 0x80);
    bus.out(SMB_OFFSET_CONTROL, START_BYTE_DATA);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(bus.in(SMB_OFFSET_STATUS), SMB_STATUS_DEVICE_ERROR);

    sim.reset();
    EXPECT_EQ(sim.peek_eeprom(0x80), EepromModel::power_on_byte(0x80));
}

// Two simulators on one clock, each with its own log, as two processes.
class SharedBusTest : public ::testing::Test {
protected:
    FakeClock clock;
    MemoryLog log_a;
    MemoryLog log_b;
    PortIoSimulator a{clock, log_a.opener()};
    PortIoSimulator b{clock, log_b.opener()};
    Driver bus_a{a, clock};
    Driver bus_b{b, clock};
    std::string name = new_bus_name();
};

TEST_F(SharedBusTest, EveryJoinerSeesOneHostAndOneSetOfDevices) {
    ASSERT_TRUE(a.configure("bus=" + name));
    ASSERT_TRUE(b.configure("bus=" + name));
    bus_a.write_byte(ADDRESS_WRITE, REG_POWER_CTL, POWER_CTL_MEASURE);
    bus_b.write_byte(EEPROM_WRITE, 0x07, 0xAB);
    EXPECT_EQ(bus_b.read_byte(ADDRESS_READ, REG_POWER_CTL), POWER_CTL_MEASURE);
    EXPECT_EQ(bus_a.read_byte(EEPROM_READ, 0x07), 0xAB);

    // A transaction started by one is busy for the other.
    bus_a.out(SMB_OFFSET_ADDRESS, ADDRESS_READ);
    bus_a.out(SMB_OFFSET_COMMAND, REG_DEVID);
    bus_a.out(SMB_OFFSET_CONTROL, START_BYTE_DATA);
    EXPECT_EQ(bus_b.in(SMB_OFFSET_STATUS), SMB_STATUS_BUSY);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(bus_b.in(SMB_OFFSET_STATUS), SMB_STATUS_DONE);
    EXPECT_EQ(bus_b.in(SMB_OFFSET_DATA0), DEVID_VALUE);
}

// The FIFO and a block read in progress are the bus's: one process fills the
// FIFO and starts a read, the other takes its bytes and sees the entry go.
TEST_F(SharedBusTest, FifoAndABlockReadInProgressAreSharedToo) {
    ASSERT_TRUE(a.configure("bus=" + name + ";sequence"));
    ASSERT_TRUE(b.configure("bus=" + name));
    bus_a.write_byte(ADDRESS_WRITE, REG_BW_RATE, 0x0F);
    bus_a.write_byte(ADDRESS_WRITE, REG_FIFO_CTL, 0x40);
    bus_a.write_byte(ADDRESS_WRITE, REG_POWER_CTL, POWER_CTL_MEASURE);
    clock.advance_us(5000);
    bus_a.write_byte(ADDRESS_WRITE, REG_POWER_CTL, 0);
    const uint8_t entries = b.peek_register(REG_FIFO_STATUS);
    ASSERT_GT(entries, 10);

    bus_a.out(SMB_OFFSET_ADDRESS, ADDRESS_BLOCK);
    bus_a.out(SMB_OFFSET_DATA1, REG_DATAX0);
    bus_a.out(SMB_OFFSET_CONTROL, START_BLOCK);
    std::vector<uint8_t> bytes;
    for (int i = 1; i <= 6; ++i) {
        clock.advance_us(WELL_PAST_US);
        Driver& taker = i % 2 == 0 ? bus_a : bus_b;
        ASSERT_EQ(taker.in(SMB_OFFSET_STATUS), SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE) << "byte " << i;
        bytes.push_back(taker.in(SMB_OFFSET_BLOCK_DATA));
        if (i == 5) {
            taker.out(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
        taker.out(SMB_OFFSET_STATUS, SMB_STATUS_BYTE_DONE);
    }
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(bus_b.in(SMB_OFFSET_STATUS), SMB_STATUS_DONE);
    EXPECT_EQ(sequence_number(bytes), 0);
    EXPECT_EQ(a.peek_register(REG_FIFO_STATUS), entries - 1);
}

TEST_F(SharedBusTest, SetUpsThatInterleaveMix) {
    ASSERT_TRUE(a.configure("bus=" + name));
    ASSERT_TRUE(b.configure("bus=" + name));
    // A sets up an accelerometer write; B's address write comes in between.
    bus_a.out(SMB_OFFSET_ADDRESS, ADDRESS_WRITE);
    bus_b.out(SMB_OFFSET_ADDRESS, EEPROM_WRITE);
    bus_a.out(SMB_OFFSET_COMMAND, REG_POWER_CTL);
    bus_a.out(SMB_OFFSET_DATA0, POWER_CTL_MEASURE);
    bus_a.out(SMB_OFFSET_CONTROL, START_BYTE_DATA);
    bus_a.finish();
    EXPECT_EQ(a.peek_register(REG_POWER_CTL), 0);
    EXPECT_EQ(a.peek_eeprom(REG_POWER_CTL), POWER_CTL_MEASURE);
}

TEST_F(SharedBusTest, ANewBusStartsAtPowerOnAndALaterJoinerTakesItAsItStands) {
    ASSERT_TRUE(b.configure("axes=1,2,3"));
    bus_b.write_byte(EEPROM_WRITE, 0x00, 0x00);
    ASSERT_TRUE(a.configure("bus=" + name + ";axes=7,8,9"));
    bus_a.write_byte(ADDRESS_WRITE, REG_BW_RATE, 0x0F);

    ASSERT_TRUE(b.configure("bus=" + name));
    EXPECT_EQ(b.peek_register(REG_BW_RATE), 0x0F);
    EXPECT_EQ(b.peek_register(REG_DATAX0), 7);
    EXPECT_EQ(b.peek_eeprom(0x00), EepromModel::power_on_byte(0x00));
}

TEST_F(SharedBusTest, SettingsAndResetActOnTheWholeBusButLogsStayApart) {
    ASSERT_TRUE(a.configure("bus=" + name));
    ASSERT_TRUE(b.configure("bus=" + name + ";log=b.txt"));
    ASSERT_TRUE(a.configure("driver_closed"));
    EXPECT_FALSE(b.is_driver_open());
    a.reset();
    EXPECT_TRUE(b.is_driver_open());

    ASSERT_TRUE(b.configure("bus_us=5"));
    EXPECT_DOUBLE_EQ(a.bus_time_us(SIM_BUS_BYTE_DATA_READ), 5.0);
    bus_a.write_byte(EEPROM_WRITE, 0x01, 0x02);
    b.reset();
    EXPECT_EQ(a.peek_eeprom(0x01), EepromModel::power_on_byte(0x01));
    EXPECT_DOUBLE_EQ(a.bus_time_us(SIM_BUS_BYTE_DATA_READ), BYTE_READ_US);

    EXPECT_TRUE(log_a.lines.empty());
    EXPECT_EQ(log_b.lines, (std::vector<std::string>{"OPEN 0", "OPEN 1"}));
}

// Each process's log numbers its accesses on the bus's one count, so two
// logs together show how the processes' transactions interleaved.
TEST_F(SharedBusTest, LogLinesCarryABusWideNumberOfTheAccess) {
    ASSERT_TRUE(a.configure("bus=" + name + ";log=a.txt"));
    ASSERT_TRUE(b.configure("bus=" + name + ";log=b.txt"));
    bus_a.out(SMB_OFFSET_DATA0, 0x11);
    bus_b.out(SMB_OFFSET_DATA0, 0x22);
    bus_a.in(SMB_OFFSET_DATA0);
    b.is_driver_open();  // a query of the driver is no port access
    bus_b.in(SMB_OFFSET_DATA0);
    EXPECT_EQ(log_a.lines, (std::vector<std::string>{"W E005 11 #1", "R E005 22 #3"}));
    EXPECT_EQ(log_b.lines, (std::vector<std::string>{"W E005 22 #2", "OPEN 1", "R E005 22 #4"}));
}

TEST_F(SharedBusTest, WithoutBusEachSimulatorKeepsItsOwn) {
    bus_a.write_byte(ADDRESS_WRITE, REG_POWER_CTL, POWER_CTL_MEASURE);
    bus_a.write_byte(EEPROM_WRITE, 0x05, 0x55);
    EXPECT_EQ(b.peek_register(REG_POWER_CTL), 0);
    EXPECT_EQ(b.peek_eeprom(0x05), EepromModel::power_on_byte(0x05));
}

TEST_F(SharedBusTest, ABusThatCannotBeJoinedRefusesTheWholeText) {
    // A name taken by an object of another kind cannot become a section.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, ("HalvikInpoutSimBus." + name).c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(a.configure("no_device;bus=" + name));
    EXPECT_TRUE(a.is_driver_open());
    EXPECT_EQ(bus_a.read_byte(ADDRESS_READ, REG_DEVID), DEVID_VALUE);
    CloseHandle(event);
}

// The lock word is the first field of the section. A process that died
// holding it must not stop the bus.
TEST_F(SharedBusTest, LockOfADeadProcessIsTakenOver) {
    ASSERT_TRUE(a.configure("bus=" + name));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION ended{};
    char command[] = "sim_exit_probe.exe";
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &ended));
    ASSERT_EQ(WaitForSingleObject(ended.hProcess, 30000), WAIT_OBJECT_0);  // its id stays taken while we hold it

    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ("HalvikInpoutSimBus." + name).c_str());
    ASSERT_NE(mapping, nullptr);
    auto* lock_word = static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)));
    ASSERT_NE(lock_word, nullptr);
    InterlockedExchange(lock_word, static_cast<LONG>(ended.dwProcessId));

    auto read = std::async(std::launch::async, [&] { return bus_a.read_byte(ADDRESS_READ, REG_DEVID); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the bus hangs";
    EXPECT_EQ(read.get(), DEVID_VALUE);

    UnmapViewOfFile(const_cast<LONG*>(lock_word));
    CloseHandle(mapping);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);
}

}  // namespace
}  // namespace halvik::sim::testing
