/*
 * Checks one finished capture run by comparing three accounts of it: the CSV rows, the loss
 * reports and the summary on stderr. The helpers turn text into structs by exact wording, so a
 * change to the program's messages needs the same change here. JudgeCaptureRun first checks the
 * exit code, summary and reports against each other, then walks the rows and the reports together,
 * and last compares the registers. It gathers failures instead of stopping at the first; only a
 * run without an exit code is judged no further.
 */
#include "capture_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace halvik::soak {

namespace {

// The exit codes the rules accept; any other fails the run.
constexpr uint32_t kExitOk = 0;
constexpr uint32_t kExitBusFailure = 1;
constexpr uint32_t kExitSamplesLost = 5;
// Indexed together with CaptureRegisters, so order and count must match it.
constexpr const char *kRegisterNames[] = {"BW_RATE", "FIFO_CTL", "POWER_CTL"};

struct CaptureRow {
    uint64_t k = 0;
    double tMs = 0;
    int x = 0;
    int y = 0;
    int z = 0;
};

// The number must fill the field and lie in the range: "12x" fails because parsing stops at the
// "x". The value is written even when the result is false, so callers use it only on true.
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
    // getline yields no empty field after a trailing comma, so "0,0.000,1,2,-2," also splits into
    // five and needs the second test. An empty line gives no fields and is rejected before back()
    // is called on it.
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
        // The range of a signed 16-bit register value, so the later casts to uint16_t keep every
        // bit.
        if (!ReadWhole(fields[2 + axis], -32768, 32767, whole))
            return std::nullopt;
        *axes[axis] = static_cast<int>(whole);
    }
    return row;
}

struct Summary {
    uint64_t overruns = 0;
    std::optional<std::pair<uint64_t, uint64_t>> lost;  // about, plus or minus
};

// "about N (+/-U)" at the start of text.
std::optional<std::pair<uint64_t, uint64_t>> ReadAbout(const std::string &text, size_t &used) {
    unsigned long long about = 0;
    unsigned long long plusMinus = 0;
    int length = 0;
    // %n is not counted in sscanf's result, and length stays 0 when the closing bracket is
    // missing, so "about 12 (+/-3" is refused although both numbers were read. The complete text
    // "about 12 (+/-3)" gives a length of 15.
    if (std::sscanf(text.c_str(), "about %llu (+/-%llu)%n", &about, &plusMinus, &length) != 2 || length == 0)
        return std::nullopt;
    used = static_cast<size_t>(length);
    return std::make_pair(static_cast<uint64_t>(about), static_cast<uint64_t>(plusMinus));
}

// "gsensor: N samples, nominal R Hz, measured M, D drains, O overruns[, lost about L (+/-V)]"
std::optional<Summary> ReadSummary(const std::vector<std::string> &err) {
    for (const std::string &line : err) {
        if (line.find(" samples, nominal ") == std::string::npos)
            continue;
        const size_t end = line.find(" overruns");
        // Finds the space before the count: in "4 drains, 2 overruns" the text between start and
        // end is "2". A line without " overruns" is dropped by the test below.
        const size_t start = line.rfind(' ', end - 1);
        if (end == std::string::npos || start == std::string::npos)
            continue;
        Summary summary;
        long long overruns = 0;
        if (!ReadWhole(line.substr(start + 1, end - start - 1), 0, INT64_MAX, overruns))
            continue;
        summary.overruns = static_cast<uint64_t>(overruns);
        // 9 is the length of " overruns".
        const std::string tail = line.substr(end + 9);
        if (tail.empty())
            return summary;
        size_t used = 0;
        // 7 is the length of ", lost ". The estimate must reach the end of the line: for ", lost
        // about 12 (+/-3)" that is 7 + 15 = 22 characters. The order of the tests matters, since
        // ReadAbout sets used before it is compared.
        if (tail.rfind(", lost ", 0) != 0 || !(summary.lost = ReadAbout(tail.substr(7), used)) || 7 + used != tail.size())
            continue;
        return summary;
    }
    return std::nullopt;
}

struct LossReport {
    uint64_t beforeK = 0;
    uint64_t about = 0;
    uint64_t plusMinus = 0;
};

// "gsensor: lost about N (+/-U) before k=K", in order.
std::vector<LossReport> ReadLosses(const std::vector<std::string> &err) {
    std::vector<LossReport> losses;
    for (const std::string &line : err) {
        const std::string prefix = "gsensor: lost ";
        if (line.rfind(prefix, 0) != 0)
            continue;
        size_t used = 0;
        const auto about = ReadAbout(line.substr(prefix.size()), used);
        long long k = 0;
        const std::string rest = about ? line.substr(prefix.size() + used) : std::string();
        // 10 is the length of " before k=". "gsensor: lost about 12 (+/-3) before k=52" becomes
        // {52, 12, 3}; a line in any other form is passed over.
        if (about && rest.rfind(" before k=", 0) == 0 && ReadWhole(rest.substr(10), 0, INT64_MAX, k))
            losses.push_back({static_cast<uint64_t>(k), about->first, about->second});
    }
    return losses;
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
    // Output of a run that did not end may be cut off anywhere, so the other rules are not applied
    // to it.
    if (!run.exitCode) {
        fail("capture did not end");
        return verdict;
    }
    const uint32_t exitCode = *run.exitCode;
    if (exitCode != kExitOk && exitCode != kExitBusFailure && exitCode != kExitSamplesLost)
        fail("capture ended with exit " + std::to_string(exitCode));

    // A bus failure before the drain began (reading or setting the registers) ends capture before its
    // header and summary. It explains no gap: capture stops at its first one.
    const bool busFailure = exitCode == kExitBusFailure;
    const std::optional<Summary> summary = ReadSummary(run.err);
    const std::vector<LossReport> losses = ReadLosses(run.err);
    verdict.overruns = summary ? summary->overruns : 0;
    verdict.losses = losses.size();
    uint64_t reportedPlusMinus = 0;
    for (const LossReport &loss : losses) {
        verdict.lostReported += loss.about;
        reportedPlusMinus += loss.plusMinus;
    }
    if (!summary && !busFailure)
        fail("capture printed no summary with its overruns");
    // Both sides must agree: exit 5 needs at least one loss report, and exit 0 allows none. A bus
    // failure has its own exit code whether or not losses came before it, so it is left out.
    if (summary && !busFailure && !losses.empty() != (exitCode == kExitSamplesLost))
        fail("exit " + std::to_string(exitCode) + " with " + std::to_string(losses.size()) + " losses reported");
    // Every overrun needs a loss report, but there may be more reports than overruns.
    if (summary && summary->overruns > losses.size())
        fail(std::to_string(summary->overruns) + " overruns but " + std::to_string(losses.size()) +
             " losses reported");
    // The summary names a loss exactly when there were reports, and both numbers are plain sums:
    // reports of 12 (+/-3) and 5 (+/-2) need "about 17 (+/-5)".
    if (summary && (summary->lost.has_value() != !losses.empty() ||
                    (summary->lost && (summary->lost->first != verdict.lostReported ||
                                       summary->lost->second != reportedPlusMinus))))
        fail("the summary's loss is not the sum of the losses reported");

    // Empty output passes only after a bus failure; whatever was printed has to begin with the
    // header.
    if ((!run.out.empty() || !busFailure) && (run.out.empty() || run.out.front() != kCaptureCsvHeader))
        fail("capture's output does not start with the header " + std::string(kCaptureCsvHeader));
    std::optional<uint32_t> previous;
    std::optional<uint64_t> previousK;
    // Samples missing since the row of the last loss reported: the next report accounts for them.
    uint64_t missingSince = 0;
    std::optional<uint64_t> sinceK;
    size_t nextLoss = 0;
    for (size_t i = 1; i < run.out.size(); ++i) {
        const std::string &line = run.out[i];
        const std::optional<CaptureRow> row = ParseRow(line);
        if (!row) {
            fail("not a sample: " + line);
            continue;
        }
        // k runs on by one, or by one more than a loss reported before it.
        const LossReport *loss = nullptr;
        // Uses up each report once, moving forward with the rows. The one for exactly this k is
        // kept for the checks below; one for a k that was skipped, or a second one for the same k,
        // is a failure.
        while (nextLoss < losses.size() && losses[nextLoss].beforeK <= row->k) {
            if (losses[nextLoss].beforeK == row->k && !loss)
                loss = &losses[nextLoss];
            else
                fail("a loss reported before k=" + std::to_string(losses[nextLoss].beforeK) + ", where no sample is");
            ++nextLoss;
        }
        // k jumps by the estimate, not by the true loss: after k=39, a loss of about 12 makes the
        // next row 39 + 1 + 12 = 52. The first row is 0, or the estimate if a loss is reported
        // before it.
        const uint64_t expectedK = (previousK ? *previousK + 1 : 0) + (loss ? loss->about : 0);
        if (row->k != expectedK)
            fail("k out of step (" + std::to_string(expectedK) + " expected): " + line);
        // At 200 Hz, k=3 belongs at 15 ms. The tolerance is half a unit in the third decimal,
        // which allows for rounding in the printed time.
        if (std::fabs(row->tMs - static_cast<double>(row->k) * 1000.0 / run.rateHz) > 0.0005)
            fail("t_ms is not k x 1000 / rate: " + line);
        ++verdict.samples;
        const uint16_t x = static_cast<uint16_t>(row->x);
        // For X = 5 the inverse is 0xFFFA, so Z must read -6. The casts are needed because ~ works
        // on int and would otherwise leave the upper bits set.
        if (static_cast<uint16_t>(row->z) != static_cast<uint16_t>(~x)) {
            fail("mixed sample, Z is not ~X: " + line);
            continue;
        }
        // X = 5 and Y = 1 give 65536 + 5 = 65541. Going through uint16_t keeps a negative reading
        // from spreading its sign into the upper half: X = -1 counts as 65535.
        const uint32_t sequence = x | static_cast<uint32_t>(static_cast<uint16_t>(row->y)) << 16;
        if (!verdict.firstSequence)
            verdict.firstSequence = sequence;
        // Has to come before the subtraction below, which is unsigned and would wrap for a
        // repeated or earlier number.
        if (previous && sequence <= *previous) {
            fail("sample " + std::to_string(sequence) + " again or out of order after " + std::to_string(*previous) +
                 ": " + line);
        } else if (previous && previousK) {
            // From 100 to 103 two samples are missing. Nothing is counted before the first row,
            // since there is no earlier number to measure from.
            const uint64_t missing = sequence - *previous - 1;
            if (missing != 0) {
                ++verdict.gaps;
                verdict.lostTrue += missing;
            }
            missingSince += missing;
            // The device's number minus k may move off between reports (samples go while a drain
            // runs, after the status they are told from), but at each report it is back within the
            // estimate's uncertainty: what went since the report before is what this one says.
            if (loss) {
                // Signed, because the estimate may be too high or too low. With about 12 (+/-3),
                // 11 missing samples give -1 and pass, while 16 give 4 and fail.
                const long long apart = static_cast<long long>(missingSince) - static_cast<long long>(loss->about);
                if (static_cast<uint64_t>(std::llabs(apart)) > loss->plusMinus)
                    fail(std::to_string(missingSince) + " samples lost " +
                         (sinceK ? "after k=" + std::to_string(*sinceK) : std::string("from the start")) +
                         ", reported as about " + std::to_string(loss->about) + " (+/-" +
                         std::to_string(loss->plusMinus) + "): " + line);
            }
        }
        // Reset only after the check above has used the count, so the next report answers just for
        // samples that go missing after this row.
        if (loss) {
            missingSince = 0;
            sinceK = row->k;
        }
        previous = sequence;
        previousK = row->k;
        verdict.lastSequence = sequence;
    }
    // Losses reported before samples that were numbered past the end account for what went after the last row.
    uint64_t trailing = 0;
    // Takes the upper end of each report left over: one of about 3 (+/-1) covers up to 4 missing
    // samples. With none left over the sum is 0, so a single unreported sample fails the run.
    for (size_t i = nextLoss; i < losses.size(); ++i)
        trailing += losses[i].about + losses[i].plusMinus;
    if (missingSince > trailing)
        fail(std::to_string(missingSince) + " samples lost " +
             (sinceK ? "after k=" + std::to_string(*sinceK) : std::string("from the start")) +
             (nextLoss < losses.size() ? ", more than reported" : ", with no loss reported"));

    // Only the bus can keep the restore from landing, and then capture says so.
    if (run.after != run.before && !RestoreFailed(run.err)) {
        // Names each register that differs, so one run can add up to three failures here.
        for (size_t i = 0; i < run.before.size(); ++i) {
            if (run.after[i] != run.before[i])
                fail(std::string(kRegisterNames[i]) + " left at " + Hex(run.after[i]) + ", was " +
                     Hex(run.before[i]) + ", and no failed restore reported");
        }
    }
    return verdict;
}

}  // namespace halvik::soak
