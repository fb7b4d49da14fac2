#include "FifoScopeStream.h"

#include "FifoCapture.h"
#include "Labels.h"
#include "RegisterTable.h"
#include "ResultText.h"

#include "Halvik_Gsensor.h"

namespace {

constexpr uint8_t POWER_CTL_MEASURE = 0x08;
constexpr uint8_t FIFO_CTL_BYPASS = 0x00;
constexpr uint8_t FIFO_CTL_STREAM = 0x80;
constexpr uint8_t FIFO_STATUS_ENTRIES_MASK = 0x3F;

struct RegisterWrite
{
    uint8_t reg;
    uint8_t value;
};

std::string WriteLabel(const RegisterWrite& write)
{
    return RegisterLabel(write.reg) + " := " + HexByte(write.value);
}

} // namespace

std::optional<std::string> FifoScopeStream::Remember()
{
    const struct
    {
        uint8_t reg;
        uint8_t* value;
    } reads[] = {{REG_BW_RATE, &bwRate_}, {REG_FIFO_CTL, &fifoCtl_}, {REG_POWER_CTL, &powerCtl_},
                 {REG_DATA_FORMAT, &dataFormat_}};
    for (const auto& read : reads) {
        const int32_t result = bus_.Read(read.reg, *read.value);
        if (result != GS_OK)
            return "reading " + RegisterLabel(read.reg) + " failed: " + DescribeResult(result);
    }
    remembered_ = true;
    return std::nullopt;
}

std::optional<std::string> FifoScopeStream::SetUp()
{
    // Bypass first empties the FIFO; LOW_POWER stays clear, as for capture.
    const RegisterWrite setup[] = {{REG_FIFO_CTL, FIFO_CTL_BYPASS},
                                   {REG_BW_RATE, rateCode_},
                                   {REG_POWER_CTL, static_cast<uint8_t>(powerCtl_ | POWER_CTL_MEASURE)},
                                   {REG_FIFO_CTL, FIFO_CTL_STREAM | CAPTURE_WATERMARK}};
    for (const RegisterWrite& write : setup) {
        const int32_t result = bus_.Write(write.reg, write.value);
        if (result != GS_OK)
            return "setting up, " + WriteLabel(write) + " failed: " + DescribeResult(result);
    }
    return std::nullopt;
}

ScopeDrain FifoScopeStream::Drain(int16_t* xyz, int32_t capacity)
{
    ScopeDrain drain;
    uint8_t fifoStatus = 0;
    const int32_t result = bus_.ReadFifo(xyz, capacity, drain.count, fifoStatus);
    drain.entries = fifoStatus & FIFO_STATUS_ENTRIES_MASK;
    if (result != GS_OK)
        drain.failure = "reading the FIFO failed: " + DescribeResult(result);
    return drain;
}

std::optional<std::string> FifoScopeStream::Restore()
{
    if (!remembered_)
        return std::nullopt;
    const RegisterWrite writes[] = {{REG_FIFO_CTL, FIFO_CTL_BYPASS},
                                    {REG_BW_RATE, bwRate_},
                                    {REG_FIFO_CTL, fifoCtl_},
                                    {REG_POWER_CTL, powerCtl_}};
    std::string failures;
    for (const RegisterWrite& write : writes) {
        const int32_t result = bus_.Write(write.reg, write.value);
        if (result != GS_OK)
            failures += (failures.empty() ? "" : "; ") + std::string("restoring ") + WriteLabel(write) +
                        " failed: " + DescribeResult(result);
    }
    if (failures.empty())
        return std::nullopt;
    return failures;
}
