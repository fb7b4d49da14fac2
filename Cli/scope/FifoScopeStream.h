// The scope's stream as capture takes it: FIFO_CTL to bypass, the rate, measuring, then
// stream mode with capture's watermark; BW_RATE, FIFO_CTL and POWER_CTL put back at the end.
#pragma once

#include "ScopeStream.h"
#include "SensorBus.h"

class FifoScopeStream : public ScopeStream
{
public:
    FifoScopeStream(SensorBus& bus, uint8_t rateCode) : bus_(bus), rateCode_(rateCode) {}

    std::optional<std::string> Remember() override;
    std::optional<std::string> SetUp() override;
    ScopeDrain Drain(int16_t* xyz, int32_t capacity) override;
    std::optional<std::string> Restore() override;
    uint8_t DataFormatByte() const override { return dataFormat_; }

private:
    SensorBus& bus_;
    uint8_t rateCode_;
    bool remembered_ = false;
    uint8_t bwRate_ = 0;
    uint8_t fifoCtl_ = 0;
    uint8_t powerCtl_ = 0;
    uint8_t dataFormat_ = 0;
};
