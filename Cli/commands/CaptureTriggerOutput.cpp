#include "CaptureTriggerOutput.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

constexpr double THOUSANDTHS = 1000.0;

double Rounded(double value)
{
    return std::round(value * THOUSANDTHS) / THOUSANDTHS;
}

} // namespace

void TriggerWriter::Header()
{
    const std::string unit = units_.HeadingSuffix();
    switch (format_) {
    case OutputFormat::Text: {
        char line[128];
        (void)std::snprintf(line, sizeof line, "%6s %8s %12s %10s %10s %10s", "event", "k", "t_ms",
                            ("x" + unit).c_str(), ("y" + unit).c_str(), ("z" + unit).c_str());
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << "event,k,t_ms,x,y,z\n";
        break;
    case OutputFormat::Json:
        break;
    }
    out_.flush();
}

void TriggerWriter::Sample(uint64_t event, const TriggerSample& sample)
{
    const double tMs = TimeMs(sample.k);
    char time[32];
    (void)std::snprintf(time, sizeof time, "%.3f", tMs);
    switch (format_) {
    case OutputFormat::Text: {
        char line[128];
        (void)std::snprintf(line, sizeof line, "%6llu %8lld %12s %10s %10s %10s",
                            static_cast<unsigned long long>(event), static_cast<long long>(sample.k), time,
                            units_.Text(sample.x).c_str(), units_.Text(sample.y).c_str(),
                            units_.Text(sample.z).c_str());
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << event << "," << sample.k << "," << time << "," << units_.Text(sample.x) << ","
             << units_.Text(sample.y) << "," << units_.Text(sample.z) << "\n";
        break;
    case OutputFormat::Json: {
        nlohmann::ordered_json line;
        line["event"] = event;
        line["k"] = sample.k;
        line["t_ms"] = Rounded(tMs);
        const int16_t axes[] = {sample.x, sample.y, sample.z};
        const char* names[] = {"x", "y", "z"};
        for (size_t axis = 0; axis < 3; ++axis) {
            if (units_.Units() == SampleUnit::Raw)
                line[names[axis]] = axes[axis];
            else
                line[names[axis]] = units_.Value(axes[axis]);
        }
        out_ << line.dump() << "\n";
        break;
    }
    }
}

void TriggerWriter::Loss(uint64_t event, const TriggerLoss& loss)
{
    if (format_ != OutputFormat::Json)
        return;
    nlohmann::ordered_json line;
    line["event"] = event;
    line["lost_about"] = loss.estimate.samples;
    line["plus_minus"] = loss.estimate.uncertainty;
    line["before_k"] = loss.beforeK;
    out_ << line.dump() << "\n";
}

void TriggerWriter::Event(const EventReport& report)
{
    if (format_ != OutputFormat::Json)
        return;
    nlohmann::ordered_json line;
    line["event"] = report.number;
    line["kinds"] = report.kinds;
    line["axes"] = report.axes;
    line["notice_ms"] = Rounded(report.noticeMs);
    line["notice_lower_bound"] = report.noticeAtLeast;
    line["period_ms"] = Rounded(report.periodMs);
    line["samples"] = report.samples;
    line["complete"] = report.complete;
    if (report.fall) {
        line["fall_start_ms"] = Rounded(report.fall->startMs);
        line["fall_ms"] = Rounded(report.fall->lengthMs);
        line["height_m"] = Rounded(report.fall->heightM);
        line["fall_lower_bound"] = report.fall->lowerBound;
        line["fall_across_loss"] = report.fall->acrossLoss;
    }
    out_ << line.dump() << "\n";
}
