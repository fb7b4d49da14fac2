#include "FifoDrain.h"

#include "RegisterFields.h"

#include <algorithm>

FifoBatch FifoDrain::Take(SensorBus& bus, uint64_t wanted)
{
    FifoBatch batch;
    const auto capacity = static_cast<int32_t>(std::min<uint64_t>(wanted, FIFO_DEPTH));
    uint8_t fifoStatus = 0;
    batch.result = bus.ReadFifo(xyz_.data(), capacity, batch.count, fifoStatus);
    batch.count = std::clamp(batch.count, 0, capacity);
    batch.entries = Entries(fifoStatus);
    return batch;
}

int32_t FifoDrain::Entries(uint8_t fifoStatus)
{
    static const FieldInfo& entries = *FindField("fifo_entries");
    return DecodeField(entries, fifoStatus).raw;
}
