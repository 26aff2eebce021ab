/*
 * Exercises the queue of local changes in the account store: handing a change out, settling it by
 * acknowledgement or refusal, and merging a pulled snapshot into records and queue. A test fills
 * the guest account through saves or by overwriting its stored AccountData, makes sync calls with
 * the context that activation returned, and reads the account back from the database. A fake
 * notification center records the posts, so tests can also check that a step without effect stays
 * silent. The merge rules sit in a table of cases, compared as short text lines from describe.
 */
#include "Store/StoreTestSupport.h"

#include "Codec/JsonCodec.h"
#include "fake/FakeNotifyCenter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

// The two times differ so that a check can tell which side a merged record's time came from.
const QString localTime = u"2026-02-01T10:00:00Z"_s;
const QString serviceTime = u"2026-01-01T08:00:00Z"_s;

QString notePayload(const QString &id, const QString &title, const QString &text)
{
    return QString::fromUtf8(json::encode(SyncedNote{id, title, text}.toJson()));
}

// No payload makes a tombstone. A mutationId names the local change the service made this version
// from, which lets a merge recognise its own change coming back.
SyncRecord record(const QString &kind, const QString &id, std::optional<QString> payload,
                  qint64 revision, std::optional<QString> mutationId = std::nullopt)
{
    return {kind, id, std::move(payload), serviceTime, revision, std::move(mutationId)};
}

SyncMutation change(const QString &mutationId, const QString &kind, const QString &id,
                    std::optional<QString> payload, qint64 baseRevision,
                    qint64 historyGeneration = 0)
{
    return SyncMutation(mutationId, 0, historyGeneration, kind, id, baseRevision,
                        std::move(payload), localTime, false);
}

// A record as "key @revision: payload", or "deleted" for a tombstone.
QStringList describe(const QMap<QString, SyncRecord> &records)
{
    QStringList lines;
    // QMap iterates in key order, so expected lists are sorted by key: note:m1 comes before
    // note:n1.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        lines.append(u"%1 @%2: %3"_s.arg(it.key())
                         .arg(it->revision)
                         .arg(it->payload.value_or(u"deleted"_s)));
    return lines;
}

// A queued change as "key @baseRevision gGeneration: payload" ("clear" for a history clear).
QStringList describe(const QList<SyncMutation> &pending)
{
    QStringList lines;
    for (const SyncMutation &m : pending)
        lines.append(u"%1 @%2 g%3: %4"_s.arg(recordKey(m.kind, m.id))
                         .arg(m.baseRevision)
                         .arg(m.historyGeneration)
                         .arg(m.clearHistory ? u"clear"_s : m.payload.value_or(u"deleted"_s)));
    return lines;
}

class SyncQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NotifyCenter::install(&m_notes);
        m_owner = m_store.activate(u"guest"_s).value();
    }
    // Takes the fake out before the fixture's members are destroyed, so no pointer to m_notes is
    // left behind.
    void TearDown() override { NotifyCenter::install(nullptr); }

    AccountData data() { return m_store.read().value(); }
    void setData(const AccountData &data)
    {
        ASSERT_TRUE(m_store.update([&](AccountData &stored) { stored = data; }));
    }
    void save(const QString &id, const QString &text)
    {
        m_store.saveRecord(SyncedNote{id, u"t"_s, text}.toJson(), u"note"_s, id,
                           QDateTime::currentDateTimeUtc(), std::nullopt);
    }

    // Declared before m_store, which puts its file here: members are destroyed in reverse, so the
    // store goes first and the directory is removed after it.
    QTemporaryDir m_dir;
    FakeNotifyCenter m_notes;
    StoreProbe m_store{m_dir.filePath(u"account-data.sqlite"_s)};
    AccountContext m_owner;
};

TEST_F(SyncQueueTest, NextMutationHandsOutTheFirstChangeUntilItIsAnswered)
{
    // Twelve makes the expectedRevision put into the handed-out copy differ from the 0 kept in the
    // queue.
    ASSERT_TRUE(m_store.update([](AccountData &data) { data.revision = 12; }));
    EXPECT_FALSE(m_store.nextMutation(m_owner));
    EXPECT_EQ(data().inFlight, std::nullopt);

    save(u"n1"_s, u"one"_s);
    save(u"n2"_s, u"two"_s);
    const std::optional<SyncMutation> first = m_store.nextMutation(m_owner);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, u"n1"_s);
    EXPECT_EQ(first->expectedRevision, 12);
    // An unanswered change is handed out again as it was, and n2 waits behind it.
    EXPECT_EQ(m_store.nextMutation(m_owner), first);
    const AccountData marked = data();
    EXPECT_EQ(marked.inFlight, first->mutationId);
    EXPECT_EQ(marked.attempted, QSet<QString>{first->mutationId});
    EXPECT_EQ(marked.pending[0].expectedRevision, 0) << "the queued change keeps its own";
    EXPECT_EQ(m_store.pendingCount(), 2);
    EXPECT_TRUE(m_store.hasPendingChange(u"note"_s, u"n2"_s));
    EXPECT_FALSE(m_store.hasPendingChange(u"note"_s, u"n3"_s));
    EXPECT_EQ(m_notes.posted().count(contentChanged), 2) << "only the saves post";
}

TEST_F(SyncQueueTest, AcknowledgingAnEditRebasesTheItemsLaterEdits)
{
    save(u"n1"_s, u"one"_s);
    const SyncMutation sent = m_store.nextMutation(m_owner).value();
    // The first change to n1 is already handed out, so this edit becomes a change of its own
    // instead of replacing the text being sent.
    save(u"n1"_s, u"two"_s);
    m_store.acknowledgeMutation(sent, m_owner, std::nullopt, std::nullopt);
    m_store.clearInFlight(m_owner);

    const AccountData after = data();
    // The fallback is 0 + 1 = 1, from the fresh account's revision 0. Both the record and the edit
    // "two" move to 1; left at 0, that edit would look like one made on an older version, and a
    // pulled snapshot would turn it into a conflict copy.
    EXPECT_EQ(m_store.syncRevision(), 1) << "expectedRevision + 1 without a revision";
    EXPECT_EQ(after.records.value(u"note:n1"_s).revision, 1);
    ASSERT_EQ(after.pending.size(), 1);
    EXPECT_EQ(after.pending[0].baseRevision, 1);
    EXPECT_TRUE(after.attempted.isEmpty());
    EXPECT_FALSE(after.inFlight);
}

// The receipt's own values are taken as they are: nothing is added to a revision the service
// gave at the limit of the type.
TEST_F(SyncQueueTest, AcknowledgingWithTheReceiptsValuesComputesNoFallback)
{
    // One more than this overflows a signed type, which is undefined behaviour, so the fallback
    // must not even be computed and thrown away.
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    ASSERT_TRUE(m_store.update([](AccountData &data) {
        data.revision = limit;
        data.historyGeneration = limit;
    }));
    m_store.clearHistory();
    const SyncMutation clear = m_store.nextMutation(m_owner).value();
    ASSERT_EQ(clear.expectedRevision, limit);

    m_store.acknowledgeMutation(clear, m_owner, limit, limit);

    EXPECT_EQ(data().revision, limit);
    EXPECT_EQ(data().historyGeneration, limit);
}

TEST_F(SyncQueueTest, AcknowledgingAHistoryClearRaisesTheGenerationOfQueuedHistoryChanges)
{
    m_store.saveRecord(QJsonObject{{"id"_L1, u"h1"_s}}, u"history"_s, u"h1"_s,
                       QDateTime::currentDateTimeUtc(), std::nullopt);
    m_store.clearHistory();
    m_store.saveRecord(QJsonObject{{"id"_L1, u"h2"_s}}, u"history"_s, u"h2"_s,
                       QDateTime::currentDateTimeUtc(), std::nullopt);
    const AccountData before = data();
    const SyncMutation clear = m_store.nextMutation(m_owner).value();
    // The clear comes first although h1 was saved before it, so h1's change isn't sent ahead of
    // it.
    ASSERT_TRUE(clear.clearHistory);

    m_store.acknowledgeMutation(clear, m_owner, 40, std::nullopt);

    const AccountData after = data();
    EXPECT_EQ(after.revision, 40);
    EXPECT_EQ(after.historyGeneration, 1);
    // Generation 0 + 1 = 1 is carried over to h2, which was saved after the clear. Without that,
    // the next snapshot of generation 1 would drop the change as belonging to the cleared history.
    EXPECT_EQ(describe(after.pending), QStringList{u"history:h2 @0 g1: {\"id\":\"h2\"}"_s});
    EXPECT_EQ(after.records, before.records);
}

TEST_F(SyncQueueTest, RefusalsKeepTheLatestTwentyOnePerItem)
{
    for (int index = 0; index < 21; ++index) {
        save(u"n%1"_s.arg(index), u"text"_s);
        const SyncMutation sent = m_store.nextMutation(m_owner).value();
        // A refusal takes the change out of the queue, so the next round hands out its own new
        // one.
        m_store.rejectMutation(sent, m_owner, u"refused %1"_s.arg(index));
        m_store.clearInFlight(m_owner);
    }
    QList<SyncRejection> kept = m_store.rejections();
    // Refusals n0 to n20 make 21; the oldest, n0, falls out.
    ASSERT_EQ(kept.size(), 20);
    EXPECT_EQ(kept.first().id, u"n1"_s);
    EXPECT_EQ(kept.last().message, u"refused 20"_s);
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_TRUE(data().attempted.isEmpty());

    // The same item refused again replaces its entry, at the end.
    ASSERT_TRUE(m_store.update([](AccountData &data) {
        data.pending.append(change(u"again"_s, u"note"_s, u"n5"_s, u"{}"_s, 0));
    }));
    m_store.rejectMutation(m_store.nextMutation(m_owner).value(), m_owner, u"still no"_s);
    kept = m_store.rejections();
    // The old n5 entry goes before the new one is added, so the count stays at 20 and n1 isn't
    // pushed out.
    ASSERT_EQ(kept.size(), 20);
    EXPECT_EQ(kept.first().id, u"n1"_s);
    EXPECT_EQ(std::ranges::count(kept, u"n5"_s, &SyncRejection::id), 1);
    EXPECT_EQ(kept.last().message, u"still no"_s);
}

// The merge of a pulled snapshot, one row per rule worth telling apart.
struct SnapshotCase
{
    const char *name;
    AccountData (*before)();
    // Its last flag is true for an incremental page and false for a full snapshot, where an item
    // missing from the list is gone from the service.
    SyncSnapshot snapshot;
    QStringList records;
    QStringList pending;
    bool posts;
};

void PrintTo(const SnapshotCase &row, std::ostream *stream)
{
    *stream << row.name;
}

AccountData withRecordsAndChanges(QList<SyncRecord> records, QList<SyncMutation> pending,
                                  QList<SyncRejection> rejections = {})
{
    AccountData data;
    // Some snapshots in the table carry a lower revision; the merge takes the snapshot's number
    // even so.
    data.revision = 5;
    for (const SyncRecord &record : records)
        data.records.insert(record.key(), record);
    data.pending = std::move(pending);
    data.rejections = std::move(rejections);
    return data;
}

const QString mine = notePayload(u"n1"_s, u"Mine"_s, u"local words"_s);
const QString theirs = notePayload(u"n1"_s, u"Theirs"_s, u"service words"_s);
// The raw string holds JSON's own \n escapes, not line breaks. The copy takes the lost change's
// mutation id, m1, as its id and folds the old title into the text.
const QString copyOfMine =
    uR"({"id":"m1","text":"Mine\n\nlocal words","title":"note conflict copy"})"_s;

// Copies mine, theirs and copyOfMine during static initialization, which runs in order of
// declaration here, so those must stay above.
const SnapshotCase snapshotCases[] = {
    {"unchangedIncrementalPageChangesNothing",
     [] { return withRecordsAndChanges({record(u"note"_s, u"n1"_s, theirs, 5)}, {}); },
     {5, 0, {}, std::nullopt, std::nullopt, true},
     {u"note:n1 @5: "_s + theirs},
     {},
     false},
    {"pulledRecordReplacesTheLocalOne",
     [] { return withRecordsAndChanges({record(u"note"_s, u"n1"_s, mine, 4)}, {}); },
     {6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, std::nullopt, std::nullopt, true},
     {u"note:n1 @6: "_s + theirs},
     {},
     true},
    {"editOnAnOlderVersionBecomesAConflictCopy",
     [] {
         // Base 4 is behind the service's 6, so the service's text takes n1 and the local text
         // moves to a new note, m1, queued on base 0.
         return withRecordsAndChanges({record(u"note"_s, u"n1"_s, mine, 4)},
                                      {change(u"m1"_s, u"note"_s, u"n1"_s, mine, 4)});
     },
     {6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, std::nullopt, std::nullopt, true},
     {u"note:m1 @0: "_s + copyOfMine, u"note:n1 @6: "_s + theirs},
     {u"note:m1 @0 g0: "_s + copyOfMine},
     true},
    {"snippetConflictCopyIsANote",
     [] {
         // The copy is stored and queued as a note even though the item is a snippet; its title
         // names the original kind.
         return withRecordsAndChanges({}, {change(u"m2"_s, u"snippet"_s, u"s1"_s,
                                                  uR"({"text":"brb","title":"away"})"_s, 1)});
     },
     {3,
      0,
      {record(u"snippet"_s, u"s1"_s, uR"({"text":"be right back"})"_s, 3)},
      std::nullopt,
      std::nullopt,
      true},
     {uR"(note:m2 @0: {"id":"m2","text":"away\n\nbrb","title":"snippet conflict copy"})"_s,
      uR"(snippet:s1 @3: {"text":"be right back"})"_s},
     {uR"(note:m2 @0 g0: {"id":"m2","text":"away\n\nbrb","title":"snippet conflict copy"})"_s},
     true},
    {"editOnTheCurrentVersionSurvivesAndShows",
     [] { return withRecordsAndChanges({}, {change(u"m1"_s, u"note"_s, u"n1"_s, mine, 6)}); },
     {6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, std::nullopt, std::nullopt, true},
     {u"note:n1 @6: "_s + mine},
     {u"note:n1 @6 g0: "_s + mine},
     true},
    {"localDeletionStandsAgainstANewerVersion",
     [] {
         // A deletion has no text to rescue, so no copy is made: the change moves from base 4 to 6
         // and still hides the service's text.
         return withRecordsAndChanges({record(u"note"_s, u"n1"_s, std::nullopt, 4)},
                                      {change(u"m1"_s, u"note"_s, u"n1"_s, std::nullopt, 4)});
     },
     {6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, std::nullopt, std::nullopt, true},
     {u"note:n1 @6: deleted"_s},
     {u"note:n1 @6 g0: deleted"_s},
     true},
    {"fullSnapshotWithoutAnEditedItemKeepsOnlyTheCopy",
     [] {
         // The full snapshot no longer holds n1, so its record goes, while the unsent text lives
         // on as m1.
         return withRecordsAndChanges({record(u"note"_s, u"n1"_s, mine, 3)},
                                      {change(u"m1"_s, u"note"_s, u"n1"_s, mine, 3)});
     },
     {7, 0, {}, std::nullopt, std::nullopt, false},
     {u"note:m1 @0: "_s + copyOfMine},
     {u"note:m1 @0 g0: "_s + copyOfMine},
     true},
    {"changesTheServiceAlreadyHoldsLeaveTheQueue",
     [] {
         // The service's revision 2 names m1 as its source, so m1 is done. m2 then follows from
         // the user's own text and moves from base 1 to 2 without a conflict.
         return withRecordsAndChanges({}, {change(u"m1"_s, u"note"_s, u"n1"_s, u"{\"v\":1}"_s, 1),
                                           change(u"m2"_s, u"note"_s, u"n1"_s, u"{\"v\":2}"_s, 1)});
     },
     {2,
      0,
      {record(u"note"_s, u"n1"_s, u"{\"v\":1}"_s, 2, u"m1"_s)},
      std::nullopt,
      std::nullopt,
      true},
     {u"note:n1 @2: {\"v\":2}"_s},
     {u"note:n1 @2 g0: {\"v\":2}"_s},
     true},
    {"historyChangeOfAnOlderGenerationIsDropped",
     [] {
         // The change belongs to generation 0 and the snapshot to 1, so change and record both go,
         // with no copy.
         return withRecordsAndChanges({record(u"history"_s, u"h1"_s, u"{}"_s, 0)},
                                      {change(u"m1"_s, u"history"_s, u"h1"_s, u"{}"_s, 0, 0)});
     },
     {9, 1, {}, std::nullopt, std::nullopt, false},
     {},
     {},
     true},
    {"ownAcknowledgedClearLeavesTheQueue",
     [] {
         // The snapshot names c1 as the acknowledged clear and brings generation 1. h2 was queued
         // after that clear, so its change is raised to 1 and kept, unlike in the row before.
         AccountData data = withRecordsAndChanges(
             {record(u"history"_s, u"h2"_s, u"{}"_s, 0)},
             {SyncMutation(u"c1"_s, 0, 0, u"history"_s, u"all"_s, 0, std::nullopt, localTime, true),
              change(u"m2"_s, u"history"_s, u"h2"_s, u"{}"_s, 0, 0)});
         data.attempted = {u"c1"_s};
         return data;
     },
     {8, 1, {}, std::nullopt, u"c1"_s, true},
     {u"history:h2 @0: {}"_s},
     {u"history:h2 @0 g1: {}"_s},
     true},
    {"refusedContentIsShownAgain",
     [] {
         // The refused text is laid over the service's text at revision 6, but nothing is queued,
         // so it isn't sent again.
         return withRecordsAndChanges({record(u"note"_s, u"n1"_s, mine, 4)}, {},
                                      {{u"note"_s, u"n1"_s, mine, u"too long"_s}});
     },
     {6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, std::nullopt, std::nullopt, true},
     {u"note:n1 @6: "_s + mine},
     {},
     true},
    {"refusedNewItemReturnsAfterAFullSnapshot",
     [] {
         // n9 is known from the refusal alone, so it is shown at revision 0.
         return withRecordsAndChanges({}, {}, {{u"note"_s, u"n9"_s, mine, u"refused"_s}});
     },
     {6, 0, {}, std::nullopt, std::nullopt, false},
     {u"note:n9 @0: "_s + mine},
     {},
     true},
    {"sameKeyTwiceInOnePageTakesTheLaterEntry",
     [] { return withRecordsAndChanges({}, {}); },
     {6,
      0,
      {record(u"note"_s, u"n1"_s, mine, 5), record(u"note"_s, u"n1"_s, theirs, 6)},
      std::nullopt,
      std::nullopt,
      true},
     {u"note:n1 @6: "_s + theirs},
     {},
     true},
};

class SnapshotMergeTest : public SyncQueueTest, public testing::WithParamInterface<SnapshotCase>
{
};

TEST_P(SnapshotMergeTest, AppliesTheRulesAndPostsOnlyOnChange)
{
    const SnapshotCase &row = GetParam();
    setData(row.before());
    // Drops whatever was posted during set-up, so that the merge's own posts are counted.
    m_notes.clearPosted();

    m_store.applySnapshot(row.snapshot, m_owner);

    const AccountData after = data();
    EXPECT_EQ(describe(after.records), row.records);
    EXPECT_EQ(describe(after.pending), row.pending);
    EXPECT_EQ(after.revision, row.snapshot.revision);
    EXPECT_EQ(after.historyGeneration, row.snapshot.historyGeneration);
    // An attempted id may not outlive its change; c1 has to leave this set along with the queue.
    for (const QString &id : after.attempted)
        EXPECT_TRUE(std::ranges::count(after.pending, id, &SyncMutation::mutationId));
    EXPECT_EQ(m_notes.posted(), row.posts ? QStringList{contentChanged} : QStringList());
    EXPECT_FALSE(m_store.errorText());
}

INSTANTIATE_TEST_SUITE_P(SyncQueue, SnapshotMergeTest, testing::ValuesIn(snapshotCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SyncQueueTest, ConflictCopyKeepsTheLostChangesTimeAndIsQueuedUnsent)
{
    setData(withRecordsAndChanges({record(u"note"_s, u"n1"_s, mine, 4)},
                                  {change(u"m1"_s, u"note"_s, u"n1"_s, mine, 4)}));
    m_store.applySnapshot({6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, {}, {}, true}, m_owner);

    const AccountData after = data();
    EXPECT_EQ(after.records.value(u"note:m1"_s),
              (SyncRecord{u"note"_s, u"m1"_s, copyOfMine, localTime, 0, std::nullopt}));
    ASSERT_EQ(after.pending.size(), 1);
    // m1 now names the note. The change that uploads it needs an id of its own, since a pulled
    // record naming m1 would mark a queued m1 as already applied.
    EXPECT_NE(after.pending[0].mutationId, u"m1"_s);
    EXPECT_EQ(after.pending[0].createdAt, localTime);
    EXPECT_EQ(m_store.nextMutation(m_owner)->id, u"m1"_s);
}

TEST_F(SyncQueueTest, SnapshotForAnotherOwnerChangesNothing)
{
    setData(withRecordsAndChanges({record(u"note"_s, u"n1"_s, mine, 4)}, {}));
    const AccountData before = data();
    m_notes.clearPosted();
    // Same account name, different random id, so a match on the name alone would let this through.
    const AccountContext stranger(u"guest"_s, QUuid::createUuid(), true);

    m_store.applySnapshot({6, 0, {record(u"note"_s, u"n1"_s, theirs, 6)}, {}, {}, true}, stranger);
    m_store.acknowledgeMutation(change(u"m1"_s, u"note"_s, u"n1"_s, mine, 4), stranger, 9, {});

    EXPECT_EQ(data(), before);
    EXPECT_TRUE(m_notes.posted().isEmpty());
}

} // namespace
