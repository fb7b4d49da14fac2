/*
 * Simulates sampling without a thread: a bus operation first makes the samples that fell due on
 * the scripted clock, then moves the clock on by its own bus time. The queue holds only sample
 * numbers, and the axes are worked out from them when an entry is read. Writes to the rate, power
 * and FIFO registers steer how later samples are made and kept. Waits, stalls and drains are
 * counted from 0, so a test can pick the one to delay or fail.
 */
#include "fifo_device_fake.h"

#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint8_t ACT_TAP_STATUS = 0x2B;
constexpr uint8_t BW_RATE = 0x2C;
constexpr uint8_t POWER_CTL = 0x2D;
constexpr uint8_t INT_SOURCE = 0x30;
constexpr uint8_t FIFO_CTL = 0x38;
constexpr uint8_t FIFO_STATUS = 0x39;
constexpr uint8_t MEASURE = 0x08;
constexpr size_t FIFO_SIZE = 32;

std::string WriteText(uint8_t reg, uint8_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X=%02X", reg, value);
    return text;
}
} // namespace

// A time already past does not move the clock back: at 12 ms, a wait until 10 ms that is 5 ms late
// ends at 17 ms. A wait ending exactly at the stop time counts as stopped. Advance() does not look
// at the stop time, so a stop passed during a bus operation is noticed at the next wait.
bool ScriptedClock::WaitUntilMs(double ms)
{
    const auto late = late_.find(waits_++);
    const double until = std::max(nowMs_, ms) + (late == late_.end() ? 0 : late->second);
    if (stopAtMs_ && until >= *stopAtMs_) {
        nowMs_ = std::max(nowMs_, *stopAtMs_);
        stopped_ = true;
        return false;
    }
    nowMs_ = until;
    return true;
}

// The casts to 16 bits drop the sign extension that a negative x or the int result of ~ would
// bring. X = 2, Y = 1, Z = 0xFFFD gives 65538.
std::optional<uint64_t> SequenceSample::Number(int16_t x, int16_t y, int16_t z)
{
    if (static_cast<uint16_t>(z) != static_cast<uint16_t>(~static_cast<uint16_t>(x)))
        return std::nullopt;
    return static_cast<uint64_t>(static_cast<uint16_t>(x)) | static_cast<uint64_t>(static_cast<uint16_t>(y)) << 16;
}

uint8_t FifoDevice::Register(uint8_t reg) const
{
    const auto found = registers_.find(reg);
    return found == registers_.end() ? (reg == BW_RATE ? 0x0A : 0x00) : found->second;
}

// Each rate code below 15 halves 3200 Hz once more: 0x0A gives 3200 / 32 = 100 Hz, a 10 ms period.
double FifoDevice::PeriodMs() const
{
    return 1000.0 / (3200.0 / static_cast<double>(1 << (15 - (Register(BW_RATE) & 0x0F))));
}

// With the next sample due at 10 ms, a 10 ms period and the clock at 35 ms, this makes three
// samples and leaves 40 ms as the next. Mode 0 numbers samples without queueing them.
void FifoDevice::CatchUp()
{
    if ((Register(POWER_CTL) & MEASURE) == 0)
        return;
    const int mode = Register(FIFO_CTL) >> 6;
    while (nextSampleMs_ <= clock_.NowMs()) {
        const uint64_t n = made_++;
        nextSampleMs_ += PeriodMs();
        if (mode == 0)
            continue;
        if (fifo_.size() == FIFO_SIZE) {
            ++dropped_;
            if (mode == 1)
                continue; // FIFO mode keeps the oldest
            fifo_.pop_front();
        }
        fifo_.push_back(n);
        mostEntries_ = std::max(mostEntries_, fifo_.size());
    }
}

BusResult FifoDevice::Read(uint8_t reg, uint8_t& value)
{
    CatchUp();
    clock_.Advance(BYTE_OP_MS);
    if (refusedReads_.count(reg) != 0)
        return LibraryResult(GS_DEVICE_ERROR);
    value = reg == FIFO_STATUS ? static_cast<uint8_t>(fifo_.size()) : Register(reg);
    return {};
}

BusResult FifoDevice::Write(uint8_t reg, uint8_t value)
{
    // Samples due before the write must be made under the old rate and mode.
    CatchUp();
    clock_.Advance(BYTE_OP_MS);
    if (refusedWrites_.count(reg) != 0) {
        writes_.push_back(WriteText(reg, value) + " refused");
        return LibraryResult(GS_DEVICE_ERROR);
    }
    writes_.push_back(WriteText(reg, value));
    const bool wasMeasuring = (Register(POWER_CTL) & MEASURE) != 0;
    registers_[reg] = value;
    // Only switching from standby to measuring restarts the numbering; writing the bit again while
    // measuring leaves the sequence running.
    if (reg == POWER_CTL && !wasMeasuring && (value & MEASURE) != 0) {
        made_ = 0;
        nextSampleMs_ = clock_.NowMs() + PeriodMs();
    }
    if (reg == FIFO_CTL && (value >> 6) == 0)
        fifo_.clear();
    return {};
}

// Reading one axis still takes the whole entry out of the FIFO.
BusResult FifoDevice::ReadAxis(Axis axis, int16_t& sample)
{
    int16_t xyz[3];
    const BusResult result = ReadXyz(xyz[0], xyz[1], xyz[2]);
    sample = xyz[static_cast<int>(axis)];
    return result;
}

BusResult FifoDevice::ReadXyz(int16_t& x, int16_t& y, int16_t& z)
{
    CatchUp();
    clock_.Advance(BLOCK_READ_MS);
    // With an empty FIFO the newest sample is repeated, or sample 0 if none was made yet.
    const uint64_t n = fifo_.empty() ? (made_ == 0 ? 0 : made_ - 1) : fifo_.front();
    if (!fifo_.empty())
        fifo_.pop_front();
    x = SequenceSample::X(n);
    y = SequenceSample::Y(n);
    z = SequenceSample::Z(n);
    return {};
}

BusResult FifoDevice::ReadEvents(uint8_t& intSource, uint8_t& actTapStatus)
{
    CatchUp();
    clock_.Advance(BLOCK_READ_MS);
    intSource = Register(INT_SOURCE);
    actTapStatus = Register(ACT_TAP_STATUS);
    return {};
}

BusResult FifoDevice::ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus)
{
    count = 0;
    const uint64_t drain = drains_++;
    // The stall comes before CatchUp(), so its samples pile up in this drain.
    if (stallDrain_ == drain)
        clock_.Advance(stallMs_);
    CatchUp();
    clock_.Advance(BYTE_OP_MS);
    // Fixed here, so samples arriving during the drain wait for the next one. The queue cannot run
    // empty in the loop, as CatchUp() never shrinks it.
    const auto entries = static_cast<int32_t>(fifo_.size());
    fifoStatus = static_cast<uint8_t>(entries);
    for (int32_t i = 0; i < std::min(entries, capacity); ++i) {
        if (failDrain_ == drain && i == failAfter_)
            return LibraryResult(GS_DEVICE_ERROR);
        // The entry read is the one shown as the read starts; one a full FIFO pushes out
        // meanwhile counts as read, not lost.
        const uint64_t n = fifo_.front();
        fifo_.pop_front();
        clock_.Advance(BLOCK_READ_MS);
        CatchUp();
        xyz[3 * i] = SequenceSample::X(n);
        xyz[3 * i + 1] = SequenceSample::Y(n);
        xyz[3 * i + 2] = SequenceSample::Z(n);
        ++count;
    }
    // Reached when the failure point lies at or beyond the samples read; those stay in xyz and
    // count.
    if (failDrain_ == drain)
        return LibraryResult(GS_DEVICE_ERROR);
    return {};
}
