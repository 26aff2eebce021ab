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
    void TearDown() override { ClipboardLease::restoreAll(); }

    std::shared_ptr<ClipboardLease> take(const QString &text = u"pasted"_s)
    {
        auto lease = ClipboardLease::take(text, board);
        EXPECT_TRUE(lease.has_value());
        return lease ? *lease : nullptr;
    }

    bool refused(const QString &text = u"pasted"_s)
    {
        const auto lease = ClipboardLease::take(text, board);
        return !lease && lease.error() == InsertionFailure{InsertionFailure::Kind::clipboard};
    }

    FakePasteboard board;
};

TEST_F(ClipboardLeaseTest, SetsAsideEveryTypeAndGivesItBack)
{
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
    const QByteArray half(ClipboardLease::maximumSavedBytes / 2, 'a');
    board.copy({{{u"a"_s, half}, {u"b"_s, half}}});
    take()->restore();
    board.copy({{{u"a"_s, half}, {u"b"_s, half + "!"}}});
    const qint64 change = board.changeCount();
    EXPECT_TRUE(refused());
    EXPECT_EQ(board.changeCount(), change);
}

TEST_F(ClipboardLeaseTest, UnreadableTypeIsRefused)
{
    board.copy({{{u"text/plain"_s, "one"}, {u"application/x-promise"_s, {}}}});
    board.setUnreadable(u"application/x-promise"_s);
    EXPECT_TRUE(refused());
    EXPECT_EQ(board.plainText(), u"one"_s);
}

TEST_F(ClipboardLeaseTest, OwnTransientTextIsNeverSetAside)
{
    board.copy(FakePasteboard::text(u"user"_s));
    const auto first = take(u"first"_s);
    EXPECT_TRUE(refused(u"second"_s));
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
    board.copy(FakePasteboard::text(u"newer"_s));
    lease->restore();
    EXPECT_EQ(board.plainText(), u"newer"_s);
}

TEST_F(ClipboardLeaseTest, FailedWriteIsRestoredAndRefused)
{
    board.copy(FakePasteboard::text(u"user"_s));
    board.setWriteFails(true);
    EXPECT_TRUE(refused());
    board.setWriteFails(false);
    EXPECT_TRUE(take());
}

TEST_F(ClipboardLeaseTest, DeferredRestoreWaitsForItsCondition)
{
    board.copy(FakePasteboard::text(u"user"_s));
    bool ready = false;
    take()->restore([&ready] { return ready; });
    EXPECT_TRUE(ClipboardLease::ownsCurrentChange());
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
    take()->restore([] { return false; });
    ClipboardLease::restoreAll();
    EXPECT_FALSE(ClipboardLease::ownsCurrentChange());
    EXPECT_EQ(board.plainText(), u"user"_s);
    QTest::qWait(150);
    EXPECT_EQ(board.plainText(), u"user"_s);
}

} // namespace
