// The status line and the names saves get.
#include "ScopeSaveName.h"
#include "ScopeStatusText.h"
#include "scope_test_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace halvik::scope_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One status and the pieces its text must and must not contain. The pieces are looked up one by
// one, so their order in the line is not checked.
struct StatusCase
{
    const char* name;
    ScopeStatus status;
    SampleUnit units;
    std::vector<std::string> shows;
    std::vector<std::string> omits;
};

TEST(ScopeStatusText, SaysWhatTheScopeHasSeen)
{
    ScopeStatus running;
    running.rateHz = 800;
    running.samples = 48000;
    // In g these counts are -3 / 256 = -0.012, 128 / 256 = 0.500 and 256 / 256 = 1.000; raw, they
    // appear as they stand.
    running.latest = {{-3, 128, ONE_G}};
    // The variants are copied from the finished running status, so each differs from it only in
    // the fields set afterwards.
    ScopeStatus lost = running;
    lost.overruns = 2;
    lost.samplesLost = 57;
    ScopeStatus failing = running;
    failing.busFailure = "bus busy for 1 s";
    // Starts from the defaults instead, as it must have no latest sample. Its rate has eight
    // decimals, all of which the text must show.
    ScopeStatus fresh;
    fresh.rateHz = 0.09765625;
    ScopeStatus frozenSaved = running;
    frozenSaved.frozen = true;
    frozenSaved.notice = "saved gsensor-scope-x.csv and .svg";
    // The omitted pieces matter as much as the shown ones: without a loss the word lost stays
    // away, and a bus failure replaces the running note but keeps the sample count.
    const StatusCase cases[] = {
        {"running in g", running, SampleUnit::G,
         {"800 Hz", "48000 samples", "0 overruns", "X -0.012  Y 0.500  Z 1.000 g", "bus running"},
         {"lost", "frozen"}},
        {"running raw", running, SampleUnit::Raw, {"X -3  Y 128  Z 256 counts"}, {}},
        {"losses", lost, SampleUnit::G, {"2 overruns (about 57 samples lost)"}, {}},
        {"bus failure", failing, SampleUnit::G, {"bus: bus busy for 1 s, retrying", "48000 samples"}, {"running"}},
        {"no sample yet", fresh, SampleUnit::G, {"0.09765625 Hz", "0 samples", "no sample yet"}, {}},
        {"frozen, saved", frozenSaved, SampleUnit::G, {"frozen", "saved gsensor-scope-x.csv and .svg"}, {}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ScopeStatusText(c.status, SampleUnits(c.units, FullResolution2G()));
        // EXPECT and not ASSERT, so one run reports all missing pieces of all cases.
        for (const std::string& shown : c.shows)
            EXPECT_THAT(text, HasSubstr(shown));
        for (const std::string& omitted : c.omits)
            EXPECT_THAT(text, Not(HasSubstr(omitted)));
    }
}

TEST(ScopeSaveStem, IsStampedWithTheLocalTime)
{
    const LocalTime time{2026, 3, 7, 9, 5, 1};
    // No name is taken here, so the stem has no number. Month, day and time are padded to two
    // digits: 9:05:01 becomes 090501, which keeps names in time order when sorted.
    EXPECT_EQ(ScopeSaveStem(time, [](const std::string&) { return false; }), "gsensor-scope-20260307-090501");
}

TEST(ScopeSaveStem, NumbersASecondSaveInTheSameSecond)
{
    const LocalTime time{2026, 12, 15, 23, 59, 59};
    // The plain stem and -2 are both taken. Numbering starts at 2 and goes on until a name is
    // free, here -3.
    std::set<std::string> taken = {"gsensor-scope-20261215-235959", "gsensor-scope-20261215-235959-2"};
    EXPECT_EQ(ScopeSaveStem(time, [&](const std::string& stem) { return taken.count(stem) != 0; }),
              "gsensor-scope-20261215-235959-3");
}

TEST(SystemWallClock, GivesAPlausibleLocalTime)
{
    const LocalTime now = SystemWallClock().Now();
    // The real clock allows only loose bounds. They still catch a year counted from 1900, and in
    // January a month counted from 0.
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    // 60 leaves room for a leap second.
    EXPECT_LE(now.second, 60);
}

} // namespace
} // namespace halvik::scope_test
