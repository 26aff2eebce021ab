/*
 * Exercises the single-value slots of the shared store: the dictation command, the engine state
 * and the pending text target. Commands are built at an age relative to a fixed clock, put in the
 * slot, and then issued, cleared or taken, after which the slot is read back. The engine state and
 * the target go through a similar round trip, with the raw defaults inspected to see what was
 * written or removed. Where a test expects an empty key list, it covers the other slots too and
 * not just the one at hand.
 */
#include "StoreFixture.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Kind = DictationCommand::Kind;

namespace {

const QDateTime now = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);
const QUuid document = QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);

// A positive age puts the time in the past and a negative one in the future: 10 gives 09:59:50 and
// -30 gives 10:00:30 on the fixed clock.
DictationCommand command(const QString &id, Kind kind, double secondsAgo)
{
    return DictationCommand(id, kind, u"clean"_s, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt,
                            now.addMSecs(qint64(-secondsAgo * 1000)));
}

class SharedStoreSlots : public test::StoreFixture
{
protected:
    std::optional<QString> storedCommandID()
    {
        const std::optional<DictationCommand> current = store().command();
        return current ? std::optional(current->id) : std::nullopt;
    }
};

struct IssueCase
{
    const char *name;
    std::optional<Kind::Value> pending;
    double pendingAge;
    Kind::Value next;
    bool force;
    bool written;
};

// Ten seconds still counts as fresh and sixteen as stale, so the limit for a cancel lies between
// these two rows. A cancel dated 30 seconds ahead also blocks a start. The age is ignored where
// nothing is pending.
const IssueCase kIssueCases[] = {
    {"intoAnEmptySlot", std::nullopt, 0, Kind::start, false, true},
    {"startRefusedOverFreshCancel", Kind::cancel, 10, Kind::start, false, false},
    {"replyRefusedOverFreshStop", Kind::stop, 10, Kind::replyScreenshot, false, false},
    {"stopReplacesFreshCancel", Kind::cancel, 10, Kind::stop, false, true},
    {"cancelReplacesFreshStop", Kind::stop, 1, Kind::cancel, false, true},
    {"startReplacesStaleCancel", Kind::cancel, 16, Kind::start, false, true},
    {"startRefusedOverFutureCancel", Kind::cancel, -30, Kind::start, false, false},
    {"startReplacesFreshStart", Kind::start, 1, Kind::start, false, true},
    {"forcedStartReplacesFreshCancel", Kind::cancel, 1, Kind::start, true, true},
};

class IssueCommand : public SharedStoreSlots, public testing::WithParamInterface<IssueCase>
{
};

TEST_P(IssueCommand, NeverOverwritesAFreshStopWithAStart)
{
    const IssueCase &row = GetParam();
    // Seeds the slot through the plain setter, before issueCommand is judged against it.
    if (row.pending)
        store().setCommand(command(u"pending"_s, *row.pending, row.pendingAge));

    EXPECT_EQ(store().issueCommand(command(u"next"_s, row.next, 0), now, row.force), row.written);

    // A refused command must leave the earlier one in place, so the boolean result and the slot
    // are checked against the same row.
    const std::optional<QString> expected =
        row.written ? std::optional(u"next"_s)
                    : (row.pending ? std::optional(u"pending"_s) : std::nullopt);
    EXPECT_EQ(storedCommandID(), expected);
}

INSTANTIATE_TEST_SUITE_P(Slots, IssueCommand, testing::ValuesIn(kIssueCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(SharedStoreSlots, TheCommandIsAnOwnedJsonRecord)
{
    const DictationCommand issued = command(u"c1"_s, Kind::start, 0);
    store().setCommand(issued);
    const std::optional<QByteArray> data = defaults().data(store().ownerKey(u"dictation.command"));
    ASSERT_TRUE(data);
    EXPECT_EQ(store().command(), issued);

    store().setCommand(std::nullopt);
    // Clearing removes the key itself instead of leaving an empty record behind.
    EXPECT_TRUE(defaults().keys().isEmpty());
}

TEST_F(SharedStoreSlots, ClearingByIdLeavesANewerCommand)
{
    EXPECT_FALSE(store().clearCommand(u"c1"_s));

    store().setCommand(command(u"c2"_s, Kind::start, 0));
    EXPECT_FALSE(store().clearCommand(u"c1"_s));
    // The id is matched by exact case, so C2 does not clear c2.
    EXPECT_FALSE(store().clearCommand(u"C2"_s));
    EXPECT_EQ(storedCommandID(), u"c2"_s);

    EXPECT_TRUE(store().clearCommand(u"c2"_s));
    EXPECT_TRUE(defaults().keys().isEmpty());
}

TEST_F(SharedStoreSlots, TakingACommandEmptiesTheSlot)
{
    EXPECT_EQ(store().takeCommand(), std::nullopt);
    EXPECT_TRUE(defaults().keys().isEmpty());

    const DictationCommand issued = command(u"c1"_s, Kind::stop, 0);
    store().setCommand(issued);
    // Taking returns the whole record and removes it, so a second take finds nothing.
    EXPECT_EQ(store().takeCommand(), issued);
    EXPECT_EQ(store().command(), std::nullopt);
    EXPECT_EQ(store().takeCommand(), std::nullopt);
}

TEST_F(SharedStoreSlots, TheEngineStateReadsIdleUntilOneIsStored)
{
    EXPECT_EQ(store().engineState(), EngineState::idle());

    // A record holding nothing but the phase must decode; its absent fields read as those of the
    // idle state.
    defaults().setValue(store().ownerKey(u"engine.state"), QByteArray(R"({"phase":"idle"})"));
    EXPECT_EQ(store().engineState(), EngineState::idle());

    const EngineState recording(EnginePhase::recording, u"go"_s, std::nullopt, u"c1"_s,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, now);
    store().setEngineState(recording);
    EXPECT_EQ(store().engineState(), recording);

    // Another owner has its own copy, set to idle by the switch.
    ASSERT_TRUE(store().activateAccount(QUrl(u"https://api.kelvanor.com"_s), u"a1"_s, false));
    EXPECT_EQ(store().engineState().phase, EnginePhase::idle);
    EXPECT_EQ(store().engineState().activeCommandID, std::nullopt);
}

TEST_F(SharedStoreSlots, ThePendingTargetIsAnOwnedJsonRecord)
{
    EXPECT_EQ(store().pendingTarget(), std::nullopt);

    const KeyboardTextTarget target(document, u"Hi "_s, std::nullopt, u"there"_s);
    store().setPendingTarget(target);
    EXPECT_TRUE(defaults().data(store().ownerKey(u"keyboard.pendingTarget")));
    EXPECT_EQ(store().pendingTarget(), target);

    store().setPendingTarget(std::nullopt);
    EXPECT_TRUE(defaults().keys().isEmpty());
}

} // namespace
