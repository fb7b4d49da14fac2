#include "TriggerCapture.h"

#include "FifoCapture.h"
#include "FifoDrain.h"
#include "RegisterFields.h"
#include "RegisterTable.h"
#include "SensorFormat.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr double MS_PER_S = 1000.0;

std::string InterruptSetText(uint8_t bits)
{
    static const FieldInfo& interrupts = *FindField("int_enable");
    return DecodeField(interrupts, bits).value;
}

BusStep ApplyInterrupts(RegisterKeeper& keeper, std::string_view field, uint8_t bits)
{
    const std::string text = InterruptSetText(bits);
    return keeper.Apply({{field, text}});
}

struct StatusReading
{
    BusResult result;
    FifoReading reading;
    bool triggered = false;
};

// FIFO_STATUS on its own, between two clock times.
StatusReading ReadStatus(SensorBus& bus, PacingClock& clock)
{
    static const FieldInfo& triggered = *FindField("fifo_triggered");
    StatusReading status;
    uint8_t fifoStatus = 0;
    status.reading.fromMs = clock.NowMs();
    status.result = bus.Read(REG_FIFO_STATUS, fifoStatus);
    status.reading.toMs = clock.NowMs();
    status.reading.entries = FifoDrain::Entries(fifoStatus);
    status.triggered = DecodeField(triggered, fifoStatus).raw != 0;
    return status;
}

class TriggerRun
{
public:
    TriggerRun(SensorBus& bus, RegisterKeeper& keeper, PacingClock& clock, const TriggerPlan& plan,
               const TriggerSink& sink)
        : bus_(bus), keeper_(keeper), clock_(clock), plan_(plan), sink_(sink),
          rateHz_(OutputDataRateHz(plan.rateCode)), periodMs_(MS_PER_S / rateHz_)
    {
    }

    TriggerTally Run();

private:
    bool Failed(const BusStep& step, const std::string& doing);
    bool Failed(const BusResult& result, const std::string& doing) { return Failed(BusStep{result}, doing); }
    bool ClearEvents();
    bool Arm(bool disableFirst);
    std::optional<StatusReading> AwaitTrigger();
    void Drain(const StatusReading& notice);
    // False when the wait was cut short by a stop request (the tally says so).
    bool WaitUntil(double ms);

    SensorBus& bus_;
    RegisterKeeper& keeper_;
    PacingClock& clock_;
    const TriggerPlan& plan_;
    const TriggerSink& sink_;
    const double rateHz_;
    const double periodMs_;
    TriggerTally tally_;
    FifoDrain drain_;
    std::optional<double> deadlineMs_;
    // The last reading that showed no trigger: the trigger came after it began.
    FifoReading untriggered_;
};

bool TriggerRun::Failed(const BusStep& step, const std::string& doing)
{
    if (!step.Failed())
        return false;
    tally_.end = TriggerEnd::Failed;
    tally_.failure = TriggerFailure{step, doing};
    return true;
}

bool TriggerRun::WaitUntil(double ms)
{
    if (sink_.beforeWait)
        sink_.beforeWait();
    if (clock_.WaitUntilMs(ms))
        return true;
    tally_.end = TriggerEnd::Stopped;
    return false;
}

// Latched events cleared, so none holds the trigger pin; what they were does not matter here.
bool TriggerRun::ClearEvents()
{
    uint8_t intSource = 0;
    uint8_t actTapStatus = 0;
    return !Failed(bus_.ReadEvents(intSource, actTapStatus), "reading the events");
}

bool TriggerRun::Arm(bool disableFirst)
{
    const double armedAtMs = clock_.NowMs();
    if (plan_.timeoutMs)
        deadlineMs_ = armedAtMs + *plan_.timeoutMs;
    const uint8_t enabled = keeper_.Found(REG_INT_ENABLE);
    if (disableFirst &&
        Failed(ApplyInterrupts(keeper_, "int_enable", static_cast<uint8_t>(enabled & ~plan_.events)), "arming"))
        return false;
    if (!ClearEvents())
        return false;
    const std::string samples = std::to_string(plan_.pre);
    if (Failed(keeper_.Apply({{"fifo_mode", "bypass"}, {"fifo_trigger_int", "int1"}, {"fifo_samples", "0"}}),
               "arming") ||
        Failed(keeper_.Apply({{"fifo_mode", "trigger"}, {"fifo_trigger_int", "int1"}, {"fifo_samples", samples}}),
               "arming"))
        return false;
    // Enabled only once N samples stand, so every trigger finds them before it.
    for (;;) {
        const StatusReading status = ReadStatus(bus_, clock_);
        if (Failed(status.result, "waiting for the FIFO to fill"))
            return false;
        if (status.reading.entries >= plan_.pre)
            break;
        const double nextMs = std::max(status.reading.fromMs + plan_.intervalMs,
                                       status.reading.toMs + (plan_.pre - status.reading.entries) * periodMs_);
        if (deadlineMs_ && nextMs >= *deadlineMs_) {
            if (WaitUntil(*deadlineMs_))
                tally_.end = TriggerEnd::TimedOut;
            return false;
        }
        if (!WaitUntil(nextMs))
            return false;
    }
    untriggered_ = {clock_.NowMs(), clock_.NowMs(), 0};
    if (Failed(ApplyInterrupts(keeper_, "int_enable", static_cast<uint8_t>(enabled | plan_.events)), "arming"))
        return false;
    return ClearEvents();
}

std::optional<StatusReading> TriggerRun::AwaitTrigger()
{
    double nextMs = clock_.NowMs() + plan_.intervalMs;
    for (;;) {
        bool last = false;
        if (deadlineMs_ && nextMs >= *deadlineMs_) {
            nextMs = *deadlineMs_;
            last = true;
        }
        if (!WaitUntil(nextMs))
            return std::nullopt;
        const StatusReading status = ReadStatus(bus_, clock_);
        if (Failed(status.result, "polling FIFO_STATUS"))
            return std::nullopt;
        if (status.triggered)
            return status;
        if (last) {
            tally_.end = TriggerEnd::TimedOut;
            return std::nullopt;
        }
        untriggered_ = status.reading;
        nextMs = status.reading.fromMs + plan_.intervalMs;
    }
}

void TriggerRun::Drain(const StatusReading& notice)
{
    TriggeredEvent event;
    event.notice.number = tally_.events + 1;
    event.notice.entries = notice.reading.entries;
    // A trigger with fewer than N entries kept them all; the host cannot tell how many came
    // after it by then, and takes the notice to have come at once.
    event.notice.kept = std::min(plan_.pre, notice.reading.entries);
    if (Failed(bus_.ReadEvents(event.notice.intSource, event.notice.actTapStatus), "reading the events")) {
        if (sink_.drained)
            sink_.drained(event);
        return;
    }
    if (sink_.noticed)
        sink_.noticed(event.notice);

    // When the FIFO held P right after the trigger: d periods before the notice's status (one
    // more at most), and after the last reading without it.
    const auto d = static_cast<double>(event.notice.NoticePeriods());
    FifoReading previous;
    previous.fromMs = event.notice.NoticeAtLeast()
                          ? untriggered_.fromMs
                          : std::max(untriggered_.fromMs, notice.reading.fromMs - (d + 1) * periodMs_);
    previous.toMs = std::max(previous.fromMs, notice.reading.toMs - d * periodMs_);
    previous.entries = event.notice.kept;
    uint64_t takenSince = 0;
    int64_t nextK = 1 - event.notice.kept;
    const auto lastK = static_cast<int64_t>(plan_.post);
    for (;;) {
        // Read again, after the events: whether the FIFO filled meanwhile is told from this reading.
        const StatusReading status = ReadStatus(bus_, clock_);
        if (Failed(status.result, "draining the FIFO"))
            break;
        FifoReading reading = status.reading;
        const auto wanted = static_cast<uint64_t>(lastK - nextK + 1);
        const double takeMs = clock_.NowMs();
        const FifoBatch batch = drain_.Take(bus_, wanted);
        // A stall between the two status reads must not hide a full FIFO. Without one, a FIFO that
        // filled between them lost nothing: the drain's first read made room again at once.
        if (batch.FoundFull() && reading.entries < FIFO_DEPTH && takeMs - reading.toMs > periodMs_)
            reading = {reading.toMs, takeMs + (reading.toMs - reading.fromMs), batch.entries};
        for (int32_t i = 0; i < batch.count; ++i, ++nextK) {
            const int16_t* xyz = drain_.Sample(i);
            const TriggerSample sample{nextK, xyz[0], xyz[1], xyz[2]};
            event.samples.push_back(sample);
            ++tally_.samples;
            if (sink_.sample)
                sink_.sample(event.notice, sample);
        }
        // Full, the FIFO takes nothing more: what it missed comes after what stood in it. Found full, it
        // may only just have filled: a loss is told when the samples made since say some were dropped.
        const LossEstimate estimate = EstimateLoss(previous, takenSince, reading, rateHz_);
        if (reading.entries >= FIFO_DEPTH && wanted > static_cast<uint64_t>(reading.entries) &&
            estimate.samples > 0) {
            ++tally_.overruns;
            tally_.lost.samples += estimate.samples;
            tally_.lost.uncertainty += estimate.uncertainty;
            nextK += static_cast<int64_t>(estimate.samples);
            const TriggerLoss loss{nextK, estimate};
            event.losses.push_back(loss);
            if (sink_.loss)
                sink_.loss(event.notice, loss);
        }
        previous = reading;
        takenSince = static_cast<uint64_t>(batch.count);
        if (Failed(batch.result, "draining the FIFO"))
            break;
        if (nextK > lastK) {
            event.complete = true;
            break;
        }
        if (batch.entries > batch.count) {
            if (clock_.StopRequested()) {
                tally_.end = TriggerEnd::Stopped;
                break;
            }
            continue;
        }
        if (!WaitUntil(reading.fromMs + DrainPeriodMs(rateHz_)))
            break;
    }
    if (event.complete)
        ++tally_.events;
    if (sink_.drained)
        sink_.drained(event);
}

TriggerTally TriggerRun::Run()
{
    const uint8_t found = keeper_.Found(REG_INT_ENABLE);
    bool disableFirst = (found & plan_.events) != 0;
    while (tally_.events < plan_.eventCount) {
        if (!Arm(disableFirst))
            return tally_;
        disableFirst = true;
        const std::optional<StatusReading> notice = AwaitTrigger();
        if (!notice)
            return tally_;
        Drain(*notice);
        if (tally_.end != TriggerEnd::Captured)
            return tally_;
    }
    return tally_;
}

} // namespace

bool TriggerNotice::NoticeAtLeast() const
{
    return entries >= FIFO_DEPTH;
}

std::optional<TriggerFailure> SetUpTrigger(RegisterKeeper& keeper, const TriggerPlan& plan)
{
    // Read in the order they go back; the values named here are only for reading.
    const BusStep remembered = keeper.Remember(
        {{"rate", "100"}, {"measure", "off"}, {"int_enable", "none"}, {"int_map", "none"}, {"fifo_mode", "bypass"}});
    if (remembered.Failed())
        return TriggerFailure{remembered, "reading"};
    static const FieldInfo& rate = *FindField("rate");
    const std::string rateText = DecodeField(rate, plan.rateCode).value;
    // Asleep the device feeds its FIFO nothing: sleep and auto_sleep are cleared in standby,
    // as the device wants them changed, and only then is measuring turned on (link stays).
    const std::string routed = InterruptSetText(static_cast<uint8_t>(~plan.events));
    const std::vector<FieldSetting> steps[] = {
        {{"low_power", "off"}, {"rate", rateText}},
        {{"measure", "off"}, {"sleep", "off"}, {"auto_sleep", "off"}},
        {{"measure", "on"}},
        {{"int_map", routed}},
    };
    for (const std::vector<FieldSetting>& step : steps) {
        const BusStep written = keeper.Apply(step);
        if (written.Failed())
            return TriggerFailure{written, "setting up"};
    }
    return std::nullopt;
}

TriggerTally CaptureTriggered(SensorBus& bus, RegisterKeeper& keeper, PacingClock& clock, const TriggerPlan& plan,
                              const TriggerSink& sink)
{
    return TriggerRun(bus, keeper, clock, plan, sink).Run();
}

BusStep RestoreAfterTrigger(RegisterKeeper& keeper)
{
    // Bypass first: the FIFO stops taking samples before the rate and the routing change back.
    BusStep bypass;
    if (keeper.Remembers(REG_FIFO_CTL))
        bypass = keeper.Apply({{"fifo_mode", "bypass"}, {"fifo_trigger_int", "int1"}, {"fifo_samples", "0"}});
    const BusStep restored = keeper.Restore();
    return bypass.Failed() ? bypass : restored;
}
