#include "capture_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace halvik::soak {

namespace {

constexpr uint32_t kExitOk = 0;
constexpr uint32_t kExitBusFailure = 1;
constexpr uint32_t kExitSamplesLost = 5;
constexpr const char *kRegisterNames[] = {"BW_RATE", "FIFO_CTL", "POWER_CTL"};

struct CaptureRow {
    uint64_t k = 0;
    double tMs = 0;
    int x = 0;
    int y = 0;
    int z = 0;
};

bool ReadWhole(const std::string &field, long long low, long long high, long long &value) {
    if (field.empty())
        return false;
    char *end = nullptr;
    value = std::strtoll(field.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

std::optional<CaptureRow> ParseRow(const std::string &line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');)
        fields.push_back(field);
    if (fields.size() != 5 || line.back() == ',')
        return std::nullopt;
    CaptureRow row;
    long long whole = 0;
    if (!ReadWhole(fields[0], 0, INT64_MAX, whole))
        return std::nullopt;
    row.k = static_cast<uint64_t>(whole);
    char *end = nullptr;
    row.tMs = std::strtod(fields[1].c_str(), &end);
    if (fields[1].empty() || *end != '\0')
        return std::nullopt;
    int *axes[] = {&row.x, &row.y, &row.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (!ReadWhole(fields[2 + axis], -32768, 32767, whole))
            return std::nullopt;
        *axes[axis] = static_cast<int>(whole);
    }
    return row;
}

// "gsensor: N samples, nominal R Hz, measured M, D drains, O overruns"
std::optional<uint64_t> SummaryOverruns(const std::vector<std::string> &err) {
    for (const std::string &line : err) {
        const size_t end = line.rfind(" overruns");
        if (line.find(" samples, nominal ") == std::string::npos || end == std::string::npos ||
            end + 9 != line.size())
            continue;
        const size_t start = line.rfind(' ', end - 1) + 1;
        long long overruns = 0;
        if (ReadWhole(line.substr(start, end - start), 0, INT64_MAX, overruns))
            return static_cast<uint64_t>(overruns);
    }
    return std::nullopt;
}

bool RestoreFailed(const std::vector<std::string> &err) {
    for (const std::string &line : err) {
        if (line.rfind("gsensor: restoring ", 0) == 0 && line.find(" failed") != std::string::npos)
            return true;
    }
    return false;
}

std::string Hex(uint8_t value) {
    char text[8];
    (void)std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

CaptureVerdict JudgeCaptureRun(const CaptureRun &run) {
    CaptureVerdict verdict;
    auto fail = [&](const std::string &text) { verdict.failures.push_back(text); };
    if (!run.exitCode) {
        fail("capture did not end");
        return verdict;
    }
    const uint32_t exitCode = *run.exitCode;
    if (exitCode != kExitOk && exitCode != kExitBusFailure && exitCode != kExitSamplesLost)
        fail("capture ended with exit " + std::to_string(exitCode));

    // A bus failure before the drain began (reading or setting the registers) ends capture before its
    // header and summary.
    const bool busFailure = exitCode == kExitBusFailure;
    const std::optional<uint64_t> overruns = SummaryOverruns(run.err);
    verdict.overruns = overruns.value_or(0);
    if (!overruns && !busFailure)
        fail("capture printed no summary with its overruns");
    else if (overruns && (*overruns > 0) != (exitCode == kExitSamplesLost) && !busFailure)
        fail("exit " + std::to_string(exitCode) + " with " + std::to_string(*overruns) + " overruns");

    if ((!run.out.empty() || !busFailure) && (run.out.empty() || run.out.front() != kCaptureCsvHeader))
        fail("capture's output does not start with the header " + std::string(kCaptureCsvHeader));
    std::optional<uint32_t> previous;
    const bool lossExplained = verdict.overruns > 0 || busFailure;
    for (size_t i = 1; i < run.out.size(); ++i) {
        const std::string &line = run.out[i];
        const std::optional<CaptureRow> row = ParseRow(line);
        if (!row) {
            fail("not a sample: " + line);
            continue;
        }
        if (row->k != verdict.samples)
            fail("k out of step (" + std::to_string(verdict.samples) + " expected): " + line);
        if (std::fabs(row->tMs - static_cast<double>(row->k) * 1000.0 / run.rateHz) > 0.0005)
            fail("t_ms is not k x 1000 / rate: " + line);
        ++verdict.samples;
        const uint16_t x = static_cast<uint16_t>(row->x);
        if (static_cast<uint16_t>(row->z) != static_cast<uint16_t>(~x)) {
            fail("mixed sample, Z is not ~X: " + line);
            continue;
        }
        const uint32_t sequence = x | static_cast<uint32_t>(static_cast<uint16_t>(row->y)) << 16;
        if (!verdict.firstSequence)
            verdict.firstSequence = sequence;
        if (previous && sequence <= *previous) {
            fail("sample " + std::to_string(sequence) + " again or out of order after " + std::to_string(*previous) +
                 ": " + line);
        } else if (previous && sequence != *previous + 1) {
            ++verdict.gaps;
            if (!lossExplained)
                fail("samples " + std::to_string(*previous + 1) + " to " + std::to_string(sequence - 1) +
                     " lost with no overrun counted: " + line);
        }
        previous = sequence;
        verdict.lastSequence = sequence;
    }

    // Only the bus can keep the restore from landing, and then capture says so.
    if (run.after != run.before && !RestoreFailed(run.err)) {
        for (size_t i = 0; i < run.before.size(); ++i) {
            if (run.after[i] != run.before[i])
                fail(std::string(kRegisterNames[i]) + " left at " + Hex(run.after[i]) + ", was " +
                     Hex(run.before[i]) + ", and no failed restore reported");
        }
    }
    return verdict;
}

}  // namespace halvik::soak
