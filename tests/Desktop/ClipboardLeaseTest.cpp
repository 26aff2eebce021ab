/*
 * Checks the loan of the clipboard: taking a lease sets the present contents aside and puts a text
 * in their place, and restoring gives them back unless the clipboard has changed since. Restoring
 * can be immediate, wait for a condition or be forced for all pending leases by restoreAll(). The
 * tests use a fake board that can be made unreadable or refuse writes, and also check which kind
 * of failure a refused lease reports.
 */
#include "Desktop/ClipboardLease.h"

#include "fake/FakePasteboard.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class ClipboardLeaseTest : public ::testing::Test
{
protected:
    // A deferred restore may outlast its test. It has to end here, while the board it writes to
    // still exists.
    void TearDown() override { ClipboardLease::restoreAll(); }

    // Records a failure and returns null when the lease is refused, so callers that go on to use
    // the pointer rely on a board that accepts the loan.
    std::shared_ptr<ClipboardLease> take(const QString &text = u"pasted"_s)
    {
        auto lease = ClipboardLease::take(text, board);
        EXPECT_TRUE(lease.has_value());
        return lease ? *lease : nullptr;
    }

    // Why the lease was refused, or none when it was taken (and then given back).
    std::optional<InsertionFailure::Kind> refusal(const QString &text = u"pasted"_s)
    {
        const auto lease = ClipboardLease::take(text, board);
        if (lease) {
            (*lease)->restore();
            return std::nullopt;
        }
        return lease.error().kind;
    }

    FakePasteboard board;
};

TEST_F(ClipboardLeaseTest, SetsAsideEveryTypeAndGivesItBack)
{
    // Two items, the first with two types, so the comparison at the end also notices lost grouping
    // or order.
    const QList<Pasteboard::Item> user{{{u"text/plain"_s, "one"}, {u"text/html"_s, "<b>one</b>"}},
                                       {{u"image/png"_s, QByteArray(64, 'x')}}};
    board.copy(user);
    const auto lease = take();
    EXPECT_EQ(board.plainText(), u"pasted"_s);
    lease->restore();
    EXPECT_EQ(board.items(), user);
}

TEST_F(ClipboardLeaseTest, Exactly32MiBIsSetAsideOneByteMoreIsRefusedUntouched)
{
    // The limit applies to the sum of all types: two halves reach it exactly and are accepted, and
    // the one extra byte further down goes over it.
    const QByteArray half(ClipboardLease::maximumSavedBytes / 2, 'a');
    board.copy({{{u"a"_s, half}, {u"b"_s, half}}});
    take()->restore();
    board.copy({{{u"a"_s, half}, {u"b"_s, half + "!"}}});
    // An equal change count afterwards shows that the refusal did not write to the board at all,
    // not even the same contents.
    const qint64 change = board.changeCount();
    EXPECT_EQ(refusal(), InsertionFailure::Kind::clipboard);
    EXPECT_EQ(board.changeCount(), change);
}

TEST_F(ClipboardLeaseTest, UnreadableTypeIsRefused)
{
    board.copy({{{u"text/plain"_s, "one"}, {u"application/x-promise"_s, {}}}});
    board.setUnreadable(u"application/x-promise"_s);
    EXPECT_TRUE(refusal());
    EXPECT_EQ(board.plainText(), u"one"_s);
}

TEST_F(ClipboardLeaseTest, OwnTransientTextIsNeverSetAside)
{
    board.copy(FakePasteboard::text(u"user"_s));
    const auto first = take(u"first"_s);
    // Accepting this would set "first" aside as if it were the user's, and a later restore would
    // put it back in place of "user".
    EXPECT_TRUE(refusal(u"second"_s));
    first->restore();
    EXPECT_EQ(board.plainText(), u"user"_s);
    EXPECT_TRUE(take(u"third"_s));
}

TEST_F(ClipboardLeaseTest, EmptyClipboardIsEmptyAgain)
{
    take()->restore();
    EXPECT_TRUE(board.items().isEmpty());
}

TEST_F(ClipboardLeaseTest, ChangedClipboardIsNotOverwritten)
{
    board.copy(FakePasteboard::text(u"user"_s));
    const auto lease = take();
    // Stands for the user copying something during the loan; giving back the older contents would
    // destroy it.
    board.copy(FakePasteboard::text(u"newer"_s));
    lease->restore();
    EXPECT_EQ(board.plainText(), u"newer"_s);
}

TEST_F(ClipboardLeaseTest, FailedWriteIsRestoredAndRefused)
{
    board.copy(FakePasteboard::text(u"user"_s));
    board.setWriteFails(true);
    EXPECT_TRUE(refusal());
    // With writing possible again a new lease must succeed, so the failed attempt may not leave
    // anything behind that counts as a running loan.
    board.setWriteFails(false);
    EXPECT_TRUE(take());
}

TEST_F(ClipboardLeaseTest, DeferredRestoreWaitsForItsCondition)
{
    board.copy(FakePasteboard::text(u"user"_s));
    bool ready = false;
    // The returned pointer is dropped at the end of this statement, yet the restore stays pending:
    // it does not depend on the caller keeping the lease.
    take()->restore([&ready] { return ready; });
    EXPECT_TRUE(ClipboardLease::ownsCurrentChange());
    // Runs the event loop with the condition still false, so a restore that went by time alone
    // would show up here.
    QTest::qWait(250);
    EXPECT_EQ(board.plainText(), u"pasted"_s);
    ready = true;
    QTest::qWait(150);
    EXPECT_EQ(board.plainText(), u"user"_s);
    EXPECT_FALSE(ClipboardLease::ownsCurrentChange());
}

TEST_F(ClipboardLeaseTest, RestoreAllEndsEveryPendingLease)
{
    board.copy(FakePasteboard::text(u"user"_s));
    // This condition never holds, so only restoreAll() can end the lease.
    take()->restore([] { return false; });
    ClipboardLease::restoreAll();
    EXPECT_FALSE(ClipboardLease::ownsCurrentChange());
    EXPECT_EQ(board.plainText(), u"user"_s);
    // Gives anything still scheduled for the ended lease time to run, and checks that it does not
    // touch the clipboard again.
    QTest::qWait(150);
    EXPECT_EQ(board.plainText(), u"user"_s);
}

// Only a clipboard that is too big is called too big: one that cannot be read, still holds our
// own text or does not take the text is refused with a sentence that does not blame its size.
struct RefusalCase
{
    const char *name;
    // Puts the board in the refusing state; returns a lease that must stay taken meanwhile.
    std::shared_ptr<ClipboardLease> (*prepare)(FakePasteboard &board);
    // The failure expected from a second take() once the board has been prepared.
    InsertionFailure::Kind kind;
};

const RefusalCase kRefusalCases[] = {
    {"tooBig",
     [](FakePasteboard &board) {
         // A single type one byte over the limit, the only row whose message may speak of size.
         board.copy({{{u"a"_s, QByteArray(ClipboardLease::maximumSavedBytes + 1, 'a')}}});
         return std::shared_ptr<ClipboardLease>();
     },
     InsertionFailure::Kind::clipboard},
    {"unreadableType",
     [](FakePasteboard &board) {
         board.copy({{{u"text/plain"_s, "one"}, {u"image/png"_s, {}}}});
         board.setUnreadable(u"image/png"_s);
         return std::shared_ptr<ClipboardLease>();
     },
     InsertionFailure::Kind::clipboardUnavailable},
    {"ownTextStillOnIt",
     [](FakePasteboard &board) {
         board.copy(FakePasteboard::text(u"user"_s));
         // Keeps the first lease alive for the caller, so its text is still on the board at the
         // next attempt; null if even this one was refused.
         return ClipboardLease::take(u"first"_s, board).value_or(nullptr);
     },
     InsertionFailure::Kind::clipboardUnavailable},
    {"writeFails",
     [](FakePasteboard &board) {
         board.copy(FakePasteboard::text(u"user"_s));
         board.setWriteFails(true);
         return std::shared_ptr<ClipboardLease>();
     },
     InsertionFailure::Kind::clipboardUnavailable},
};

class ClipboardRefusal : public ClipboardLeaseTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ClipboardRefusal, NamesItsCause)
{
    const std::shared_ptr<ClipboardLease> held = GetParam().prepare(board);
    const auto lease = ClipboardLease::take(u"pasted"_s, board);
    ASSERT_FALSE(lease);
    EXPECT_EQ(lease.error().kind, GetParam().kind);
    const bool tooBig = GetParam().kind == InsertionFailure::Kind::clipboard;
    // Checked in both directions: the words must appear for the size failure and must be absent
    // for the others.
    EXPECT_EQ(message(lease.error()).contains(u"too big"_s), tooBig)
        << message(lease.error()).toStdString();
    // Only the row with our own text on the board hands over a lease; the others return null.
    if (held)
        held->restore();
}

INSTANTIATE_TEST_SUITE_P(ClipboardLease, ClipboardRefusal, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
