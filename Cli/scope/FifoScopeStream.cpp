#include "FifoScopeStream.h"

#include "Labels.h"
#include "RegisterTable.h"
#include "StreamSetUp.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

std::string StepText(const char* what, const BusStep& step, bool write)
{
    std::string text = std::string(what) + " " + RegisterLabel(step.reg);
    if (write)
        text += " := " + HexByte(step.value);
    return text + " failed: " + step.result.Text();
}

} // namespace

std::optional<std::string> FifoScopeStream::Remember()
{
    keeper_.RestoreFirst(REG_FIFO_CTL, FifoCtlBypass());
    const BusStep remembered = keeper_.Remember(std::vector<uint8_t>{REG_BW_RATE, REG_FIFO_CTL, REG_POWER_CTL});
    if (remembered.Failed())
        return StepText("reading", remembered, false);
    const BusResult result = bus_.Read(REG_DATA_FORMAT, dataFormat_);
    if (!result.Ok())
        return "reading " + RegisterLabel(REG_DATA_FORMAT) + " failed: " + result.Text();
    remembered_ = true;
    return std::nullopt;
}

std::optional<std::string> FifoScopeStream::SetUp()
{
    for (const RegisterWrite& write : StreamSetUpWrites(StreamSetUp{keeper_.Found(REG_POWER_CTL), rateCode_})) {
        const BusStep step = keeper_.Write(write.reg, write.value);
        if (step.Failed())
            return StepText("setting up,", step, true);
    }
    return std::nullopt;
}

std::optional<std::string> FifoScopeStream::ReadEntries(int32_t& entries)
{
    uint8_t fifoStatus = 0;
    const BusResult result = bus_.Read(REG_FIFO_STATUS, fifoStatus);
    entries = FifoDrain::Entries(fifoStatus);
    if (!result.Ok())
        return "reading " + RegisterLabel(REG_FIFO_STATUS) + " failed: " + result.Text();
    return std::nullopt;
}

ScopeDrain FifoScopeStream::Drain(int16_t* xyz, int32_t capacity)
{
    const FifoBatch batch = drain_.Take(bus_, static_cast<uint64_t>(std::max(0, capacity)));
    ScopeDrain drain;
    drain.count = batch.count;
    drain.entries = batch.entries;
    std::copy(drain_.Sample(0), drain_.Sample(0) + 3 * static_cast<size_t>(batch.count), xyz);
    if (!batch.result.Ok())
        drain.failure = "reading the FIFO failed: " + batch.result.Text();
    return drain;
}

std::optional<std::string> FifoScopeStream::Restore()
{
    if (!remembered_)
        return std::nullopt;
    std::string failures;
    for (const BusStep& step : keeper_.RestoreEach())
        failures += (failures.empty() ? "" : "; ") + StepText("restoring", step, true);
    if (failures.empty())
        return std::nullopt;
    return failures;
}
