/*
 * Exercises how saving, deleting, clearing and list replacement change an account's records, its
 * queue of pending changes and the count of posted notifications. The fixture installs a fake
 * notification centre and activates the guest account, so every test begins with an owner and an
 * empty post count. Operations go in through the store; results come back as the records and the
 * queue in one AccountData, while a raw database query shows whether the account's row was
 * rewritten. Tests that need a change handed out or confirmed drive the queue themselves with
 * nextMutation, acknowledgeMutation and clearInFlight, and the order of those calls decides
 * whether a later edit may still alter a queued change.
 */
#include "Store/StoreTestSupport.h"

#include "Codec/JsonCodec.h"
#include "fake/FakeNotifyCenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

// Creation times are offsets from this fixed UTC instant, so the expected age order does not
// depend on the clock or time zone of the machine.
const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());

// The id is repeated inside the payload because ids() identifies the items it reads back by that
// field alone.
QJsonObject item(const QString &id, const QString &text)
{
    return {{"id"_L1, id}, {"text"_L1, text}};
}

QStringList ids(const QList<QJsonValue> &values)
{
    QStringList result;
    for (const QJsonValue &value : values)
        result.append(value.toObject().value("id"_L1).toString());
    return result;
}

// Pads to three digits, so 7 gives h007 and 200 gives h200; text order then equals numeric order
// for every index used here.
QString historyID(int index)
{
    return u"h%1"_s.arg(index, 3, 10, QChar(u'0'));
}

class RecordOperationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NotifyCenter::install(&m_notes);
        // Keeps the context with its generation, which tests pass as the owner. If activation
        // yields nothing, value() throws and the test fails before its body runs.
        m_owner = m_store.activate(u"guest"_s).value();
    }
    // The centre was installed by pointer to a fixture member, so it has to be uninstalled before
    // that member is destroyed.
    void TearDown() override { NotifyCenter::install(nullptr); }

    QString databasePath() const { return m_dir.filePath(u"account-data.sqlite"_s); }
    AccountData data() { return m_store.read().value(); }
    // Counts contentChanged only; a notification with another name would not disturb the expected
    // numbers.
    qsizetype posts() const { return m_notes.posted().count(contentChanged); }
    // Reads the stored version past the store object, on a separate connection. Equal values
    // before and after an operation show that the account's row was left alone, which comparing
    // data() could not prove.
    QStringList version()
    {
        return RawDatabase(databasePath())
            .column("SELECT version FROM storage WHERE key = 'account:guest'");
    }

    // Names no owner, so the save applies to whichever account is current. Tests about a
    // particular owner call saveRecord directly.
    void save(const QString &kind, const QString &id, const QJsonValue &value,
              const QDateTime &createdAt = start, std::optional<qint64> position = std::nullopt)
    {
        m_store.saveRecord(value, kind, id, createdAt, std::nullopt, position);
    }

    QTemporaryDir m_dir;
    FakeNotifyCenter m_notes;
    // Must stay declared after m_dir: its initializer calls databasePath(), which reads m_dir, and
    // reverse destruction closes the store before the folder is removed.
    StoreProbe m_store{databasePath()};
    AccountContext m_owner;
};

// The service already holds 200 history items; the 201st turns the oldest into a tombstone
// whose deletion is queued behind the new item.
TEST_F(RecordOperationsTest, HistoryKeepsTheNewest200AndQueuesOneDeletion)
{
    // Inserting records directly at revision 3 makes them look already synced: nothing is queued
    // and nothing is posted, so the later counts of two changes and one post come from the single
    // save alone.
    ASSERT_TRUE(m_store.update([](AccountData &data) {
        for (int index = 0; index < 200; ++index) {
            const QString id = historyID(index);
            data.records.insert(u"history:"_s + id,
                                {u"history"_s, id, QString::fromUtf8(json::encode(item(id, id))),
                                 json::dateText(start.addSecs(index)), 3, std::nullopt});
        }
    }));

    // At start + 200 s this is the newest of 201 items, which pushes out h000, created at start +
    // 0 s.
    save(u"history"_s, historyID(200), item(historyID(200), u"newest"_s), start.addSecs(200));

    const QList<QJsonValue> history = m_store.records<QJsonValue>(u"history"_s);
    ASSERT_EQ(history.size(), 200);
    EXPECT_EQ(ids(history).first(), historyID(200));
    EXPECT_EQ(ids(history).last(), historyID(1));
    const AccountData after = data();
    EXPECT_FALSE(after.records.value(u"history:h000"_s).payload);
    ASSERT_EQ(after.pending.size(), 2);
    EXPECT_EQ(after.pending[0].id, historyID(200));
    EXPECT_EQ(after.pending[1].id, historyID(0));
    EXPECT_FALSE(after.pending[1].payload);
    // The deletion carries the revision of the record it removes, here the 3 given at insertion.
    EXPECT_EQ(after.pending[1].baseRevision, 3);
    EXPECT_EQ(posts(), 1);

    // A deleted history item is never brought back, whatever the new content.
    save(u"history"_s, historyID(0), item(historyID(0), u"again"_s), start.addSecs(500));
    EXPECT_EQ(data(), after);
    EXPECT_EQ(m_store.records<QJsonValue>(u"history"_s).size(), 200);
}

// Nothing synced yet: the oldest item's unsent creation turns into its deletion in place.
TEST_F(RecordOperationsTest, The201stUnsyncedHistoryItemLeavesOneQueuedDeletion)
{
    // Runs 201 times, h000 to h200, and only the last save exceeds the limit.
    for (int index = 0; index <= 200; ++index)
        save(u"history"_s, historyID(index), item(historyID(index), u"words"_s),
             start.addSecs(index));

    EXPECT_EQ(m_store.records<QJsonValue>(u"history"_s).size(), 200);
    const AccountData after = data();
    QStringList deletions;
    for (const SyncMutation &change : after.pending) {
        if (!change.payload)
            deletions.append(change.id);
    }
    EXPECT_EQ(deletions, QStringList{historyID(0)});
    // 200 creations plus one deletion. Had the deletion been added beside the creation of h000
    // instead of replacing it, there would be 202.
    EXPECT_EQ(after.pending.size(), 201);
    EXPECT_EQ(posts(), 201);
}

TEST_F(RecordOperationsTest, ClearedHistoryItemIsNotRevivedAndTheClearReplacesItsChanges)
{
    for (int index = 0; index < 3; ++index)
        save(u"history"_s, historyID(index), item(historyID(index), u"x"_s));
    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"kept"_s));

    m_store.clearHistory();

    AccountData after = data();
    // Three history creations and one note were queued. The clear drops the three and goes to the
    // end, leaving the note first.
    ASSERT_EQ(after.pending.size(), 2);
    EXPECT_EQ(after.pending[0].kind, u"note"_s);
    const SyncMutation &clear = after.pending[1];
    EXPECT_EQ(std::tuple(clear.kind, clear.id, clear.clearHistory, clear.baseRevision,
                         clear.payload.has_value()),
              std::tuple(u"history"_s, u"all"_s, true, qint64(0), false));
    EXPECT_TRUE(m_store.records<QJsonValue>(u"history"_s).isEmpty());
    // Cleared items remain as tombstones, which recordIDs and hasRecords still count although
    // records() returns none. They are what stops the save below from reviving h001.
    EXPECT_EQ(m_store.recordIDs(u"history"_s).size(), 3);
    EXPECT_TRUE(m_store.hasRecords(u"history"_s));
    // Four saves and one clear; the clear posts once, not once per removed item.
    EXPECT_EQ(posts(), 5);

    save(u"history"_s, historyID(1), item(historyID(1), u"back?"_s));
    EXPECT_EQ(data(), after);
}

// An item that the service holds (revision 5) or is receiving (in flight) stays as it is.
TEST_F(RecordOperationsTest, HistoryItemTheServiceHoldsOrReceivesIsSavedAsANewItem)
{
    const QString heldPayload = QString::fromUtf8(json::encode(item(u"h1"_s, u"old"_s)));
    ASSERT_TRUE(m_store.update([&](AccountData &data) {
        data.records.insert(u"history:h1"_s, {u"history"_s, u"h1"_s, heldPayload,
                                              json::dateText(start), 5, std::nullopt});
    }));
    save(u"history"_s, u"h2"_s, item(u"h2"_s, u"first"_s));
    // Fetching the next change also marks it as in flight, which is the state this test needs for
    // h2.
    ASSERT_EQ(m_store.nextMutation(m_owner)->id, u"h2"_s);
    const std::optional<QString> sentPayload = data().records.value(u"history:h2"_s).payload;

    save(u"history"_s, u"h1"_s, item(u"h1"_s, u"new"_s), start.addSecs(60));
    save(u"history"_s, u"h2"_s, item(u"h2"_s, u"second"_s), start.addSecs(120));

    const AccountData after = data();
    EXPECT_EQ(after.records.value(u"history:h1"_s).payload, heldPayload);
    EXPECT_EQ(after.records.value(u"history:h2"_s).payload, sentPayload);
    QStringList texts;
    for (const SyncRecord &record : after.records) {
        if (record.id == u"h1"_s || record.id == u"h2"_s)
            continue;
        // The replacement gets a fresh UUID as its record id, and the id inside the payload is
        // rewritten to match it.
        EXPECT_FALSE(QUuid::fromString(record.id).isNull());
        const QJsonObject payload = json::decodeObject(record.payload->toUtf8()).value();
        EXPECT_EQ(payload.value("id"_L1).toString(), record.id);
        texts.append(payload.value("text"_L1).toString());
    }
    // The new ids are random, so the order in which the records are visited is not predictable.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"new"_s, u"second"_s}));
}

struct SizeCase
{
    const char *name;
    QJsonValue item;
    std::optional<qint64> position;
    bool accepted;
};

void PrintTo(const SizeCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// The two quotation marks of a JSON string take the remaining bytes: 900,000 gives 899,998
// letters. The letters are ASCII, so characters and bytes agree.
QJsonValue textOfBytes(qsizetype bytes)
{
    return QString(bytes - 2, u'x');
}

// The frame {"t":""} takes 8 bytes. A one-digit position adds 14 more, so 899,986 becomes exactly
// 900,000 and 899,987 becomes 900,001.
QJsonValue objectOfBytes(qsizetype bytes)
{
    return QJsonObject{{"t"_L1, QString(bytes - 8, u'x')}};
}

const SizeCase sizeCases[] = {
    {"exactlyTheLimit", textOfBytes(900'000), std::nullopt, true},
    {"oneByteOver", textOfBytes(900'001), std::nullopt, false},
    // The list position ("syncOrder":3, and a comma) counts towards the limit.
    {"atTheLimitWithItsPosition", objectOfBytes(899'986), 3, true},
    {"overOnlyWithItsPosition", objectOfBytes(899'987), 3, false},
};

class PayloadSizeTest : public RecordOperationsTest, public testing::WithParamInterface<SizeCase>
{
};

TEST_P(PayloadSizeTest, OversizedPayloadIsRefusedWithoutAnyEffect)
{
    const SizeCase &row = GetParam();
    // Gives the account a stored row and one post beforehand, so a refusal can be compared with
    // real content.
    save(u"note"_s, u"small"_s, item(u"small"_s, u"x"_s));
    const AccountData before = data();
    const QStringList versionBefore = version();

    save(u"note"_s, u"big"_s, row.item, start, row.position);

    if (row.accepted) {
        EXPECT_FALSE(m_store.errorText());
        EXPECT_TRUE(data().records.contains(u"note:big"_s));
        // Holds for both accepted rows, because the stored payload already includes the position.
        EXPECT_EQ(data().records.value(u"note:big"_s).payload->toUtf8().size(), 900'000);
        EXPECT_EQ(posts(), 2);
    } else {
        EXPECT_EQ(m_store.errorText(), QString(AccountDataStore::tooLargeText));
        EXPECT_EQ(data(), before);
        EXPECT_EQ(version(), versionBefore);
        // Only the small note posted; a refused save is silent apart from the error text.
        EXPECT_EQ(posts(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(RecordOperations, PayloadSizeTest, testing::ValuesIn(sizeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordOperationsTest, SavingTheSameContentAgainWritesNothingButStillPosts)
{
    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"text"_s));
    const AccountData before = data();
    const QStringList versionBefore = version();

    // The later creation time does not count as a change: the stored record keeps its first date,
    // yet observers are still notified.
    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"text"_s), start.addSecs(30));

    EXPECT_EQ(data(), before);
    EXPECT_EQ(version(), versionBefore);
    EXPECT_EQ(posts(), 2);
}

// Unsent means not yet handed out by nextMutation, attempted means handed out and then released by
// clearInFlight, and inFlight means still handed out. An attempted change may already have reached
// the service, so it must not be altered.
enum class QueueState
{
    unsent,
    attempted,
    inFlight
};

struct QueueCase
{
    const char *name;
    QueueState state;
    QStringList payloads;
};

void PrintTo(const QueueCase &row, std::ostream *stream)
{
    *stream << row.name;
}

const QueueCase queueCases[] = {
    {"unsentChangeAbsorbsTheEdit", QueueState::unsent, {u"v3"_s}},
    {"attemptedChangeStaysAsItWas", QueueState::attempted, {u"v2"_s, u"v3"_s}},
    {"changeInFlightStaysAsItWas", QueueState::inFlight, {u"v2"_s, u"v3"_s}},
};

class QueueAbsorbTest : public RecordOperationsTest, public testing::WithParamInterface<QueueCase>
{
};

TEST_P(QueueAbsorbTest, EditOfAQueuedItem)
{
    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"v1"_s));
    const SyncMutation created = m_store.nextMutation(m_owner).value();
    // Confirms the creation at revision 7, so that the following edits are queued against a known
    // revision.
    m_store.acknowledgeMutation(created, m_owner, 7, std::nullopt);
    m_store.clearInFlight(m_owner);
    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"v2"_s));
    if (GetParam().state != QueueState::unsent) {
        ASSERT_TRUE(m_store.nextMutation(m_owner));
    }
    if (GetParam().state == QueueState::attempted)
        m_store.clearInFlight(m_owner);

    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"v3"_s));

    QStringList payloads;
    for (const SyncMutation &change : data().pending) {
        // v3 also builds on 7 when it waits behind v2, since v2 has not been acknowledged and no
        // newer revision is known.
        EXPECT_EQ(change.baseRevision, 7);
        payloads.append(json::decodeObject(change.payload->toUtf8())->value("text"_L1).toString());
    }
    EXPECT_EQ(payloads, GetParam().payloads);
}

INSTANTIATE_TEST_SUITE_P(RecordOperations, QueueAbsorbTest, testing::ValuesIn(queueCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordOperationsTest, OrderedKindsReadByPositionThenID)
{
    save(u"snippet"_s, u"c"_s, item(u"c"_s, u"x"_s), start, 2);
    save(u"snippet"_s, u"b"_s, item(u"b"_s, u"x"_s), start, 0);
    save(u"snippet"_s, u"d"_s, item(u"d"_s, u"x"_s), start, 1);
    save(u"snippet"_s, u"a"_s, item(u"a"_s, u"x"_s), start, 1);
    // Saved without a position, e sorts as if it had 0: it ties with b, follows it by id, and
    // comes before the items at 1.
    save(u"snippet"_s, u"e"_s, item(u"e"_s, u"x"_s));

    EXPECT_EQ(ids(m_store.records<QJsonValue>(u"snippet"_s)),
              (QStringList{u"b"_s, u"e"_s, u"a"_s, u"d"_s, u"c"_s}));
    // The position is stored inside the payload as syncOrder.
    EXPECT_EQ(data().records.value(u"snippet:c"_s).payload,
              uR"({"id":"c","syncOrder":2,"text":"x"})"_s);
}

TEST_F(RecordOperationsTest, OtherKindsReadNewestFirstAndSkipWhatDoesNotDecode)
{
    save(u"note"_s, u"n1"_s, SyncedNote{u"n1"_s, u"t"_s, u"first"_s}.toJson(), start);
    save(u"note"_s, u"n2"_s, SyncedNote{u"n2"_s, u"t"_s, u"second"_s}.toJson(), start.addSecs(1));
    save(u"note"_s, u"n3"_s, SyncedNote{u"n3"_s, u"t"_s, u"third"_s}.toJson(), start.addSecs(1));
    // The newest note lacks the other fields and does not decode as SyncedNote. Typed reading
    // skips it, while liveRecords still counts it.
    save(u"note"_s, u"n4"_s, QJsonObject{{"id"_L1, u"n4"_s}}, start.addSecs(2));

    QStringList read;
    for (const SyncedNote &note : m_store.records<SyncedNote>(u"note"_s))
        read.append(note.id);
    // n2 and n3 share a creation time, and the tie goes to the higher id.
    EXPECT_EQ(read, (QStringList{u"n3"_s, u"n2"_s, u"n1"_s}));
    EXPECT_EQ(m_store.liveRecords(u"note"_s).size(), 4);
}

TEST_F(RecordOperationsTest, DeletingQueuesATombstoneOnlyForAnItemThatExists)
{
    m_store.deleteRecord(u"note"_s, u"never"_s, std::nullopt);
    EXPECT_TRUE(data().pending.isEmpty());
    // Deleting an unknown item still posts, even though nothing is queued.
    EXPECT_EQ(posts(), 1);

    save(u"note"_s, u"n1"_s, item(u"n1"_s, u"x"_s));
    m_store.acknowledgeMutation(m_store.nextMutation(m_owner).value(), m_owner, 2, std::nullopt);
    m_store.deleteRecord(u"note"_s, u"n1"_s, m_owner);
    m_store.acknowledgeMutation(m_store.nextMutation(m_owner).value(), m_owner, 3, std::nullopt);
    EXPECT_EQ(m_store.pendingCount(), 0);

    // Deleting again after the deletion was pushed queues another one.
    m_store.deleteRecord(u"note"_s, u"n1"_s, m_owner);
    const AccountData after = data();
    ASSERT_EQ(after.pending.size(), 1);
    EXPECT_FALSE(after.pending[0].payload);
    EXPECT_EQ(after.pending[0].baseRevision, 3);
    EXPECT_TRUE(m_store.liveRecords(u"note"_s).isEmpty());
    EXPECT_EQ(m_store.recordIDs(u"note"_s), QSet<QString>{u"n1"_s});
    // One save and three deletions; the acknowledgements add no post.
    EXPECT_EQ(posts(), 4);
}

TEST_F(RecordOperationsTest, ReplacingAListDeletesWhatIsGoneAndSavesEveryItemInOrder)
{
    const auto list = [](const QStringList &ids) {
        QList<AccountDataStore::ListItem> items;
        for (const QString &id : ids)
            items.append({id, item(id, u"tone "_s + id)});
        return items;
    };
    m_store.replaceAll(list({u"a"_s, u"b"_s, u"c"_s}), u"mode"_s);
    EXPECT_EQ(posts(), 3);

    m_store.replaceAll(list({u"c"_s, u"a"_s}), u"mode"_s);
    EXPECT_EQ(ids(m_store.records<QJsonValue>(u"mode"_s)), (QStringList{u"c"_s, u"a"_s}));
    // One deletion for b and two saves bring 3 to 6.
    EXPECT_EQ(posts(), 6);

    m_store.replaceAll({}, u"mode"_s);
    EXPECT_TRUE(m_store.records<QJsonValue>(u"mode"_s).isEmpty());
    EXPECT_TRUE(m_store.hasRecords(u"mode"_s));
    // Only c and a are deleted now. The tombstone of b is not deleted again, which would have made
    // 9.
    EXPECT_EQ(posts(), 8);
}

TEST_F(RecordOperationsTest, LocalValuesStayOnTheDeviceAndPostNothing)
{
    // Same account name but another generation, so the owner check must compare more than the
    // name.
    const AccountContext stranger(u"guest"_s, QUuid::createUuid(), true);
    m_store.setLocalValue(QByteArray("words"), u"recovery"_s, m_owner);
    m_store.setLocalValue(QByteArray("other"), u"recovery"_s, stranger);
    EXPECT_EQ(m_store.localValue(u"recovery"_s, m_owner), QByteArray("words"));
    EXPECT_FALSE(m_store.localValue(u"recovery"_s, stranger));
    EXPECT_EQ(m_store.pendingCount(), 0);

    const QStringList versionBefore = version();
    m_store.setLocalValue(QByteArray("words"), u"recovery"_s, std::nullopt);
    // Writing the value that is already stored leaves the row's version unchanged.
    EXPECT_EQ(version(), versionBefore);

    // An empty optional removes the value instead of storing an empty one.
    m_store.setLocalValue(std::nullopt, u"recovery"_s, m_owner);
    EXPECT_FALSE(m_store.localValue(u"recovery"_s, std::nullopt));
    EXPECT_EQ(posts(), 0);
}

TEST_F(RecordOperationsTest, WritesThatFindNoOwnerOrFailStillPost)
{
    const AccountContext stranger(u"guest"_s, QUuid::createUuid(), true);
    m_store.saveRecord(item(u"n1"_s, u"x"_s), u"note"_s, u"n1"_s, start, stranger);
    EXPECT_FALSE(m_store.hasRecords(u"note"_s));
    EXPECT_EQ(posts(), 1);

    // A plain file stands where the next store's path needs a folder, so its database cannot be
    // created.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    StoreProbe broken(m_dir.filePath(u"blocker/account-data.sqlite"_s));
    broken.deleteRecord(u"note"_s, u"n1"_s, std::nullopt);
    broken.clearHistory();
    EXPECT_EQ(broken.errorText(), QString(AccountDataStore::saveFailedText));
    // The broken store posts to the same installed centre: one post from the stranger's save, one
    // from the deletion and one from the clear.
    EXPECT_EQ(posts(), 3);
}

} // namespace
