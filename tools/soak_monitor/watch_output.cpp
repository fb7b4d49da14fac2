/*
 * Turns the lines of a watch run back into values and gives nothing for a line that strays from
 * the expected form. ParseWatchLine picks the JSON or the CSV reader; both want a time stamp and
 * three axes, and both leave an axis empty where its read failed, shown as null in JSON and as an
 * empty field in CSV. ParseWatchSummary tries the two endings of the summary line in turn. No
 * state is kept between calls.
 */
#include "watch_output.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace halvik::soak {

namespace {

constexpr const char *kAxisKeys[] = {"x", "y", "z"};

bool IsCount(long long value) {
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

// Plain decimal digits with an optional minus, nothing else: no blanks, no plus.
std::optional<long long> Integer(const std::string &text) {
    const size_t digits = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Eighteen digits at most keep the value within long long, so strtoll cannot overflow. A lone
    // "-" is refused because its size equals the count of sign characters.
    if (text.size() == digits || text.size() > digits + 18 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos) {
        return std::nullopt;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

// A line with n commas gives n + 1 fields, so even an empty line has a first one to look at:
// "12,,-3,4" becomes "12", "", "-3" and "4".
std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::optional<WatchLine> ParseCsv(const std::string &line) {
    const std::vector<std::string> fields = Fields(line);
    const auto tMs = Integer(fields[0]);
    if (fields.size() != 4 || !tMs) {
        return std::nullopt;
    }
    WatchLine sample;
    sample.tMs = *tMs;
    for (size_t axis = 0; axis < 3; ++axis) {
        const std::string &field = fields[axis + 1];
        if (field.empty()) {
            continue;
        }
        const auto value = Integer(field);
        if (!value || !IsCount(*value)) {
            return std::nullopt;
        }
        sample.axes[axis] = static_cast<int>(*value);
    }
    return sample;
}

std::optional<WatchLine> ParseJson(const std::string &line) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so fails
    // the next test.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    // Exactly four members, with t_ms and the three axis keys each looked up, leave no room for an
    // unknown key.
    if (!object.is_object() || object.size() != 4 || !object.contains("t_ms") || !object["t_ms"].is_number_integer()) {
        return std::nullopt;
    }
    WatchLine sample;
    sample.tMs = object["t_ms"].get<int64_t>();
    for (size_t axis = 0; axis < 3; ++axis) {
        const auto found = object.find(kAxisKeys[axis]);
        if (found == object.end()) {
            return std::nullopt;
        }
        if (found->is_null()) {
            continue;
        }
        if (!found->is_number_integer() || !IsCount(found->get<long long>())) {
            return std::nullopt;
        }
        sample.axes[axis] = found->get<int>();
    }
    return sample;
}

}  // namespace

std::optional<WatchLine> ParseWatchLine(WatchFormat format, const std::string &line) {
    const std::optional<WatchLine> sample = format == WatchFormat::Json ? ParseJson(line) : ParseCsv(line);
    if (!sample || sample->tMs < 0) {
        return std::nullopt;
    }
    return sample;
}

std::optional<WatchSummary> ParseWatchSummary(const std::string &line) {
    unsigned long long samples = 0;
    unsigned long long failed = 0;
    double rate = 0;
    int consumed = 0;
    WatchSummary summary;
    // Both counts convert before the endings differ, so sscanf returns 2 for a line with a rate as
    // well. %n is stored only once the whole pattern has matched, and comparing it with the line's
    // length also refuses trailing text.
    if (std::sscanf(line.c_str(), "gsensor: %llu samples, %llu failed reads, rate n/a%n", &samples, &failed,
                    &consumed) == 2 &&
        consumed == static_cast<int>(line.size())) {
        summary.samples = samples;
        summary.failedReads = failed;
        return summary;
    }
    consumed = 0;
    if (std::sscanf(line.c_str(), "gsensor: %llu samples, %llu failed reads, %lf samples/s%n", &samples, &failed, &rate,
                    &consumed) == 3 &&
        consumed == static_cast<int>(line.size())) {
        summary.samples = samples;
        summary.failedReads = failed;
        summary.samplesPerSecond = rate;
        return summary;
    }
    return std::nullopt;
}

}  // namespace halvik::soak
