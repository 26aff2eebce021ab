/*
 * Checks how an account is loaded, changed by a callback and written back row by row. An account
 * is spread over one storage row, which carries a version, and one row for each record and each
 * queued change. The fixture activates the account that update and read then work on, and a raw
 * connection logs the writes, reads the version and plants older data. Further store objects on
 * the same file show what was really stored and whether a cached copy is still used after someone
 * else wrote.
 */
#include "Store/StoreTestSupport.h"

#include "Codec/JsonCodec.h"
#include "fake/FakeFileSystem.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

// The fixture's version query spells this key out once more, so the two must be changed together.
const QString account = u"https://api.example.test|user-a"_s;

// Records are filed under their own key, such as "note:b", so putting the same note twice replaces
// it.
void put(AccountData &data, const SyncRecord &record)
{
    data.records.insert(record.key(), record);
}

// A queued change of the note with this id, its mutation id the same.
SyncMutation change(const QString &id, const QString &payload)
{
    return SyncMutation(id, 0, 0, u"note"_s, id, 0, payload, u"2026-12-01T10:00:00Z"_s, false);
}

QStringList queuedIDs(const QList<SyncMutation> &pending)
{
    QStringList ids;
    for (const SyncMutation &queued : pending)
        ids.append(queued.mutationId);
    return ids;
}

class AccountUpdateTest : public testing::Test
{
protected:
    // Has to run before any read or update, which need an active account; value() throws if the
    // activation fails.
    void SetUp() override { m_owner = m_store.activate(account).value(); }

    QString databasePath() const { return m_dir.filePath(u"account-data.sqlite"_s); }

    // Gives an empty list, not "0", when the account has no row yet.
    QStringList storageVersion()
    {
        return m_raw.column(
            "SELECT version FROM storage WHERE key = 'account:https://api.example.test|user-a'");
    }

    // Writes the account's row as an older build left it: everything in its one JSON value.
    bool writeOlderRow(const AccountData &older)
    {
        // Doubles single quotes, because the JSON is pasted into an SQL string literal below.
        const QString olderJson =
            QString::fromUtf8(json::encode(older.toJson())).replace(u'\'', u"''"_s);
        // An UPDATE that matches no row still succeeds, so the caller must have created the
        // account's row with an earlier update.
        return m_raw.execute(u"UPDATE storage SET value = '"_s + olderJson +
                             u"' WHERE key = 'account:"_s + account + u"'"_s);
    }

    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // store gets its path, and must outlive both the store and the raw connection.
    QTemporaryDir m_dir;
    FakeFileSystem m_files;
    StoreProbe m_store{databasePath(), m_files};
    AccountContext m_owner;
    RawDatabase m_raw{databasePath()};
};

TEST_F(AccountUpdateTest, FirstUpdateThatChangesSomethingCreatesTheRowAtVersionOne)
{
    // Reading an account without a row gives empty data rather than nothing. It is cached as
    // version 0, and the read itself creates no row.
    const std::optional<AccountData> empty = m_store.read();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, AccountData());
    EXPECT_EQ(m_store.cachedVersion(account), 0);
    EXPECT_TRUE(storageVersion().isEmpty());

    ASSERT_TRUE(m_store.update([](AccountData &data) { data.revision = 3; }));
    EXPECT_EQ(storageVersion(), QStringList{u"1"_s});
    EXPECT_EQ(m_store.cachedVersion(account), 1);
    EXPECT_EQ(m_store.read()->revision, 3);
}

struct UpdateCase
{
    const char *name;
    std::function<void(AccountData &)> step;
    // The expected log in order, each entry naming the table, the operation and the key.
    QStringList writes;
    // How far the version moves, 0 or 1, however many rows the step touches.
    int versionRise;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name instead of
// the bytes of the struct.
void PrintTo(const UpdateCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// Each step starts from notes a, b and c and queued changes a, b and c. The row of the touched
// record or queued change is written first, then the storage row twice, although the version rises
// by just one. Taking the first change off the queue deletes its row and leaves those of b and c
// alone. Putting back an equal record writes nothing, since what counts is a difference in value,
// not that the callback touched the data.
const UpdateCase updateCases[] = {
    {"changesOneRecordOfMany",
     [](AccountData &data) { put(data, note(u"b"_s, u"new text"_s)); },
     {u"account_record update note:b"_s, u"storage update account:"_s + account,
      u"storage update account:"_s + account},
     1},
    {"addsOneRecord",
     [](AccountData &data) { put(data, note(u"d"_s, u"d"_s)); },
     {u"account_record insert note:d"_s, u"storage update account:"_s + account,
      u"storage update account:"_s + account},
     1},
    {"removesOneRecord",
     [](AccountData &data) { data.records.remove(u"note:c"_s); },
     {u"account_record delete note:c"_s, u"storage update account:"_s + account,
      u"storage update account:"_s + account},
     1},
    {"queuesOneChange",
     [](AccountData &data) { data.pending.append(change(u"d"_s, u"d"_s)); },
     {u"account_pending insert d"_s, u"storage update account:"_s + account,
      u"storage update account:"_s + account},
     1},
    {"changesOneQueuedChangeOfMany",
     [](AccountData &data) { data.pending[1].payload = u"newer text"_s; },
     {u"account_pending update b"_s, u"storage update account:"_s + account,
      u"storage update account:"_s + account},
     1},
    {"takesTheFirstChangeOffTheQueue",
     [](AccountData &data) { data.pending.removeFirst(); },
     {u"account_pending delete a"_s, u"storage update account:"_s + account,
      u"storage update account:"_s + account},
     1},
    {"changesOnlyTheRow",
     [](AccountData &data) { data.inFlight = u"a"_s; },
     {u"storage update account:"_s + account, u"storage update account:"_s + account},
     1},
    {"rewritesARecordWithItsOwnValue",
     [](AccountData &data) { put(data, note(u"a"_s, u"a"_s)); },
     {},
     0},
    {"changesNothing", [](AccountData &) {}, {}, 0},
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test, and TestWithParam would bring in that base a second time.
class UpdateWriteBackTest : public AccountUpdateTest, public testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateWriteBackTest, WritesOnlyWhatChangedAndRaisesTheVersionByOne)
{
    // This update creates the account's row, so each case starts at version 1.
    ASSERT_TRUE(m_store.update([](AccountData &data) {
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
            put(data, note(id, id));
            data.pending.append(change(id, id));
        }
    }));
    // An earlier failure's text stays unless the update writes something.
    m_store.withDatabase(true, false, [](SqliteConnection &) {
        // A failing body also empties the caches, so the update under test loads the account from
        // its rows.
        return std::expected<bool, StoreError>(std::unexpected(StoreError::failed));
    });
    // Logging starts after the preparation, so the log holds only the writes of the step.
    ASSERT_TRUE(m_raw.logWrites());

    ASSERT_TRUE(m_store.update(GetParam().step));

    EXPECT_EQ(m_raw.takeWrites(), GetParam().writes);
    // Gives 2 for a step that writes and 1 for a step that changes nothing.
    const qint64 version = 1 + GetParam().versionRise;
    EXPECT_EQ(storageVersion(), QStringList{QString::number(version)});
    EXPECT_EQ(m_store.cachedVersion(account), version);
    // The planted error text is still there exactly when the step wrote nothing.
    EXPECT_EQ(m_store.errorText().has_value(), GetParam().versionRise == 0);
}

INSTANTIATE_TEST_SUITE_P(AccountUpdate, UpdateWriteBackTest, testing::ValuesIn(updateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountUpdateTest, OlderRowWithEmbeddedRecordsMovesThemIntoRowsOnce)
{
    // Creates the storage row that the older value goes into, and a row for "kept", so that the
    // move meets a record that already has one.
    ASSERT_TRUE(m_store.update([](AccountData &data) { put(data, note(u"kept"_s, u"row"_s)); }));
    AccountData older;
    older.revision = 9;
    // For "kept" both a row and an embedded copy exist now; the embedded copy wins, which shows as
    // an update in the log.
    for (const QString &id : {u"x"_s, u"y"_s, u"kept"_s})
        put(older, note(id, u"embedded "_s + id));
    ASSERT_TRUE(writeOlderRow(older));
    // A new store object, so nothing comes from a cache.
    StoreProbe fresh(databasePath(), m_files);
    ASSERT_TRUE(m_raw.logWrites());

    const std::optional<AccountData> loaded = fresh.read();

    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->revision, 9);
    EXPECT_EQ(loaded->records, older.records);
    QStringList writes = m_raw.takeWrites();
    // Sorted so that the test does not depend on the order in which the records are moved.
    writes.sort();
    EXPECT_EQ(writes,
              (QStringList{u"account_record insert note:x"_s, u"account_record insert note:y"_s,
                           u"account_record update note:kept"_s,
                           u"storage update account:"_s + account}));
    // Moving the records rewrites the storage row without raising its version.
    EXPECT_EQ(storageVersion(), QStringList{u"1"_s});
    const std::optional<AccountData> row =
        fresh.withDatabase(false, std::optional<AccountData>(), [](SqliteConnection &db) {
            return StoreProbe::readAccountRow(u"account:"_s + account, db);
        });
    // The JSON value no longer holds any records; leaving them there would make each load move
    // them again.
    EXPECT_TRUE(row && row->records.isEmpty());
    EXPECT_EQ(StoreProbe(databasePath(), m_files).read()->records, older.records);
    EXPECT_TRUE(m_raw.takeWrites().isEmpty()) << "the migration runs once";
}

// The queue's order is the order the service receives the changes in.
TEST_F(AccountUpdateTest, TheQueueReadsBackInItsOrderAfterAnyChange)
{
    ASSERT_TRUE(m_store.update([](AccountData &data) {
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
            data.pending.append(change(id, id));
    }));
    // Each step works on the result of the one before: a b c d becomes a b c d e, then a c d e,
    // then e d c a, then f d c a g, and last d c f a g.
    const std::function<void(AccountData &)> steps[] = {
        [](AccountData &data) { data.pending.append(change(u"e"_s, u"e"_s)); },
        [](AccountData &data) { data.pending.removeAt(1); },
        [](AccountData &data) { std::ranges::reverse(data.pending); },
        [](AccountData &data) {
            data.pending.removeFirst();
            data.pending.prepend(change(u"f"_s, u"f"_s));
            data.pending.append(change(u"g"_s, u"g"_s));
        },
        [](AccountData &data) { data.pending.move(0, 2); },
    };
    for (const auto &step : steps) {
        // The step runs once on a copy to get the expected queue and once inside the store, so it
        // has to give the same result both times.
        AccountData wanted = *m_store.read();
        step(wanted);
        ASSERT_TRUE(m_store.update(step));
        // A new store object reads the rows, not a cache.
        const std::optional<AccountData> stored = StoreProbe(databasePath(), m_files).read();
        ASSERT_TRUE(stored);
        // The ids are compared first because a wrong order is easy to read from them; the full
        // comparison follows.
        EXPECT_EQ(queuedIDs(stored->pending), queuedIDs(wanted.pending));
        EXPECT_EQ(stored->pending, wanted.pending);
    }
}

TEST_F(AccountUpdateTest, OlderRowWithAnEmbeddedQueueMovesItIntoRowsOnce)
{
    // Needed for its storage row, which the older value then replaces.
    ASSERT_TRUE(m_store.update([](AccountData &data) { put(data, note(u"kept"_s, u"row"_s)); }));
    AccountData older;
    older.revision = 4;
    // The ids are deliberately out of alphabetical order, so a queue read back sorted by id would
    // be noticed.
    for (const QString &id : {u"z"_s, u"x"_s, u"y"_s})
        older.pending.append(change(id, u"queued "_s + id));
    ASSERT_TRUE(writeOlderRow(older));
    StoreProbe fresh(databasePath(), m_files);
    ASSERT_TRUE(m_raw.logWrites());

    const std::optional<AccountData> loaded = fresh.read();

    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->revision, 4);
    EXPECT_EQ(loaded->pending, older.pending);
    // This log is not sorted: the queued changes must be moved in the order of the queue.
    EXPECT_EQ(m_raw.takeWrites(),
              (QStringList{u"account_pending insert z"_s, u"account_pending insert x"_s,
                           u"account_pending insert y"_s, u"storage update account:"_s + account}));
    const std::optional<AccountData> row =
        fresh.withDatabase(false, std::optional<AccountData>(), [](SqliteConnection &db) {
            return StoreProbe::readAccountRow(u"account:"_s + account, db);
        });
    EXPECT_TRUE(row && row->pending.isEmpty());
    EXPECT_EQ(StoreProbe(databasePath(), m_files).read()->pending, older.pending);
    EXPECT_TRUE(m_raw.takeWrites().isEmpty()) << "the migration runs once";
}

// Two store objects on one file, as two processes would have.
TEST_F(AccountUpdateTest, CacheEntryIsNotUsedAfterAnotherObjectWroteTheAccount)
{
    StoreProbe other(databasePath(), m_files);
    ASSERT_TRUE(m_store.update([](AccountData &data) { put(data, note(u"mine"_s, u"1"_s)); }));
    ASSERT_EQ(m_store.cachedVersion(account), 1);

    // This raises the stored version to 2, while the first object still has its copy of version 1.
    ASSERT_TRUE(other.update([](AccountData &data) { put(data, note(u"theirs"_s, u"2"_s)); }));

    // The versions differ, so the first object loads again and sees both notes.
    EXPECT_EQ(m_store.read()->records.keys(), (QStringList{u"note:mine"_s, u"note:theirs"_s}));
    EXPECT_EQ(m_store.cachedVersion(account), 2);
    // The change is applied to the freshly loaded data. Writing back from the old copy would have
    // lost the other object's note.
    ASSERT_TRUE(m_store.update([](AccountData &data) { data.records.remove(u"note:mine"_s); }));
    EXPECT_EQ(other.read()->records.keys(), QStringList{u"note:theirs"_s});
}

// Deleting an account's data restarts its row's version; another object's cache entry of the
// same version must not be taken for the new data.
TEST_F(AccountUpdateTest, CacheEntryIsNotUsedAfterAnotherObjectDeletedAndRewroteTheAccount)
{
    StoreProbe other(databasePath(), m_files);
    ASSERT_TRUE(m_store.update([](AccountData &data) {
        put(data, note(u"before"_s, u"deleted data"_s));
        // A queued change is included so that the test also notices an old queue surviving the
        // deletion.
        data.pending.append(SyncMutation());
    }));
    ASSERT_EQ(m_store.cachedVersion(account), 1);

    other.deleteAccountData(account);
    ASSERT_TRUE(other.update([](AccountData &data) { put(data, note(u"after"_s, u"new"_s)); }));
    // Confirms the situation the test needs: the new row has the same version as the old cached
    // copy, so comparing versions alone would not tell them apart.
    ASSERT_EQ(storageVersion(), QStringList{u"1"_s});

    const std::optional<AccountData> seen = m_store.read();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->records.keys(), QStringList{u"note:after"_s});
    EXPECT_TRUE(seen->pending.isEmpty());
    // An update must build on the new data as well; starting from the old copy, it would bring the
    // deleted note back.
    ASSERT_TRUE(m_store.update([](AccountData &data) { data.revision = 5; }));
    EXPECT_EQ(other.read()->records.keys(), QStringList{u"note:after"_s});
}

TEST_F(AccountUpdateTest, ExpectedOwnerWithAnotherGenerationFindsNoAccount)
{
    // The account is the active one and only the generation differs, which is enough for both read
    // and update to find nothing and write nothing.
    const AccountContext stale(account, QUuid::createUuid(), true);
    ASSERT_TRUE(m_raw.logWrites());
    EXPECT_FALSE(m_store.update([](AccountData &data) { data.revision = 1; }, stale));
    EXPECT_FALSE(m_store.read(stale));
    EXPECT_TRUE(m_raw.takeWrites().isEmpty());
    // With the context that activate returned, the same change goes through.
    EXPECT_TRUE(m_store.update([](AccountData &data) { data.revision = 1; }, m_owner));
}

TEST_F(AccountUpdateTest, UndecodableRecordRowFailsEveryLoad)
{
    ASSERT_TRUE(m_store.update([](AccountData &data) { put(data, note(u"a"_s, u"a"_s)); }));
    // The value keeps its kind but lacks the other keys a record requires, so it is valid JSON
    // that cannot be decoded.
    ASSERT_TRUE(m_raw.execute("UPDATE account_record SET value = '{\"kind\":\"note\"}'"));
    // Other version, so the cache is not used.
    ASSERT_TRUE(m_raw.execute("UPDATE storage SET version = 7 WHERE key LIKE 'account:%'"));

    // One bad record row fails the whole load. Treating the account as empty instead would let the
    // next update write over what is left of it.
    EXPECT_FALSE(m_store.read());
    // A failed read stays silent; the failed update below is what sets the error text.
    EXPECT_FALSE(m_store.errorText());
    EXPECT_FALSE(m_store.update([](AccountData &data) { data.revision = 1; }));
    EXPECT_EQ(m_store.errorText(), QString(AccountDataStore::saveFailedText));
}

} // namespace
