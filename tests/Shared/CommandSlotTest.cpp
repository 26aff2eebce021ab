/*
 * Checks when a new dictation command may take the place of one still waiting. A fresh stop or
 * cancel gives way only to another stop or cancel, or to force; an empty slot, an old command or
 * one of another kind can be replaced at once. Ages are counted from one fixed time, so the
 * results do not depend on the real clock. The last test covers which kinds are stop-like and how
 * an acknowledgement is matched by id.
 */
#include "Shared/CommandSlot.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Kind = DictationCommand::Kind;

namespace {

const QDateTime now = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);

// Places the command's time relative to now: 10 gives ten seconds earlier, and -60 gives a minute
// in the future. The seconds are turned into milliseconds first, so fractions survive down to that
// unit.
DictationCommand command(Kind kind, double secondsAgo)
{
    return DictationCommand(u"c-"_s + kind.toRaw(), kind, u"clean"_s, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            now.addMSecs(qint64(-secondsAgo * 1000)));
}

struct ReplaceCase
{
    const char *name;
    std::optional<Kind::Value> pending;
    double pendingAge;
    Kind::Value next;
    bool force;
    bool replaces;
};

// The freshness limit is inclusive: a cancel aged 15 seconds still blocks a start, and one aged 16
// does not. A negative age also counts as fresh, so a command stamped in the future stays
// protected.
const ReplaceCase kReplaceCases[] = {
    {"emptySlot", std::nullopt, 0, Kind::start, false, true},
    {"freshCancelKeepsOutStart", Kind::cancel, 10, Kind::start, false, false},
    {"freshStopKeepsOutReply", Kind::stop, 10, Kind::replyScreenshot, false, false},
    {"freshCancelTakesStop", Kind::cancel, 10, Kind::stop, false, true},
    {"freshStopTakesCancel", Kind::stop, 0, Kind::cancel, false, true},
    {"cancelAtTheFreshnessLimit", Kind::cancel, 15, Kind::start, false, false},
    {"staleCancelTakesAnything", Kind::cancel, 16, Kind::start, false, true},
    {"futureCancelIsFresh", Kind::cancel, -60, Kind::start, false, false},
    {"forcedOverFreshCancel", Kind::cancel, 1, Kind::start, true, true},
    {"freshStartIsReplaced", Kind::start, 1, Kind::start, false, true},
    {"freshReplyIsReplaced", Kind::replyScreenshot, 1, Kind::cancel, false, true},
};

class ReplacePending : public testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplacePending, ProtectsAFreshStopOrCancel)
{
    const ReplaceCase &row = GetParam();
    // Without a pending kind the age is ignored and the slot is passed as empty.
    const std::optional<DictationCommand> pending =
        row.pending ? std::optional(command(*row.pending, row.pendingAge)) : std::nullopt;
    EXPECT_EQ(CommandSlot::canReplace(pending, command(row.next, 0), now, row.force), row.replaces);
}

INSTANTIATE_TEST_SUITE_P(CommandSlot, ReplacePending, testing::ValuesIn(kReplaceCases),
                         [](const auto &info) { return info.param.name; });

TEST(CommandSlot, StopLikeKindsAndAcknowledgement)
{
    EXPECT_TRUE(CommandSlot::isStopLike(Kind::stop));
    EXPECT_TRUE(CommandSlot::isStopLike(Kind::cancel));
    EXPECT_FALSE(CommandSlot::isStopLike(Kind::start));
    EXPECT_FALSE(CommandSlot::isStopLike(Kind::replyScreenshot));

    EXPECT_TRUE(CommandSlot::isAcknowledged(u"c1"_s, u"c1"_s));
    EXPECT_FALSE(CommandSlot::isAcknowledged(u"c1"_s, u"c2"_s));
    EXPECT_FALSE(CommandSlot::isAcknowledged(u"c1"_s, std::nullopt));
    // An empty id must not match a missing acknowledgement, or a command without an id would look
    // as if it had been handled.
    EXPECT_FALSE(CommandSlot::isAcknowledged(QString(), std::nullopt));
}

} // namespace
