/*
 * Shared helpers for the store tests: a sample record, a store subclass that opens up internal
 * steps, and a second SQLite connection for looking at the same file from outside. StoreProbe's
 * readers and writers go through withDatabase and pass its connection on to the step under test,
 * so a step runs inside the transaction that was opened for it. Its cache helpers skip the
 * database and work on in-memory state under m_cacheLock. RawDatabase goes around the store
 * altogether; once logWrites has installed its triggers, takeWrites tells which rows later writes
 * touched.
 */
#pragma once

#include "Store/AccountDataStore.h"
#include "support/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace talmora::test {

using StoreError = AccountDataStore::StoreError;

// The notification name a note's content change is posted under.
inline const QString contentChanged = QStringLiteral("com.kelvanor.talmora.note.contentChanged");

// A synced note record with a fixed modification time.
inline SyncRecord note(const QString &id, const QString &text)
{
    return {QString(RecordKind::note),
            id,
            text,
            QStringLiteral("2026-01-01T00:00:00Z"),
            0,
            std::nullopt};
}

// Gives a step without a result the value true, so that writeContext can tell it apart from the
// false it passes to withDatabase; an error is handed on unchanged.
inline std::expected<bool, StoreError> succeeded(std::expected<void, StoreError> result)
{
    if (!result)
        return std::unexpected(result.error());
    return true;
}

// Reaches the store's internal runner, statement helpers, account steps and caches.
class StoreProbe : public AccountDataStore
{
public:
    using AccountDataStore::AccountDataStore;
    using AccountDataStore::fenceMatches;
    using AccountDataStore::prepareStatement;
    using AccountDataStore::readAccountRow;
    using AccountDataStore::readStoredContext;
    using AccountDataStore::writeAccountRow;
    using AccountDataStore::writeStoredContext;

    void fillCaches()
    {
        const std::scoped_lock lock(m_cacheLock);
        // Gives both caches an entry without any database access, so a test can check with
        // cachesEmpty that a later step dropped both.
        m_cache.insert(QStringLiteral("guest"), {3, AccountData{}});
        m_cachedContext = CachedContext{FileStamp{1, 2, 3}, AccountContext()};
    }

    bool cachesEmpty()
    {
        const std::scoped_lock lock(m_cacheLock);
        return m_cache.isEmpty() && !m_cachedContext;
    }

    std::optional<qint64> cachedVersion(const QString &account)
    {
        const std::scoped_lock lock(m_cacheLock);
        const auto entry = m_cache.constFind(account);
        return entry == m_cache.cend() ? std::nullopt : std::optional(entry->version);
    }

    std::optional<AccountContext> readContext()
    {
        return withDatabase(false, std::optional<AccountContext>(), [](SqliteConnection &db) {
            // Uses the same "context" key as writeContext, so a test reading back what it wrote
            // looks at the same entry.
            return readStoredContext(QStringLiteral("context"), db);
        });
    }

    bool writeContext(const AccountContext &context)
    {
        return withDatabase(true, false, [&](SqliteConnection &db) {
            return succeeded(writeStoredContext(context, QStringLiteral("context"), db));
        });
    }

    // One write transaction running the step through withAccount; whether the step ran.
    bool update(const std::function<void(AccountData &)> &step,
                const std::optional<AccountContext> &expected = std::nullopt)
    {
        return withDatabase(true, false, [&](SqliteConnection &db) {
            // False stands for both outcomes without a run: it is the fallback given to
            // withDatabase and to withAccount, and true comes from the lambda after the step has
            // returned.
            return withAccount(
                expected, false,
                [&](AccountData &data) {
                    step(data);
                    return true;
                },
                db);
        });
    }

    // One read transaction through readAccount; absent when there is no account or it failed.
    std::optional<AccountData> read(const std::optional<AccountContext> &expected = std::nullopt)
    {
        return withDatabase(false, std::optional<AccountData>(), [&](SqliteConnection &db) {
            // The account is copied into the result, which therefore outlives the transaction it
            // was read in.
            return readAccount(
                expected, std::optional<AccountData>(),
                [](const AccountData &data) { return std::optional(data); }, db);
        });
    }
};

// A plain SQLite connection beside the store, as another process would have.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    // Closing works because column finalizes its statement; SQLite refuses to close a connection
    // that still has one open.
    ~RawDatabase() { sqlite3_close(m_db); }
    // A copy would close the same handle a second time.
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    bool execute(const char *sql)
    {
        // sqlite3_exec runs several statements separated by semicolons and stops at the first
        // error, which logWrites relies on for its one long string.
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    bool execute(const QString &sql) { return execute(sql.toUtf8().constData()); }

    QStringList column(const char *sql)
    {
        QStringList values;
        // Stays null when the SQL doesn't compile; the loop is then skipped, finalizing null does
        // nothing, and the list comes back empty.
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        // The text belongs to the statement until the next step, so it is copied into a QString in
        // the same round.
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            values.append(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        return values;
    }

    // Logs every row write of the three tables from now on, oldest first, as "table op key".
    bool logWrites()
    {
        // The triggers live in the database file, so they also fire for writes the store makes
        // over its own connection. The three tables must exist beforehand, and a second call
        // returns false because write_log is already there.
        return execute("CREATE TABLE write_log(entry TEXT);"
                       "CREATE TRIGGER log_record_insert AFTER INSERT ON account_record BEGIN "
                       "INSERT INTO write_log VALUES('account_record insert ' || new.key); END;"
                       "CREATE TRIGGER log_record_update AFTER UPDATE ON account_record BEGIN "
                       "INSERT INTO write_log VALUES('account_record update ' || new.key); END;"
                       "CREATE TRIGGER log_record_delete AFTER DELETE ON account_record BEGIN "
                       "INSERT INTO write_log VALUES('account_record delete ' || old.key); END;"
                       "CREATE TRIGGER log_pending_insert AFTER INSERT ON account_pending BEGIN "
                       "INSERT INTO write_log VALUES('account_pending insert ' || new.id); END;"
                       "CREATE TRIGGER log_pending_update AFTER UPDATE ON account_pending BEGIN "
                       "INSERT INTO write_log VALUES('account_pending update ' || new.id); END;"
                       "CREATE TRIGGER log_pending_delete AFTER DELETE ON account_pending BEGIN "
                       "INSERT INTO write_log VALUES('account_pending delete ' || old.id); END;"
                       "CREATE TRIGGER log_storage_insert AFTER INSERT ON storage BEGIN "
                       "INSERT INTO write_log VALUES('storage insert ' || new.key); END;"
                       "CREATE TRIGGER log_storage_update AFTER UPDATE ON storage BEGIN "
                       "INSERT INTO write_log VALUES('storage update ' || new.key); END;"
                       "CREATE TRIGGER log_storage_delete AFTER DELETE ON storage BEGIN "
                       "INSERT INTO write_log VALUES('storage delete ' || old.key); END;");
    }

    // The logged writes since the last call.
    QStringList takeWrites()
    {
        const QStringList writes = column("SELECT entry FROM write_log ORDER BY rowid");
        // Emptying the table lets rowids start at 1 again, which keeps the order right because no
        // older entry is left.
        execute("DELETE FROM write_log");
        return writes;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace talmora::test
