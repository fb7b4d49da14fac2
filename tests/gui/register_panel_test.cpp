// The register panel: reads of the selected register, writes that the library
// accepts or refuses, and the check of the typed value before any write.
#include "controls.h"
#include "polling.h"
#include "session_checks.h"
#include "utility_session.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>

namespace ui = halvik::ui;
using namespace halvik::gui;

namespace {

// The value a Win32 combo box gives for no selection (CB_ERR), also used here to clear one.
constexpr int kNoSelection = -1;
// Index 0 is register 0x00. From index 1 on the register is 28 plus the index: 1 gives 29 = 0x1D,
// and 29 gives 57 = 0x39.
constexpr int kThreshTapIndex = 1;  // register 0x1D, writable

// Goes through RegisterTraffic because the axis timer keeps reading while a test runs. Its reads
// would otherwise turn up at random among those the click caused.
std::vector<std::string> RegisterTrafficSince(const UtilitySession &session, size_t mark) {
    return RegisterTraffic(session.Log().Since(mark).events);
}

using Traffic = std::vector<std::string>;

}  // namespace

// The cases sit at both ends of the list and on each side of the gap between 0x00 and 0x1D, where
// a wrong step from index to register would show.
TEST(RegisterPanelRead, ReadsTheRegisterOfTheSelectedIndex) {
    UtilitySession session("register=0x1D:0x05;register=0x38:0xAB;register=0x39:0x7F");
    ASSERT_TRUE(StartsWorking(session));
    struct Case {
        int index;
        const char *read;
        const char *shown;
    };
    const Case cases[] = {{0, "read 00", "E5"}, {1, "read 1D", "05"}, {28, "read 38", "AB"}, {29, "read 39", "7F"}};
    for (const Case &c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        // Selecting comes before the mark, so the traffic compared is that of the button alone.
        ui::SelectComboIndex(session.Control(ui::kRegIndexCombo), c.index);
        const size_t mark = session.Log().Mark();
        const ButtonOutcome outcome = session.Press(ui::kReadButton);
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.box.has_value());
        EXPECT_EQ(session.Text(ui::kReadValueField), c.shown);
        EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{c.read});
    }
}

TEST(RegisterPanelRead, WithoutSelectionShowsQuestionMarkAndReadsNoRegister) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    HWND combo = session.Control(ui::kRegIndexCombo);
    struct Case {
        const char *how;
        void (*clearSelection)(HWND combo);
    };
    // Two routes to the same state: the selection cleared by message, and typed text that matches
    // no entry. The assertion after clearSelection checks that both really end with no selection.
    const Case cases[] = {
        {"selection set to none", [](HWND c) { ui::SelectComboIndex(c, kNoSelection); }},
        {"text typed into the choice box", [](HWND c) { ui::TypeText(ui::ComboEditField(c), "x"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // A successful read first puts "E5" in the field, so the "?" expected later can only come
        // from the second click, not from an earlier round.
        ui::SelectComboIndex(combo, 0);
        ASSERT_EQ(session.Press(ui::kReadButton).finished, true);
        ASSERT_EQ(session.Text(ui::kReadValueField), "E5");

        c.clearSelection(combo);
        ASSERT_EQ(ui::ComboSelection(combo), kNoSelection);
        const size_t mark = session.Log().Mark();
        const ButtonOutcome outcome = session.Press(ui::kReadButton);
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.box.has_value());
        EXPECT_EQ(session.Text(ui::kReadValueField), "?");
        EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{});
    }
}

TEST(RegisterPanelWrite, AcceptedWriteReachesTheDeviceAndChangesNoField) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    ui::SelectComboIndex(session.Control(ui::kRegIndexCombo), kThreshTapIndex);
    ui::SetText(session.Control(ui::kWriteValueField), "5A");
    // Taken before the write to show that the map is a snapshot, which changes only on Refresh.
    const auto mapBefore = MapRows(session);
    const size_t mark = session.Log().Mark();

    const ButtonOutcome outcome = session.Press(ui::kWriteButton);
    ASSERT_TRUE(outcome.finished);
    // The box text is streamed only when the expectation fails, which is when a box exists, so the
    // empty optional is never dereferenced.
    EXPECT_FALSE(outcome.box.has_value()) << outcome.box->text;
    EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{"write 1D=5A"});
    // The write does not echo 5A into the read field. It appears there only after the Read below,
    // which also shows that the device kept the byte.
    EXPECT_EQ(session.Text(ui::kReadValueField), "0A");
    EXPECT_EQ(MapRows(session), mapBefore) << "the map changed before a refresh";

    ASSERT_TRUE(session.Press(ui::kReadButton).finished);
    EXPECT_EQ(session.Text(ui::kReadValueField), "5A");
    ASSERT_TRUE(session.Press(ui::kRefreshButton).finished);
    const auto mapAfter = MapRows(session);
    ASSERT_EQ(mapAfter.size(), 31u);
    // Row 2 is register 0x1D and column 3 holds the value, with the map's trailing space.
    EXPECT_EQ(mapAfter[2][3], "5A ");
}

// The library turns these registers down before the bus is used, so the user sees a failure box
// while the log shows no register traffic.
TEST(RegisterPanelWrite, RefusedByTheLibraryShowsTheFailureWithoutBusTraffic) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    HWND combo = session.Control(ui::kRegIndexCombo);
    // DEVID, ACT_TAP_STATUS, INT_SOURCE, DATA_X0, DATA_Z1, FIFO_STATUS, and no
    // selection at all (register 27).
    for (int index : {0, 15, 20, 22, 27, 29, kNoSelection}) {
        SCOPED_TRACE("index " + std::to_string(index));
        ui::SelectComboIndex(combo, index);
        // 11 is a valid byte, so the refusal is due to the register and not to the typed text.
        ui::SetText(session.Control(ui::kWriteValueField), "11");
        const std::string readBefore = session.Text(ui::kReadValueField);
        const size_t mark = session.Log().Mark();

        const ButtonOutcome outcome = session.Press(ui::kWriteButton);
        ASSERT_TRUE(outcome.box.has_value());
        EXPECT_EQ(outcome.box->text, ui::kWriteFailed);
        EXPECT_EQ(outcome.box->owner, session.Dialog());
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{});
        // A refused write leaves the selection, the typed text and the last value read as they
        // were, so the user can correct the choice and try again.
        EXPECT_EQ(ui::ComboSelection(combo), index);
        EXPECT_EQ(session.Text(ui::kWriteValueField), "11");
        EXPECT_EQ(session.Text(ui::kReadValueField), readBefore);
    }
}

// Ends in the same message as a refusal by the library, but here the transaction is in the log:
// the write went out and the device did not acknowledge it.
TEST(RegisterPanelWrite, RefusedByTheDeviceShowsTheFailureAfterItsTransaction) {
    UtilitySession session("nack_register=0x1D");
    ASSERT_TRUE(StartsWorking(session));
    ui::SelectComboIndex(session.Control(ui::kRegIndexCombo), kThreshTapIndex);
    ui::SetText(session.Control(ui::kWriteValueField), "5A");
    const size_t mark = session.Log().Mark();

    const ButtonOutcome outcome = session.Press(ui::kWriteButton);
    ASSERT_TRUE(outcome.box.has_value());
    EXPECT_EQ(outcome.box->text, ui::kWriteFailed);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{"write 1D=5A"});
}

TEST(DegradedPanel, ReadAndWriteEachTryToBindTheLibraryAnew) {
    UtilitySession session("driver_closed");
    ASSERT_TRUE(StartsWithMessage(session, ui::kLoadLibraryFailed));
    // The second round shows that a failed attempt is not remembered: each click has to log its
    // own "OPEN 0".
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        size_t mark = session.Log().Mark();
        const ButtonOutcome read = session.Press(ui::kReadButton);
        ASSERT_TRUE(read.finished);
        EXPECT_FALSE(read.box.has_value());
        EXPECT_EQ(session.Text(ui::kReadValueField), "?");
        ParsedLog log = session.Log().Since(mark);
        EXPECT_EQ(Describe(log.events), Traffic{"OPEN 0"}) << "the read did not try to bind";
        EXPECT_EQ(log.portAccesses, 0u);

        // A fresh mark separates the write's attempt from the read's. One mark for both would let
        // two attempts by the read hide a missing one by the write.
        mark = session.Log().Mark();
        const ButtonOutcome write = session.Press(ui::kWriteButton);
        ASSERT_TRUE(write.box.has_value());
        EXPECT_EQ(write.box->text, ui::kWriteFailed);
        EXPECT_TRUE(write.finished);
        log = session.Log().Since(mark);
        EXPECT_EQ(Describe(log.events), Traffic{"OPEN 0"}) << "the write did not try to bind";
        EXPECT_EQ(log.portAccesses, 0u);
    }
}

// Typed values through the write button: valid text writes exactly its byte,
// anything else writes nothing and says so.
struct WriteTextCase {
    // The text exactly as it is put in the field, spaces included.
    const char *text;
    int byte;  // kRejected: not a byte in hexadecimal
};
// Lies outside 0 to 255, so it cannot be mistaken for an expected byte.
constexpr int kRejected = -1;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriteTextCase. It makes a failing case show its text in quotes, where spaces can be seen.
void PrintTo(const WriteTextCase &c, std::ostream *out) { *out << '"' << c.text << '"'; }

class WriteValueCheck : public ::testing::TestWithParam<WriteTextCase> {
protected:
    // One program serves every case: each sets its own text and looks only at
    // what its own click did.
    static void SetUpTestSuite() {
        session_ = std::make_unique<UtilitySession>("");
        // The result is kept rather than asserted here, so that SetUp can fail each case with the
        // reason the start failed.
        started_ = StartsWorking(*session_);
    }
    // Ends the program with the suite instead of leaving it to the destruction of statics at
    // process exit.
    static void TearDownTestSuite() { session_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(started_);
        // The expected traffic names register 1D, so each case selects it again and does not
        // depend on what ran before.
        ui::SelectComboIndex(session_->Control(ui::kRegIndexCombo), kThreshTapIndex);
    }

    static std::unique_ptr<UtilitySession> session_;
    static ::testing::AssertionResult started_;
};

// Empty until SetUpTestSuite runs. The start result below begins as a failure, so no case can go
// on to use the session before it has started.
std::unique_ptr<UtilitySession> WriteValueCheck::session_;
::testing::AssertionResult WriteValueCheck::started_ = ::testing::AssertionFailure() << "not started";

// An optional 0x in either case, digits in either case and spaces at the ends are accepted.
// Leading zeros do not count against the text: "0x0000FF" is still 255, so the value is limited
// and not the length.
INSTANTIATE_TEST_SUITE_P(
    Valid, WriteValueCheck,
    ::testing::Values(WriteTextCase{"FF", 0xFF}, WriteTextCase{"0xFF", 0xFF}, WriteTextCase{"ff", 0xFF},
                      WriteTextCase{"0A", 0x0A}, WriteTextCase{"0X1f", 0x1F}, WriteTextCase{"0", 0x00},
                      WriteTextCase{"FF ", 0xFF}, WriteTextCase{"  0A", 0x0A}, WriteTextCase{" 7 ", 0x07},
                      WriteTextCase{"0x0000FF", 0xFF}, WriteTextCase{"000000FF", 0xFF}));

// Covers stray letters, values over a byte ("100" is 256, one past FF), no digits at all, a space
// between digits, and a prefix lacking its digit or its zero. "-1" is here because an unsigned
// conversion cut to a byte would turn it into FF.
INSTANTIATE_TEST_SUITE_P(
    Rejected, WriteValueCheck,
    ::testing::Values(WriteTextCase{"1G", kRejected}, WriteTextCase{"G1", kRejected},
                      WriteTextCase{"123", kRejected}, WriteTextCase{"100", kRejected},
                      WriteTextCase{"0x100", kRejected}, WriteTextCase{"", kRejected},
                      WriteTextCase{"   ", kRejected}, WriteTextCase{"0x", kRejected},
                      WriteTextCase{"F F", kRejected}, WriteTextCase{"-1", kRejected},
                      WriteTextCase{"x1F", kRejected}));

TEST_P(WriteValueCheck, WritesExactlyTheTypedByteOrNothing) {
    const WriteTextCase &c = GetParam();
    UtilitySession &session = *session_;
    HWND writeField = session.Control(ui::kWriteValueField);
    ui::SetText(writeField, c.text);
    // Makes sure the field holds the text unchanged, so the outcome belongs to this case and not
    // to a shortened or altered string.
    ASSERT_EQ(session.Text(ui::kWriteValueField), c.text);
    const size_t mark = session.Log().Mark();

    const ButtonOutcome outcome = session.Press(ui::kWriteButton);
    ASSERT_TRUE(outcome.finished);
    if (c.byte != kRejected) {
        EXPECT_FALSE(outcome.box.has_value()) << outcome.box->text;
        char expected[16];
        // Two digits with leading zeros, as the log describes a write: "0" is expected as "write
        // 1D=00".
        std::snprintf(expected, sizeof expected, "write 1D=%02X", c.byte);
        EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{expected});
        return;
    }
    ASSERT_TRUE(outcome.box.has_value()) << "no message box";
    EXPECT_NE(outcome.box->text, "");
    // Bad text needs its own message. The general write failure would suggest that the library or
    // the device had refused a valid byte.
    EXPECT_NE(outcome.box->text, ui::kWriteFailed);
    EXPECT_EQ(outcome.box->owner, session.Dialog());
    EXPECT_EQ(RegisterTrafficSince(session, mark), Traffic{});
    EXPECT_EQ(session.Text(ui::kWriteValueField), c.text);
    // After the box closes, the field has the focus and its whole text is selected, so typing
    // replaces it. For "123" the selection runs from 0 to 3, and for empty text from 0 to 0.
    EXPECT_EQ(ui::FocusedWindow(writeField), writeField);
    const ui::TextSelection selection = ui::EditSelection(writeField);
    EXPECT_EQ(selection.start, 0);
    EXPECT_EQ(selection.end, static_cast<int>(std::string(c.text).size()));
}
