// The live axis display: signed samples as decimals, a failing axis on its
// own, and the timer id that drives it.
#include "controls.h"
#include "polling.h"
#include "session_checks.h"
#include "utility_session.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <gtest/gtest.h>

namespace ui = halvik::ui;
using namespace halvik::gui;

namespace {

using Texts = std::vector<std::string>;

struct SampleCase {
    const char *settings;
    Texts shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SampleCase; failures then name the settings.
void PrintTo(const SampleCase &c, std::ostream *out) { *out << c.settings; }

}  // namespace

class AxisSamples : public ::testing::TestWithParam<SampleCase> {};

// Read as unsigned, -32768 and -1 would show as 32768 and 65535; with their bytes swapped, 255 and
// 256 would show as -256 and 1.
INSTANTIATE_TEST_SUITE_P(Extremes, AxisSamples,
                         ::testing::Values(SampleCase{"axes=-32768,-1,0", {"-32768", "-1", "0"}},
                                           SampleCase{"axes=255,256,32767", {"255", "256", "32767"}}));

TEST_P(AxisSamples, ShowAsSignedDecimalsOnTheTimersTicks) {
    UtilitySession session(GetParam().settings);
    ASSERT_TRUE(StartsWorking(session));
    EXPECT_TRUE(ui::WaitUntil([&] { return AxisTexts(session) == GetParam().shown; }, kWindowTimeoutMs))
        << ::testing::PrintToString(AxisTexts(session));
}

TEST(AxisDisplay, FailingAxisShowsQuestionMarkWhileTheOthersShowNumbersInTheSameTick) {
    UtilitySession session("axes=10,-20,30;nack_register=0x32");
    ASSERT_TRUE(StartsWorking(session));
    // Emptied first so that no text from an earlier tick can pass for this one's.
    for (int field : ui::kAxisFields) {
        ui::SetText(session.Control(field), "");
    }
    session.Tick(ui::kAxisTimerId);
    EXPECT_EQ(AxisTexts(session), (Texts{"?", "-20", "30"}));
}

TEST(AxisDisplay, TimerTicksAboutEvery300Ms) {
    // Ten periods between the first X read counted and the eleventh: 3 s by the
    // timer, taken loosely because a loaded machine delays ticks.
    constexpr size_t kIntervals = 10;
    constexpr ULONGLONG kShortestMs = 2000;
    constexpr ULONGLONG kLongestMs = 6000;
    UtilitySession session("axes=1,2,3");
    ASSERT_TRUE(StartsWorking(session));
    // X alone is counted, because one tick reads all three axes and would otherwise count three
    // times.
    auto xReads = [&](size_t mark) {
        size_t count = 0;
        for (const auto &event : session.Log().Since(mark).events) {
            count += event.kind == LogEvent::Kind::Transaction && IsAxisRead(event.transaction) &&
                     event.transaction.command == 0x32;
        }
        return count;
    };
    const size_t mark = session.Log().Mark();
    ASSERT_TRUE(ui::WaitUntil([&] { return xReads(mark) >= 1; }, kWindowTimeoutMs)) << "no tick";
    const ULONGLONG first = GetTickCount64();
    // The mark is unchanged, so the first read counts again: eleven reads enclose ten intervals.
    // This wait's time limit is also the upper bound on the pace.
    ASSERT_TRUE(ui::WaitUntil([&] { return xReads(mark) >= kIntervals + 1; }, kLongestMs))
        << "fewer than " << kIntervals << " more ticks in " << kLongestMs << " ms";
    const ULONGLONG elapsed = GetTickCount64() - first;
    // Ten periods of 300 ms take 3000 ms; the bound still passes an average of 200 ms.
    EXPECT_GE(elapsed, kShortestMs) << kIntervals << " ticks came too fast";
}

TEST(AxisDisplay, OnlyTimerIdOneReadsTheAxes) {
    // No timer of its own runs in this state, so every tick is the test's.
    UtilitySession session("no_device");
    ASSERT_TRUE(StartsWithMessage(session, ui::kInitializeFailed));
    const size_t mark = session.Log().Mark();
    // 0x101 has 1 as its low byte, so it would catch a comparison that drops the upper bits.
    for (std::uintptr_t otherId : {std::uintptr_t{0}, std::uintptr_t{2}, std::uintptr_t{0x101}}) {
        session.Tick(otherId);
    }
    EXPECT_EQ(AxisTexts(session), (Texts{"", "", ""}));
    EXPECT_EQ(session.Log().Since(mark).portAccesses, 0u);

    // The same session does read on the right id, so the silence above came from the ids. The mark
    // still stands, and the list also shows that a failed X read does not stop Y and Z.
    session.Tick(ui::kAxisTimerId);
    EXPECT_EQ(AxisTexts(session), (Texts{"?", "?", "?"}));
    EXPECT_EQ(Describe(session.Log().Since(mark).events),
              (Texts{"read word 32", "read word 34", "read word 36"}));
}
