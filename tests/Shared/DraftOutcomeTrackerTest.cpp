/*
 * Follows a draft from its insertion to the event that settles it as deleted, edited, kept, undone
 * or restyled. The fixture plays the text field: it keeps the field's content beside the tracker
 * and passes it along with each deletion. Times are offsets from a fixed start, so the two minute
 * window is tested without waiting. The last test checks the JSON form of the event.
 */
#include "Shared/DraftOutcomeTracker.h"
#include "Codec/JsonCodec.h"
#include "Shared/TelemetryLabels.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using OutcomeKind = DraftOutcomeEvent::Kind;

namespace {

class DraftOutcomeTrackerTest : public testing::Test
{
protected:
    // Turns seconds into whole milliseconds, so at(2.5) is 2500 ms after the start.
    QDateTime at(double seconds) const { return m_start.addMSecs(qint64(seconds * 1000)); }

    // Inserts text after a prefix that stays in the field.
    void insert(const QString &text, double seconds = 0)
    {
        // Expects no event, so this helper fits only while no earlier draft is being tracked.
        EXPECT_FALSE(m_tracker.trackInsertion(text, u"keyboard"_s, u"clean"_s, u"local"_s,
                                              u"on-device"_s, at(seconds)));
        m_field = u"Dear Sam, "_s + text;
    }

    // One backspace at the end of a field of plain letters, seen with the text before it.
    std::optional<DraftOutcomeEvent> backspace(double seconds)
    {
        // The tracker has to see the text while the character is still there, so the field is
        // shortened only afterwards.
        const std::optional<DraftOutcomeEvent> event =
            m_tracker.noteDeletion(QStringView(m_field), at(seconds));
        // Removes one UTF-16 unit, which would cut an emoji in half; that is why the helper is
        // limited to plain letters.
        m_field.chop(1);
        return event;
    }

    const QDateTime m_start = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);
    DraftOutcomeTracker m_tracker;
    QString m_field;
};

TEST_F(DraftOutcomeTrackerTest, DeletingEveryCharacterSettlesAsDeleted)
{
    insert(u"twelve chars"_s);
    // The draft has 12 characters, so 11 deletions leave one and must not settle it yet.
    for (int step = 0; step < 11; ++step)
        EXPECT_FALSE(backspace(1));
    const std::optional<DraftOutcomeEvent> event = backspace(2.5);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, OutcomeKind::deleted);
    EXPECT_EQ(event->deletedShare, 1.0);
    // Counted from the insertion, not from the first deletion.
    EXPECT_EQ(event->settledAfterMs, 2500);
    EXPECT_EQ(event->source, u"keyboard"_s);
    EXPECT_EQ(event->rewrite, u"local"_s);
    EXPECT_EQ(TelemetryLabels::deletedShareBucket(event->deletedShare), "all"_L1);
    EXPECT_FALSE(m_tracker.isTracking());
}

TEST_F(DraftOutcomeTrackerTest, CharactersAreWhatOneBackspaceRemoves)
{
    insert(u"ok 👍🏽"_s);
    // The thumb and its skin tone are four UTF-16 units but one visible character, so the length
    // is 3 + 1 = 4 and a single backspace leaves "ok ".
    ASSERT_EQ(m_tracker.tracked->length, 4);
    EXPECT_FALSE(m_tracker.noteDeletion(u"Dear Sam, ok 👍🏽"_s, at(1)));
    EXPECT_EQ(m_tracker.tracked->remaining, u"ok "_s);
    EXPECT_EQ(m_tracker.tracked->deleted, 1);
}

TEST_F(DraftOutcomeTrackerTest, DeletionAwayFromTheDraftChangesNothing)
{
    insert(u"see you at noon"_s);
    // The text no longer ends with the draft, so the deletion isn't counted. The same holds when
    // no text is given at all.
    EXPECT_FALSE(m_tracker.noteDeletion(u"see you at noon and then"_s, at(1)));
    EXPECT_FALSE(m_tracker.noteDeletion(std::nullopt, at(1)));
    EXPECT_EQ(m_tracker.tracked->deleted, 0);
    EXPECT_EQ(m_tracker.tracked->remaining, u"see you at noon"_s);
}

TEST_F(DraftOutcomeTrackerTest, OnlyTheLastFortyCharactersMustMatch)
{
    // The draft has 54 characters, but the text passed in has only its last 36 + 4 = 40. That is
    // enough for the deletion to count.
    const QString draft = QString(50, u'x') + u"tail"_s;
    insert(draft);
    EXPECT_FALSE(m_tracker.noteDeletion(QString(36, u'x') + u"tail"_s, at(1)));
    EXPECT_EQ(m_tracker.tracked->deleted, 1);
}

TEST_F(DraftOutcomeTrackerTest, NewInsertionSettlesTheEditedDraft)
{
    insert(u"first draft"_s);
    backspace(1);
    backspace(1);
    backspace(1);
    // The returned event describes the old draft, with 3 of 11 characters deleted and its own
    // mode, while the tracker already holds the new one.
    const std::optional<DraftOutcomeEvent> event = m_tracker.trackInsertion(
        u"second"_s, u"app"_s, u"formal"_s, std::nullopt, std::nullopt, at(4));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, OutcomeKind::edited);
    EXPECT_DOUBLE_EQ(event->deletedShare, 3.0 / 11.0);
    EXPECT_EQ(event->modeID, u"clean"_s);
    ASSERT_TRUE(m_tracker.isTracking());
    EXPECT_EQ(m_tracker.tracked->remaining, u"second"_s);
    EXPECT_EQ(m_tracker.tracked->source, u"app"_s);
    EXPECT_EQ(m_tracker.tracked->insertedAt, at(4));
}

TEST_F(DraftOutcomeTrackerTest, SettlesAsKeptOnlyAtTheEndOfTheWindow)
{
    insert(u"hello"_s);
    // The end of the window is inclusive: 119.9 seconds is too early and exactly 120 settles the
    // draft. After that nothing is tracked, so a later call gives no event.
    EXPECT_FALSE(m_tracker.expireIfDue(at(119.9)));
    EXPECT_TRUE(m_tracker.isTracking());
    const std::optional<DraftOutcomeEvent> event = m_tracker.expireIfDue(at(120));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, OutcomeKind::kept);
    EXPECT_EQ(event->settledAfterMs, 120000);
    EXPECT_FALSE(m_tracker.expireIfDue(at(300)));
}

TEST_F(DraftOutcomeTrackerTest, OneCharacterDraftDeletedOnceIsAllDeleted)
{
    insert(u"k"_s);
    const std::optional<DraftOutcomeEvent> event = backspace(1);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->deletedShare, 1.0);
}

TEST_F(DraftOutcomeTrackerTest, EmptyInsertionIsNeverTracked)
{
    insert(QString());
    EXPECT_FALSE(m_tracker.isTracking());
    EXPECT_FALSE(m_tracker.noteUndo(at(1)));
    EXPECT_FALSE(m_tracker.settle(at(1)));
}

TEST_F(DraftOutcomeTrackerTest, UndoAndRestyleSettleWithTheirKinds)
{
    insert(u"hello"_s);
    const std::optional<DraftOutcomeEvent> undone = m_tracker.noteUndo(at(0.5));
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->kind, OutcomeKind::undone);
    EXPECT_FALSE(undone->restyledTo);

    // Works only because the undo ended the tracking. The draft goes in at second 1 and is
    // restyled at second 2, hence 1000 ms.
    insert(u"hello"_s, 1);
    const std::optional<DraftOutcomeEvent> restyled = m_tracker.noteRestyle(u"formal"_s, at(2));
    ASSERT_TRUE(restyled);
    EXPECT_EQ(restyled->kind, OutcomeKind::restyled);
    EXPECT_EQ(restyled->restyledTo, u"formal"_s);
    EXPECT_EQ(restyled->settledAfterMs, 1000);
}

TEST_F(DraftOutcomeTrackerTest, ClockGoingBackSettlesAfterZero)
{
    // The difference would be -1000 ms; it is reported as 0.
    insert(u"hello"_s, 10);
    const std::optional<DraftOutcomeEvent> event = m_tracker.settle(at(9));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->settledAfterMs, 0);
}

TEST(DraftOutcomeEvent, EncodesOptionalFieldsOnlyWhenPresent)
{
    // Rewrite, engine and restyledTo stay unset at first and must not appear in the text. They are
    // filled in further down to check the way back.
    DraftOutcomeEvent event;
    event.kind = DraftOutcomeEvent::Kind::edited;
    event.source = u"keyboard"_s;
    event.modeID = u"clean"_s;
    event.deletedShare = 0.25;
    event.settledAfterMs = 42;
    EXPECT_EQ(
        json::encode(event.toJson()),
        R"({"deletedShare":0.25,"kind":"edited","modeID":"clean","settledAfterMs":42,"source":"keyboard"})");
    EXPECT_EQ(DraftOutcomeEvent::fromJson(event.toJson()), event);

    event.rewrite = u"snippet"_s;
    event.engine = u"cloud"_s;
    event.restyledTo = u"casual"_s;
    EXPECT_EQ(DraftOutcomeEvent::fromJson(event.toJson()), event);

    QJsonObject unknownKind = event.toJson();
    unknownKind.insert("kind"_L1, u"abandoned"_s);
    EXPECT_FALSE(DraftOutcomeEvent::fromJson(unknownKind));
    // The share is required: without it the event is refused and no default is filled in.
    QJsonObject withoutShare = event.toJson();
    withoutShare.remove("deletedShare"_L1);
    EXPECT_FALSE(DraftOutcomeEvent::fromJson(withoutShare));
}

} // namespace
