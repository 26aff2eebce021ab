/*
 * Checks the record that keeps meetings for recovery per account, and the JSON text they are
 * stored as. keepInRecovery() and dropFromRecovery() change the pending list and write it under
 * the account context they are given, or remove the value when the list is empty; a kept meeting
 * joins the list only if the write succeeds and that context is still current. MeetingRecovery's
 * encoded() and decode() turn the list into text and back, and the format tests use them without a
 * store. An AccountDataStore in a temporary folder takes the writes unless a test passes its own
 * hook.
 */
#include "Meeting/MeetingRecoveryRecord.h"

#include "Codec/JsonCodec.h"
#include "Store/AccountDataStore.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace talmora {
namespace {

const QString kAccountA = u"https://service.example|user-a"_s;
const QString kAccountB = u"https://service.example|user-b"_s;

// The times are fixed, so two calls with the same arguments compare equal. Without words the
// meeting has no segments. The 250 ms in the start time show whether fractions of a second
// survive.
MeetingHeard meeting(const QString &id, const QString &words)
{
    MeetingHeard heard;
    heard.id = id;
    heard.started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, QTimeZone::utc());
    if (!words.isEmpty())
        heard.segments = {{1.5, words}, {42.0, u"and more"_s}};
    heard.partialTime = 50;
    return heard;
}

class MeetingRecoveryRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_ownerA = m_store.activate(kAccountA).value();
    }

    // Reads what lies in the store, not the record's own list. A missing value and an unreadable
    // one both come back as nothing, so tests for a removed value ask storedValue() directly.
    std::optional<MeetingRecovery> stored(MeetingRecoveryRecord &record,
                                          const AccountContext &owner)
    {
        const std::optional<QByteArray> value = record.storedValue(owner);
        return value ? MeetingRecovery::decode(*value) : std::nullopt;
    }

    // Has to be declared before the store: the store's path is taken from it, and the store is
    // destroyed before the folder is removed.
    QTemporaryDir m_folder;
    AccountDataStore m_store{m_folder.filePath(u"account.sqlite"_s)};
    AccountContext m_ownerA;
};

TEST_F(MeetingRecoveryRecordTest, KeepingAnExistingIdReplacesItsEntryAndMovesItLast)
{
    MeetingRecoveryRecord record(m_store);
    ASSERT_TRUE(record.keepInRecovery(meeting(u"m1"_s, u"first"_s), m_ownerA));
    ASSERT_TRUE(record.keepInRecovery(meeting(u"m2"_s, u"second"_s), m_ownerA));
    // Same id, new words and an unfinished sentence: the entry is replaced whole and goes behind
    // m2, both in memory and in the store.
    MeetingHeard changed = meeting(u"m1"_s, u"first, changed"_s);
    changed.partial = u"still talking"_s;
    ASSERT_TRUE(record.keepInRecovery(changed, m_ownerA));

    const QList<MeetingHeard> expected{meeting(u"m2"_s, u"second"_s), changed};
    EXPECT_EQ(record.pending(), expected);
    EXPECT_EQ(stored(record, m_ownerA), MeetingRecovery{expected});
}

TEST_F(MeetingRecoveryRecordTest, AMeetingWithoutTextStoresNothing)
{
    MeetingRecoveryRecord record(m_store);
    MeetingHeard silent = meeting(u"m1"_s, {});
    // Two spaces count as no text, so having a segment is not enough to be kept. Having nothing to
    // keep is still a success.
    silent.segments = {{3, u"  "_s}};
    ASSERT_TRUE(record.keepInRecovery(silent, m_ownerA));
    EXPECT_TRUE(record.pending().isEmpty());
    EXPECT_FALSE(record.storedValue(m_ownerA));
}

TEST_F(MeetingRecoveryRecordTest, DroppingTheLastMeetingRemovesTheValue)
{
    MeetingRecoveryRecord record(m_store);
    ASSERT_TRUE(record.keepInRecovery(meeting(u"m1"_s, u"words"_s), m_ownerA));
    ASSERT_TRUE(record.keepInRecovery(meeting(u"m2"_s, u"more"_s), m_ownerA));
    ASSERT_TRUE(record.dropFromRecovery(u"m1"_s, m_ownerA));
    EXPECT_EQ(stored(record, m_ownerA), MeetingRecovery{{meeting(u"m2"_s, u"more"_s)}});
    ASSERT_TRUE(record.dropFromRecovery(u"m2"_s, m_ownerA));
    // After the last meeting the value itself is gone, with no empty list left in its place.
    EXPECT_FALSE(record.storedValue(m_ownerA));
    EXPECT_TRUE(record.pending().isEmpty());
}

TEST_F(MeetingRecoveryRecordTest, OneAccountsRecoveryIsNotReadByAnother)
{
    MeetingRecoveryRecord first(m_store);
    ASSERT_TRUE(first.keepInRecovery(meeting(u"m1"_s, u"account a"_s), m_ownerA));

    // Activating account B makes the context of account A stale.
    const AccountContext ownerB = m_store.activate(kAccountB).value();
    MeetingRecoveryRecord second(m_store);
    EXPECT_FALSE(second.storedValue(ownerB));
    EXPECT_FALSE(second.storedValue(m_ownerA))
        << "a context that is no longer current reads nothing";
    ASSERT_TRUE(second.keepInRecovery(meeting(u"m2"_s, u"account b"_s), ownerB));

    // Coming back to account A gives a context to read with again, and what was kept before the
    // switch is still there.
    const AccountContext ownerA = m_store.activate(kAccountA).value();
    EXPECT_EQ(stored(first, ownerA), MeetingRecovery{{meeting(u"m1"_s, u"account a"_s)}});
}

// The owner check before the write: a session still holding the previous account's context
// must neither write into the new account's value nor count its meeting as kept.
TEST_F(MeetingRecoveryRecordTest, AStaleOwnerWritesNothing)
{
    MeetingRecoveryRecord record(m_store);
    const AccountContext ownerB = m_store.activate(kAccountB).value();
    MeetingRecoveryRecord accountB(m_store);
    ASSERT_TRUE(accountB.keepInRecovery(meeting(u"b1"_s, u"account b"_s), ownerB));
    // Compared as raw bytes, so a rewrite that changed the text would show even if it held the
    // same meetings.
    const std::optional<QByteArray> before = accountB.storedValue(ownerB);

    const auto kept = record.keepInRecovery(meeting(u"a1"_s, u"account a"_s), m_ownerA);
    ASSERT_FALSE(kept);
    EXPECT_TRUE(kept.error().cancelled);
    EXPECT_TRUE(record.pending().isEmpty());
    EXPECT_EQ(accountB.storedValue(ownerB), before);
}

TEST_F(MeetingRecoveryRecordTest, TheWriteHookReplacesTheStoreAndItsReadBack)
{
    std::optional<QByteArray> written;
    int writes = 0;
    // With a hook the record hands over the encoded value and the context, and nothing goes into
    // the store. Keeping still succeeds although the store has nothing to read back.
    MeetingRecoveryRecord record(
        m_store, [&](const std::optional<QByteArray> &value, const AccountContext &) {
            written = value;
            ++writes;
            return std::expected<void, MeetingFailure>();
        });
    ASSERT_TRUE(record.keepInRecovery(meeting(u"m1"_s, u"words"_s), m_ownerA));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(MeetingRecovery::decode(written.value()),
              MeetingRecovery{{meeting(u"m1"_s, u"words"_s)}});
    EXPECT_FALSE(record.storedValue(m_ownerA));
}

TEST_F(MeetingRecoveryRecordTest, AnAccountChangeDuringTheWriteIsACancellationThoughWritten)
{
    bool wrote = false;
    MeetingRecoveryRecord record(m_store,
                                 [&](const std::optional<QByteArray> &, const AccountContext &) {
                                     wrote = true;
                                     // The switch happens inside the write, after the owner check
                                     // that precedes it, so the owner has to be checked again
                                     // afterwards. The value has been written by then, but the
                                     // meeting does not count as pending.
                                     m_store.activate(kAccountB);
                                     return std::expected<void, MeetingFailure>();
                                 });
    const auto kept = record.keepInRecovery(meeting(u"m1"_s, u"words"_s), m_ownerA);
    EXPECT_TRUE(wrote);
    ASSERT_FALSE(kept);
    EXPECT_TRUE(kept.error().cancelled);
    EXPECT_TRUE(record.pending().isEmpty());
}

TEST_F(MeetingRecoveryRecordTest, AFailedWriteKeepsPendingAndPassesTheError)
{
    MeetingRecoveryRecord record(m_store,
                                 [](const std::optional<QByteArray> &, const AccountContext &) {
                                     return std::expected<void, MeetingFailure>(
                                         std::unexpect, MeetingFailure::failure(u"disk full."_s));
                                 });
    const auto kept = record.keepInRecovery(meeting(u"m1"_s, u"words"_s), m_ownerA);
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), MeetingFailure::failure(u"disk full."_s));
    // The list changes after a successful write, so it is still as empty as before the call.
    EXPECT_TRUE(record.pending().isEmpty());
}

TEST(MeetingRecoveryFormatTest, ASummaryIsWrittenOnlyOnceItExists)
{
    MeetingHeard heard = meeting(u"m1"_s, u"words"_s);
    EXPECT_FALSE(heard.toJson().contains(u"summary"_s));
    // The default "absent" would come back if the key were missing, so this shows that partial is
    // written even when empty.
    EXPECT_EQ(heard.toJson().value(u"partial"_s).toString(u"absent"_s), QString());
    heard.summary = u"Summary\nWe met."_s;
    EXPECT_EQ(heard.toJson().value(u"summary"_s).toString(), *heard.summary);
    // Dates are seconds since the start of 2001.
    EXPECT_DOUBLE_EQ(heard.toJson().value(u"started"_s).toDouble(), 821'692'800.25);
}

TEST(MeetingRecoveryFormatTest, ATimeThatIsNotANumberStillLeavesAReadableRecord)
{
    MeetingHeard heard = meeting(u"m1"_s, u"words"_s);
    // JSON has no number for NaN or infinity. Both read back as 0, and the rest of the record
    // stays readable.
    heard.partialTime = std::numeric_limits<double>::quiet_NaN();
    heard.segments[1].start = std::numeric_limits<double>::infinity();
    const auto read = MeetingRecovery::decode(MeetingRecovery{{heard}}.encoded());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->meetings[0].partialTime, 0.0);
    EXPECT_EQ(read->meetings[0].segments[1].start, 0.0);
}

// Segment starts so far below zero that plain digits would not read back, and texts that
// begin with U+FEFF, which a plain write loses.
TEST(MeetingRecoveryFormatTest, WhatIsWrittenReadsBack)
{
    const QString byteOrderMark(QChar(0xFEFF));
    MeetingHeard heard = meeting(u"m1"_s, byteOrderMark + u"words"_s);
    // This is -2^63, the lowest value a signed 64-bit integer holds, and -9.3e18 lies below it;
    // both have to come back as the very same double.
    heard.segments[0].start = -9223372036854775808.0;
    heard.segments[1].start = -9.3e18;
    heard.partial = byteOrderMark + u"still talking"_s;
    const auto read = MeetingRecovery::decode(MeetingRecovery{{heard}}.encoded());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->meetings, QList<MeetingHeard>{heard});
}

struct StoredText
{
    const char *name;
    const char *json;
    // The id read, "<uuid>" for a fresh one, or null when the text is unreadable.
    const char *id;
};

void PrintTo(const StoredText &text, std::ostream *out)
{
    *out << text.name;
}

class MeetingRecoveryReadTest : public ::testing::TestWithParam<StoredText>
{
};

TEST_P(MeetingRecoveryReadTest, ReadsLeniently)
{
    const StoredText row = GetParam();
    const auto read = MeetingRecovery::decode(QByteArray(row.json));
    if (!row.id) {
        EXPECT_FALSE(read);
        return;
    }
    ASSERT_TRUE(read);
    ASSERT_EQ(read->meetings.size(), 1);
    const MeetingHeard &heard = read->meetings[0];
    // A freshly made id differs from run to run, so it is checked for being a valid UUID and not
    // against a fixed value.
    if (QByteArray(row.id) == "<uuid>")
        EXPECT_FALSE(QUuid::fromString(heard.id).isNull()) << heard.id.toStdString();
    else
        EXPECT_EQ(heard.id, QString::fromUtf8(row.id));
}

// A missing id is taken from the first note id or freshly made, but a missing start time or
// segment text makes the whole text unreadable. Start times are accepted from -63,113,904,000, the
// first second of year 1, up to but not including 252,423,993,600, the start of year 10000. In the
// last row 9.3e15 s would be 9.3e18 ms, more than the 9.22e18 a signed 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Texts, MeetingRecoveryReadTest,
    ::testing::Values(
        StoredText{"OnlyStartedAndSegments",
                   R"({"meetings":[{"started":10.5,"segments":[{"start":1,"text":"hi"}]}]})",
                   "<uuid>"},
        StoredText{"IdFromTheFirstNoteId",
                   R"({"meetings":[{"started":1,"segments":[],"ids":["n1","n2"]}]})", "n1"},
        StoredText{"ASingleMeeting", R"({"id":"m9","started":1,"segments":[]})", "m9"},
        StoredText{"MissingStarted", R"({"meetings":[{"id":"m1","segments":[]}]})", nullptr},
        StoredText{"ASegmentWithoutText",
                   R"({"meetings":[{"started":1,"segments":[{"start":1}]}]})", nullptr},
        StoredText{"MeetingsNotAList", R"({"meetings":{}})", nullptr},
        StoredText{"NotJson", "meeting", nullptr},
        // Times outside the years 1 to 9999 are no date the program can show.
        StoredText{"StartedAtTheFirstMomentOfYearOne",
                   R"({"id":"m1","started":-63113904000,"segments":[]})", "m1"},
        StoredText{"StartedAtTheLastSecondOfYear9999",
                   R"({"id":"m1","started":252423993599.5,"segments":[]})", "m1"},
        StoredText{"StartedBeforeYearOne", R"({"id":"m1","started":-63113904001,"segments":[]})",
                   nullptr},
        StoredText{"StartedAfterYear9999", R"({"id":"m1","started":252423993600,"segments":[]})",
                   nullptr},
        StoredText{"StartedFarInTheFuture", R"({"id":"m1","started":1e300,"segments":[]})",
                   nullptr},
        StoredText{"StartedFarInThePast", R"({"id":"m1","started":-1e300,"segments":[]})", nullptr},
        StoredText{"StartedBeyondWhatMillisecondsHold",
                   R"({"id":"m1","started":9.3e15,"segments":[]})", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeetingRecoveryFormatTest, AFreshReadHasNoNotesAndNoUnfinishedWords)
{
    // A start and an empty segment list are enough for a meeting to be read; the other fields take
    // their defaults. A start of 0 is midnight UTC on 1 January 2001.
    const auto read = MeetingRecovery::decode(R"({"meetings":[{"started":0,"segments":[]}]})");
    ASSERT_TRUE(read);
    const MeetingHeard &heard = read->meetings[0];
    EXPECT_TRUE(heard.ids.isEmpty());
    EXPECT_FALSE(heard.transcriptSaved);
    EXPECT_FALSE(heard.summary);
    EXPECT_EQ(heard.partial, QString());
    EXPECT_EQ(heard.partialTime, 0.0);
    EXPECT_EQ(heard.started, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
}

} // namespace
} // namespace talmora
