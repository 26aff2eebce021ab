/*
 * Runs reads and writes of the account database as transactions and supplies the row helpers that
 * their bodies use. runTransaction opens a connection for each call, brings the schema up to date
 * when needed, runs the body and commits, or rolls back and drops the caches when a step fails.
 * The helpers work on the connection passed to them and leave beginning and committing to
 * runTransaction. Operations, caches and the error state have separate locks, so the error text
 * can be read without waiting for a running transaction.
 */
#include "Store/AccountDataStore.h"

#include "Codec/JsonCodec.h"

#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
// Pins the combined value: 0x2 for read-write, 0x4 for create and 0x10000 for the serialized
// threading mode.
static_assert(openFlags == 0x10006);
// How long SQLite keeps retrying when another connection holds a lock before the statement fails
// as busy.
constexpr int busyTimeoutMilliseconds = 5000;

// IF NOT EXISTS lets this run on every write. It leaves an existing storage table as it is, even
// one without the version column, which is why addVersionSql exists.
constexpr char schemaSql[] =
    "CREATE TABLE IF NOT EXISTS storage(key TEXT PRIMARY KEY, value TEXT NOT NULL, version "
    "INTEGER NOT NULL DEFAULT 0); CREATE TABLE IF NOT EXISTS account_record(account TEXT NOT "
    "NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(account, key)); CREATE TABLE IF "
    "NOT EXISTS account_pending(account TEXT NOT NULL, id TEXT NOT NULL, position INTEGER NOT "
    "NULL, value TEXT NOT NULL, PRIMARY KEY(account, id))";
// The probes are only prepared, not stepped: SQLite already refuses to prepare a statement that
// names a missing table or column.
constexpr char versionProbeSql[] = "SELECT version FROM storage LIMIT 0";
constexpr char recordProbeSql[] = "SELECT key FROM account_record LIMIT 0";
constexpr char pendingProbeSql[] = "SELECT id FROM account_pending LIMIT 0";
// SQLite accepts a new NOT NULL column only with a non-null default; existing rows then read as
// version 0.
constexpr char addVersionSql[] =
    "ALTER TABLE storage ADD COLUMN version INTEGER NOT NULL DEFAULT 0";
constexpr char readStorageSql[] = "SELECT value FROM storage WHERE key = ?";
// A new row gets version 0 from the column default. INSERT OR REPLACE would not do here, since it
// deletes the old row and would set its version back to 0.
constexpr char writeStorageSql[] =
    "INSERT INTO storage(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";

using StoreError = AccountDataStore::StoreError;

// Upserts one storage row's value; the row's version is never changed here.
template <typename Record>
std::expected<void, StoreError> writeStorageRow(const Record &record, const QString &key,
                                                SqliteConnection &connection)
{
    std::optional<SqliteStatement> statement = connection.prepare(writeStorageSql);
    if (!statement)
        return std::unexpected(StoreError::failed);
    statement->bindText(1, key);
    statement->bindText(2, QString::fromUtf8(json::encode(record.toJson())));
    if (statement->step() != SqliteStatement::Step::done)
        return std::unexpected(StoreError::failed);
    return {};
}

} // namespace

AccountDataStore::AccountDataStore(const QString &path, FileSystem &fileSystem)
    : m_path(path), m_fileSystem(fileSystem)
{
}

// Strips the slashes at both ends, so spellings of the service that differ only there share one
// key. A URL ending in "/v1//" with user "u1" gives a key ending in "/v1|u1".
QString AccountDataStore::accountKey(const QUrl &serviceURL, const QString &userID)
{
    QString base = serviceURL.toString();
    while (base.startsWith(u'/'))
        base.remove(0, 1);
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u'|' + userID;
}

std::optional<QString> AccountDataStore::errorText() const
{
    const std::scoped_lock lock(m_errorLock);
    return m_errorText;
}

quint64 AccountDataStore::failureCount() const
{
    const std::scoped_lock lock(m_errorLock);
    return m_failureCount;
}

// Take failureCount() before an operation and pass it in afterwards. If it was 3 and a write
// failed, the count is 4 and the text is returned; if it is still 3, an older error is not
// mistaken for a new one. The text is that of the latest failure, and empty if it has been cleared
// since.
std::optional<QString> AccountDataStore::errorTextSince(quint64 failureCount) const
{
    const std::scoped_lock lock(m_errorLock);
    if (m_failureCount == failureCount)
        return std::nullopt;
    return m_errorText;
}

void AccountDataStore::setErrorText(std::optional<QString> text)
{
    const std::scoped_lock lock(m_errorLock);
    // Clearing the text does not count as a failure and leaves the count alone, so counts taken
    // earlier stay comparable.
    if (text)
        ++m_failureCount;
    m_errorText = std::move(text);
}

void AccountDataStore::clearCaches()
{
    const std::scoped_lock lock(m_cacheLock);
    // Both go under one lock, so no reader that takes it sees the data without the context or the
    // reverse.
    m_cache.clear();
    m_cachedContext.reset();
}

bool AccountDataStore::prepareDirectory()
{
    {
        const std::scoped_lock lock(m_cacheLock);
        if (m_directoryReady)
            return true;
    }
    // The cache lock is released during the file system call, so cache readers do not wait for the
    // disk. The flag is set only after success, which means that a failed attempt is repeated on
    // the next call.
    if (!m_fileSystem.createFolder(QFileInfo(m_path).absolutePath()))
        return false;
    const std::scoped_lock lock(m_cacheLock);
    m_directoryReady = true;
    return true;
}

bool AccountDataStore::schemaIsCurrent(SqliteConnection &connection)
{
    return connection.prepare(versionProbeSql) && connection.prepare(recordProbeSql) &&
           connection.prepare(pendingProbeSql);
}

// Runs inside the write transaction, so a later rollback undoes the tables and the added column
// too. The probe after the first step fails only for a storage table that predates the version
// column.
bool AccountDataStore::createSchema(SqliteConnection &connection)
{
    if (!connection.execute(schemaSql))
        return false;
    if (connection.prepare(versionProbeSql))
        return true;
    return connection.execute(addVersionSql);
}

// The body returns true to commit and false to roll back. It must do its work through the
// connection it is given, as changes made elsewhere are not part of the transaction.
bool AccountDataStore::runTransaction(bool write, const Body &body)
{
    // One operation at a time per store, held from preparing the folder to the commit.
    const std::scoped_lock operation(m_operationLock);

    const auto fail = [&] {
        // A failed read only returns false; the error text and the failure count speak of failed
        // writes alone.
        if (write)
            setErrorText(QString(saveFailedText));
        return false;
    };
    const auto rollBack = [&](SqliteConnection &connection) {
        connection.execute("ROLLBACK");
        // The body may have put uncommitted data into the caches.
        clearCaches();
        return fail();
    };

    // The database holds the user's history: made private before SQLite creates it, so that
    // its journals, which take the database's mode, are private too.
    if (!prepareDirectory() || !m_fileSystem.createPrivateFile(m_path))
        return fail();
    std::optional<SqliteConnection> connection = SqliteConnection::open(m_path, openFlags);
    if (!connection)
        return fail();
    // Set before the schema probes and BEGIN, so that these already wait for a lock.
    connection->setBusyTimeout(busyTimeoutMilliseconds);

    // A database that has never been written through the current schema is created or
    // migrated by running the read as a write.
    if (!write && !schemaIsCurrent(*connection))
        return runTransaction(true, body);

    // IMMEDIATE takes the write lock at once, so what the body reads cannot be changed by another
    // connection before it writes. DEFERRED waits for the first read, which leaves other readers
    // undisturbed.
    if (!connection->execute(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"))
        return fail();
    if (write && !createSchema(*connection))
        return rollBack(*connection);
    if (!body(*connection))
        return rollBack(*connection);
    // A commit can still fail, and by then the body may have filled the caches, so this takes the
    // same way back as a failing body.
    if (!connection->execute("COMMIT"))
        return rollBack(*connection);
    return true;
}

std::expected<SqliteStatement, StoreError>
AccountDataStore::prepareStatement(QByteArrayView sql, const QStringList &bindings,
                                   SqliteConnection &connection)
{
    std::optional<SqliteStatement> statement = connection.prepare(sql);
    if (!statement)
        return std::unexpected(StoreError::failed);
    // SQLite numbers parameters from 1, so bindings[0] goes to the first question mark. The
    // statement is returned unstepped.
    for (qsizetype index = 0; index < bindings.size(); ++index)
        statement->bindText(int(index + 1), bindings[index]);
    return std::move(*statement);
}

// Keeps three outcomes apart: a record, an empty optional when the key has no row, and an error.
// Callers must check the error before the optional, or a failed read would pass for a missing row.
template <typename Record>
std::expected<std::optional<Record>, AccountDataStore::StoreError>
AccountDataStore::readStorageRow(const QString &key, SqliteConnection &connection)
{
    std::optional<SqliteStatement> statement = connection.prepare(readStorageSql);
    if (!statement)
        return std::unexpected(StoreError::failed);
    statement->bindText(1, key);
    // The key is the primary key, so there is at most one row and a single step is enough.
    switch (statement->step()) {
    case SqliteStatement::Step::done:
        return std::optional<Record>();
    case SqliteStatement::Step::error:
        return std::unexpected(StoreError::failed);
    case SqliteStatement::Step::row:
        break;
    }
    // The decoding error is passed on unchanged rather than replaced by failed.
    std::expected<Record, StoreError> record = decodeColumn<Record>(*statement, 0);
    if (!record)
        return std::unexpected(record.error());
    return std::optional<Record>(std::move(*record));
}

std::expected<std::optional<AccountContext>, StoreError>
AccountDataStore::readStoredContext(const QString &key, SqliteConnection &connection)
{
    return readStorageRow<AccountContext>(key, connection);
}

std::expected<std::optional<AccountData>, StoreError>
AccountDataStore::readAccountRow(const QString &key, SqliteConnection &connection)
{
    return readStorageRow<AccountData>(key, connection);
}

// Contexts and account data share the storage table, and a row does not say which type it holds,
// so a key must be read back through the reader for the type it was written with.
std::expected<void, StoreError> AccountDataStore::writeStoredContext(const AccountContext &context,
                                                                     const QString &key,
                                                                     SqliteConnection &connection)
{
    return writeStorageRow(context, key, connection);
}

std::expected<void, StoreError> AccountDataStore::writeAccountRow(const AccountData &data,
                                                                  const QString &key,
                                                                  SqliteConnection &connection)
{
    return writeStorageRow(data, key, connection);
}

} // namespace talmora
