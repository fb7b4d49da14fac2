#include "SelfTestOutput.h"

#include "ReportNumbers.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

constexpr double MILLIVOLTS_PER_VOLT = 1000.0;

// "2.5", "3.125": the millivolts given, no trailing zeros.
std::string VoltsText(int millivolts)
{
    std::string text = Formatted("%.3f", millivolts / MILLIVOLTS_PER_VOLT);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

void WriteSelfTestText(const SelfTestReport& report, const Console& console)
{
    std::ostream& out = console.out;
    out << "self-test at " << VoltsText(report.supplyMillivolts) << " V supply, " << SELF_TEST_SAMPLES
        << " samples each way, in counts of 3.9 mg\n";
    out << "axis       off        on    change    min    max  result\n";
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        char line[120];
        (void)std::snprintf(line, sizeof line, "%-4s %+9.1f %+9.1f %+9.1f %6d %6d  %s", AXIS_NAMES[axis],
                            Tenths(verdict.off), Tenths(verdict.on), Tenths(verdict.Change()), verdict.limits.min,
                            verdict.limits.max, verdict.Pass() ? "PASS" : "FAIL");
        out << line << "\n";
    }
    out << (report.Pass() ? "self-test passed" : "self-test FAILED") << "\n";
}

void WriteSelfTestCsv(const SelfTestReport& report, const Console& console)
{
    std::ostream& out = console.out;
    out << "axis,off,on,change,min,max,pass\n";
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        out << AXIS_NAMES[axis] << "," << Formatted("%.2f", Hundredths(verdict.off)) << ","
            << Formatted("%.2f", Hundredths(verdict.on)) << "," << Formatted("%.2f", Hundredths(verdict.Change()))
            << "," << verdict.limits.min << "," << verdict.limits.max << "," << (verdict.Pass() ? "true" : "false")
            << "\n";
    }
}

void WriteSelfTestJson(const SelfTestReport& report, const Console& console)
{
    nlohmann::ordered_json axes = nlohmann::ordered_json::array();
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        nlohmann::ordered_json entry;
        entry["axis"] = AXIS_NAMES[axis];
        entry["off"] = Hundredths(verdict.off);
        entry["on"] = Hundredths(verdict.on);
        entry["change"] = Hundredths(verdict.Change());
        entry["min"] = verdict.limits.min;
        entry["max"] = verdict.limits.max;
        entry["pass"] = verdict.Pass();
        axes.push_back(entry);
    }
    nlohmann::ordered_json document;
    document["supply_v"] = report.supplyMillivolts / MILLIVOLTS_PER_VOLT;
    document["pass"] = report.Pass();
    document["axes"] = axes;
    console.out << document.dump(2) << "\n";
}

} // namespace

const ReportWriters<SelfTestReport> SELF_TEST_WRITERS = {WriteSelfTestText, WriteSelfTestCsv, WriteSelfTestJson};
