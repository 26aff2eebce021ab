/*
 * Runs the account store on real SQLite files in a temporary folder and checks how it opens,
 * upgrades, locks and rolls back. Work goes through withDatabase, which hands a connection to a
 * body; if the opening or the body fails, the caller gets the fallback it passed in, and a write
 * also leaves an error text. A second, raw connection to the same file plants rows or looks at
 * what was stored.
 */
#include "Store/StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using namespace talmora::test;

class AccountDataStoreTest : public testing::Test
{
protected:
    // Neither folder level exists at first, so a store given this path has to create both.
    QString databasePath(const QString &folder = u"nested/folder"_s) const
    {
        return m_dir.filePath(folder + u"/account-data.sqlite"_s);
    }

    QTemporaryDir m_dir;
};

TEST_F(AccountDataStoreTest, FirstReadCreatesFolderAndEveryTable)
{
    StoreProbe store(databasePath());
    bool bodyRan = false;
    // The fallback is false, so a result of true can only have come from the body.
    const bool result = store.withDatabase(false, false, [&](SqliteConnection &) {
        bodyRan = true;
        return std::expected<bool, StoreError>(true);
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(bodyRan);
    ASSERT_TRUE(QFile::exists(databasePath()));
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (QStringList{u"account_pending"_s, u"account_record"_s, u"storage"_s}));
    EXPECT_FALSE(store.errorText());
}

TEST_F(AccountDataStoreTest, StorageTableWithoutVersionGainsTheColumn)
{
    // The raw connection comes before the store here, so the test makes the folder itself.
    QDir(m_dir.path()).mkpath(u"nested/folder"_s);
    {
        // The block ends this connection's life before the store opens the file and adds the
        // column.
        RawDatabase raw(databasePath());
        ASSERT_TRUE(raw.execute("CREATE TABLE storage(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                "INSERT INTO storage VALUES('old', '{}')"));
    }
    StoreProbe store(databasePath());
    const QStringList versions = store.withDatabase(false, QStringList(), [](SqliteConnection &db) {
        auto statement = StoreProbe::prepareStatement("SELECT version FROM storage WHERE key = ?",
                                                      {u"old"_s}, db);
        if (!statement)
            return std::expected<QStringList, StoreError>(std::unexpected(statement.error()));
        QStringList values;
        // Anything but a row ends the loop, an error included; the list would then be too short
        // and the comparison below would fail.
        while (statement->step() == SqliteStatement::Step::row)
            values.append(QString::number(statement->columnInteger(0)));
        return std::expected<QStringList, StoreError>(values);
    });
    EXPECT_EQ(versions, QStringList{u"0"_s});
}

TEST_F(AccountDataStoreTest, UncreatableFolderFailsReadsQuietlyAndWritesWithTheSentence)
{
    // A plain file where a folder is needed makes creating the path fail whatever rights the test
    // runs with.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StoreProbe store(m_dir.filePath(u"blocker/sub/account-data.sqlite"_s));

    // Its generation is fresh, so an equal result below must be this very fallback and not some
    // other empty context.
    const AccountContext fallback;
    EXPECT_EQ(store.withDatabase(false, std::optional(fallback),
                                 [](SqliteConnection &db) {
                                     return StoreProbe::readStoredContext(u"context"_s, db);
                                 }),
              fallback);
    EXPECT_FALSE(store.errorText());

    EXPECT_FALSE(store.writeContext(AccountContext()));
    EXPECT_EQ(store.errorText(), QString(AccountDataStore::saveFailedText));
}

TEST_F(AccountDataStoreTest, ErrorTextSinceTellsANewFailureFromAnOlderOne)
{
    StoreProbe store(databasePath());
    const auto fail = [&] {
        store.withDatabase(true, false, [](SqliteConnection &) {
            return std::expected<bool, StoreError>(std::unexpected(StoreError::failed));
        });
    };
    // Failures are told apart by a running count, since each one here leaves the same sentence and
    // comparing texts would show no difference.
    const quint64 start = store.failureCount();
    EXPECT_FALSE(store.errorTextSince(start));

    fail();
    EXPECT_EQ(store.errorTextSince(start), QString(AccountDataStore::saveFailedText));
    const quint64 noted = store.failureCount();
    EXPECT_FALSE(store.errorTextSince(noted)) << "the standing text is older than the note";
    EXPECT_TRUE(store.errorText());

    fail();
    EXPECT_EQ(store.errorTextSince(noted), QString(AccountDataStore::saveFailedText))
        << "the same sentence again is a new failure";

    ASSERT_TRUE(store.activate(u"guest"_s));
    EXPECT_FALSE(store.errorText());
    // The count has risen past start by now, but clearing the text takes precedence and nothing is
    // reported.
    EXPECT_FALSE(store.errorTextSince(start)) << "a cleared text is no failure";
}

TEST_F(AccountDataStoreTest, WriteLockHeldPastTheBusyTimeoutFailsWithCachesUntouched)
{
    StoreProbe store(databasePath());
    // This first write creates the file and its tables, so that the later one has nothing but the
    // lock in its way.
    ASSERT_TRUE(store.writeContext(AccountContext()));
    store.fillCaches();

    RawDatabase other(databasePath());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before any row is changed.
    ASSERT_TRUE(other.execute("BEGIN IMMEDIATE"));
    EXPECT_FALSE(store.writeContext(AccountContext()));
    other.execute("ROLLBACK");

    EXPECT_EQ(store.errorText(), QString(AccountDataStore::saveFailedText));
    // Failing to get the lock keeps the caches, while a body that fails, as in the next test,
    // empties them.
    EXPECT_FALSE(store.cachesEmpty());
}

TEST_F(AccountDataStoreTest, FailingBodyRollsBackAndEmptiesBothCaches)
{
    StoreProbe store(databasePath());
    store.fillCaches();
    const bool result = store.withDatabase(true, false, [&](SqliteConnection &db) {
        // This write succeeds inside the transaction, so finding no context afterwards proves a
        // rollback rather than a write that never happened.
        EXPECT_TRUE(StoreProbe::writeStoredContext(AccountContext(), u"context"_s, db));
        return std::expected<bool, StoreError>(std::unexpected(StoreError::failed));
    });
    EXPECT_FALSE(result);
    EXPECT_TRUE(store.cachesEmpty());
    EXPECT_EQ(store.errorText(), QString(AccountDataStore::saveFailedText));
    EXPECT_EQ(store.readContext(), std::nullopt);
}

TEST_F(AccountDataStoreTest, UndecodableContextRowIsAFailureNotAMissingRow)
{
    StoreProbe store(databasePath());
    ASSERT_TRUE(store.writeContext(AccountContext()));
    {
        RawDatabase raw(databasePath());
        // The new value lacks the generation that a context requires, so the row exists but cannot
        // be decoded.
        ASSERT_TRUE(raw.execute("UPDATE storage SET value = '{\"account\":\"x\"}'"));
    }
    const AccountContext fallback(u"fallback"_s, QUuid::createUuid(), std::nullopt);
    // The nested optional keeps three outcomes apart: a missing row gives an outer value holding
    // nothing, a readable row gives its context, and a failure gives the fallback. With a single
    // optional, a body could not report a missing row as distinctly.
    const auto read = store.withDatabase(
        false, std::optional<std::optional<AccountContext>>(std::optional(fallback)),
        [](SqliteConnection &db) {
            auto context = StoreProbe::readStoredContext(u"context"_s, db);
            using Result = std::expected<std::optional<std::optional<AccountContext>>, StoreError>;
            if (!context)
                return Result(std::unexpected(context.error()));
            return Result(std::optional(*context));
        });
    EXPECT_EQ(read, std::optional(std::optional(fallback)));
}

TEST_F(AccountDataStoreTest, RewritingAKeyKeepsOneRowAndItsVersion)
{
    StoreProbe store(databasePath());
    const AccountContext first(u"guest"_s, QUuid::createUuid(), true);
    const AccountContext second(u"someone"_s, QUuid::createUuid(), true);
    ASSERT_TRUE(store.writeContext(first));
    {
        RawDatabase raw(databasePath());
        // The version is set by hand to a number that two context writes would not produce. If it
        // survives the second write, the row was updated in place and not deleted and inserted
        // anew.
        ASSERT_TRUE(raw.execute("UPDATE storage SET version = 4"));
    }
    ASSERT_TRUE(store.writeContext(second));

    EXPECT_EQ(store.readContext(), second);
    RawDatabase raw(databasePath());
    // The list holds one entry, so the second write added no row either.
    EXPECT_EQ(raw.column("SELECT version FROM storage"), QStringList{u"4"_s});
}

TEST_F(AccountDataStoreTest, AccountRowsRoundTripThroughStorage)
{
    StoreProbe store(databasePath());
    AccountData data;
    data.revision = 12;
    data.local.insert(u"meeting"_s, "bytes");
    const bool written = store.withDatabase(true, false, [&](SqliteConnection &db) {
        return succeeded(StoreProbe::writeAccountRow(data, u"account:guest"_s, db));
    });
    ASSERT_TRUE(written);
    // Reads the row itself through the probe, not the account as the store might have it cached.
    const std::optional<AccountData> read =
        store.withDatabase(false, std::optional<AccountData>(), [](SqliteConnection &db) {
            return StoreProbe::readAccountRow(u"account:guest"_s, db);
        });
    EXPECT_EQ(read, data);
}

} // namespace
