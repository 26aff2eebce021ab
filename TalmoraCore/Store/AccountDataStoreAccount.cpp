// Loading and saving one account of AccountDataStore: the storage row with its version, the
// account_record and account_pending rows, the account cache, and the removal of an account's data.
#include "Store/AccountDataStore.h"

#include "Codec/JsonCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The version of this row counts the account deletions made in the database. Deleting an
// account's storage row restarts its version at 0, so another store object's cache entry of
// version N would match again after N new writes; cache entries therefore also remember this
// count, and any deletion makes them stale. The row's value is not used.
const QString deletionsKey = u"accountDeletions"_s;

// Serves two kinds of row: an account's storage row and the deletion counter, which both keep
// their number in the version column.
constexpr char readVersionSql[] = "SELECT version FROM storage WHERE key = ?";
// An UPDATE on a missing row changes nothing and still completes without error, so the storage row
// has to be written before this runs.
constexpr char raiseVersionSql[] = "UPDATE storage SET version = version + 1 WHERE key = ?";
// The first deletion in a database inserts the row with version 1, and each later one adds 1
// through the conflict branch.
constexpr char countDeletionSql[] =
    "INSERT INTO storage(key, value, version) VALUES (?, '{}', 1) ON CONFLICT(key) DO UPDATE "
    "SET version = version + 1";
constexpr char readRecordsSql[] = "SELECT value FROM account_record WHERE account = ?";
constexpr char writeRecordSql[] =
    "INSERT INTO account_record(account, key, value) VALUES (?, ?, ?) ON CONFLICT(account, key) "
    "DO UPDATE SET value = excluded.value";
constexpr char deleteRecordSql[] = "DELETE FROM account_record WHERE account = ? AND key = ?";
constexpr char deleteStorageRowSql[] = "DELETE FROM storage WHERE key = ?";
constexpr char deleteRecordRowsSql[] = "DELETE FROM account_record WHERE account = ?";
// The queue: one row per queued change, in the order of its position.
constexpr char readPendingSql[] =
    "SELECT value FROM account_pending WHERE account = ? ORDER BY position";
// A change new to the queue goes after every other; a queued one keeps its place.
constexpr char writePendingSql[] =
    "INSERT INTO account_pending(account, id, position, value) VALUES (?1, ?2, COALESCE((SELECT "
    "MAX(position) FROM account_pending WHERE account = ?1), 0) + 1, ?3) ON CONFLICT(account, id) "
    "DO UPDATE SET value = excluded.value";
constexpr char deletePendingSql[] = "DELETE FROM account_pending WHERE account = ? AND id = ?";
constexpr char deletePendingRowsSql[] = "DELETE FROM account_pending WHERE account = ?";

using StoreError = AccountDataStore::StoreError;

// The prefix keeps account rows apart from the other rows of the storage table, such as the
// context and the deletion counter: "guest" is stored under "account:guest". The account_record
// and account_pending tables use the account key without the prefix.
QString storageKey(const QString &account)
{
    return "account:"_L1 + account;
}

// Steps a statement that must complete without returning rows.
std::expected<void, StoreError>
runToCompletion(std::expected<SqliteStatement, StoreError> statement)
{
    // A statement that failed to prepare, a step error and an unexpected row all become the same
    // failure, so callers can pass the result of prepareStatement straight in.
    if (!statement || statement->step() != SqliteStatement::Step::done)
        return std::unexpected(StoreError::failed);
    return {};
}

} // namespace

// A missing row counts as version 0 rather than as a failure, so an account that has never been
// saved, or a database without any deletion, can still be loaded and cached.
std::expected<qint64, AccountDataStore::StoreError>
AccountDataStore::readVersion(const QString &key, SqliteConnection &connection)
{
    std::expected<SqliteStatement, StoreError> statement =
        prepareStatement(readVersionSql, {key}, connection);
    if (!statement)
        return std::unexpected(statement.error());
    switch (statement->step()) {
    case SqliteStatement::Step::row:
        return statement->columnInteger(0);
    case SqliteStatement::Step::done:
        return 0;
    case SqliteStatement::Step::error:
        break;
    }
    return std::unexpected(StoreError::failed);
}

// Reads the account's records in no particular order; the map sorts them by key. One row that does
// not decode fails the whole read, so a caller never works on a partial set of records.
std::expected<QMap<QString, SyncRecord>, AccountDataStore::StoreError>
AccountDataStore::readRecordRows(const QString &account, SqliteConnection &connection)
{
    std::expected<SqliteStatement, StoreError> statement =
        prepareStatement(readRecordsSql, {account}, connection);
    if (!statement)
        return std::unexpected(statement.error());
    QMap<QString, SyncRecord> records;
    for (;;) {
        switch (statement->step()) {
        case SqliteStatement::Step::done:
            return records;
        case SqliteStatement::Step::error:
            return std::unexpected(StoreError::failed);
        case SqliteStatement::Step::row:
            break;
        }
        std::expected<SyncRecord, StoreError> record = decodeColumn<SyncRecord>(*statement, 0);
        if (!record)
            return std::unexpected(record.error());
        // The map key comes from the record itself, not from the row's key column.
        const QString key = record->key();
        // Should two rows hold records with the same key, the one read later replaces the other.
        records.insert(key, std::move(*record));
    }
}

// The row is stored under record.key(), while writeBack deletes rows by the key of the records
// map. Code that changes the map must therefore file each record under its own key(), or a later
// delete would miss the row.
std::expected<void, AccountDataStore::StoreError>
AccountDataStore::writeRecordRow(const SyncRecord &record, const QString &account,
                                 SqliteConnection &connection)
{
    const QString value = QString::fromUtf8(json::encode(record.toJson()));
    return runToCompletion(
        prepareStatement(writeRecordSql, {account, record.key(), value}, connection));
}

// The list order is the queue order, taken from the position column. The positions themselves are
// not kept in the result, so writeQueue has to work out from the ids whether the order still
// holds.
std::expected<QList<SyncMutation>, AccountDataStore::StoreError>
AccountDataStore::readPendingRows(const QString &account, SqliteConnection &connection)
{
    std::expected<SqliteStatement, StoreError> statement =
        prepareStatement(readPendingSql, {account}, connection);
    if (!statement)
        return std::unexpected(statement.error());
    QList<SyncMutation> pending;
    for (;;) {
        switch (statement->step()) {
        case SqliteStatement::Step::done:
            return pending;
        case SqliteStatement::Step::error:
            return std::unexpected(StoreError::failed);
        case SqliteStatement::Step::row:
            break;
        }
        std::expected<SyncMutation, StoreError> change = decodeColumn<SyncMutation>(*statement, 0);
        if (!change)
            return std::unexpected(change.error());
        pending.append(std::move(*change));
    }
}

// Only the changes that are new or changed are written and only the ones gone are deleted, as
// long as the kept changes stay in their order with the new ones after them (what queueing,
// handing out, acknowledging and merging do). Any other order rewrites the whole queue.
std::expected<void, AccountDataStore::StoreError>
AccountDataStore::writeQueue(const QList<SyncMutation> &before, const QList<SyncMutation> &after,
                             const QString &account, SqliteConnection &connection)
{
    // Maps each queued id to its place in the old list, so that the loop below can check the order
    // in one pass.
    QHash<QString, qsizetype> placeBefore;
    for (qsizetype index = 0; index < before.size(); ++index)
        placeBefore.insert(before[index].mutationId, index);
    QSet<QString> kept;
    qsizetype lastKept = -1;
    bool appended = false;
    // An id that occurs twice in the old list collapses to one entry here, the sizes differ, and
    // the whole queue is rewritten.
    bool inOrder = placeBefore.size() == before.size();
    for (const SyncMutation &change : after) {
        const auto place = placeBefore.constFind(change.mutationId);
        if (place == placeBefore.cend()) {
            appended = true;
            continue;
        }
        // With A, B, C queued before, B, C, D passes: B and C have the rising places 1 and 2, and
        // D is new at the end. C, B fails because place 1 follows place 2, and A, D, B fails
        // because a kept change follows a new one. Once false, the flag stays false.
        inOrder = inOrder && !appended && *place > lastKept && !kept.contains(change.mutationId);
        lastKept = *place;
        kept.insert(change.mutationId);
    }
    QList<SyncMutation> writes;
    if (inOrder) {
        for (const SyncMutation &change : before) {
            if (kept.contains(change.mutationId))
                continue;
            const std::expected<void, StoreError> deleted = runToCompletion(
                prepareStatement(deletePendingSql, {account, change.mutationId}, connection));
            if (!deleted)
                return deleted;
        }
        for (const SyncMutation &change : after) {
            const auto place = placeBefore.constFind(change.mutationId);
            // A kept change is written again only if its content differs; the upsert then leaves
            // its position alone. New changes are collected in list order, which becomes their
            // order in the queue.
            if (place == placeBefore.cend() || before[*place] != change)
                writes.append(change);
        }
    } else {
        // The upsert never moves an existing row, so a new order can only be stored by removing
        // all of the account's rows first. The positions then start again at 1.
        const std::expected<void, StoreError> cleared =
            runToCompletion(prepareStatement(deletePendingRowsSql, {account}, connection));
        if (!cleared)
            return cleared;
        writes = after;
    }
    // Each insert takes the highest position plus one, so the order of this loop decides the order
    // of the new rows. If the rows left have positions 2 and 3, the next new change gets 4.
    for (const SyncMutation &change : std::as_const(writes)) {
        const QString value = QString::fromUtf8(json::encode(change.toJson()));
        const std::expected<void, StoreError> written = runToCompletion(
            prepareStatement(writePendingSql, {account, change.mutationId, value}, connection));
        if (!written)
            return written;
    }
    return {};
}

std::expected<void, AccountDataStore::StoreError>
AccountDataStore::deleteRecordRow(const QString &key, const QString &account,
                                  SqliteConnection &connection)
{
    return runToCompletion(prepareStatement(deleteRecordSql, {account, key}, connection));
}

// Gives out a copy, because the entry may be replaced or removed as soon as the lock is released.
// An entry counts only if both numbers equal those just read from the database; a stale one is
// left in place until a later load or write replaces it.
std::optional<AccountData> AccountDataStore::cachedAccount(const QString &account, qint64 version,
                                                           qint64 deletions)
{
    const std::scoped_lock lock(m_cacheLock);
    const auto entry = m_cache.constFind(account);
    if (entry == m_cache.cend() || entry->version != version || entry->deletions != deletions)
        return std::nullopt;
    return entry->data;
}

// Replaces whatever was cached for the account. The version and deletion count must belong to
// exactly this data, since cachedAccount compares nothing else. The cache lock is not recursive,
// so this must not be called while holding it.
void AccountDataStore::cacheAccount(const QString &account, CachedAccount entry)
{
    const std::scoped_lock lock(m_cacheLock);
    m_cache.insert(account, std::move(entry));
}

// Has two ways to give no account: an absent value means there is none to work on, and the callers
// then return their fallback, while an error makes the transaction fail. The result is not cached
// here; readAccount and writeBack do that.
std::expected<std::optional<AccountDataStore::LoadedAccount>, AccountDataStore::StoreError>
AccountDataStore::loadAccount(const std::optional<AccountContext> &expected,
                              SqliteConnection &connection)
{
    if (m_activationBlocked)
        return std::nullopt;
    const std::expected<std::optional<AccountContext>, StoreError> stored =
        readStoredContext(contextKey, connection);
    if (!stored)
        return std::unexpected(stored.error());
    // A stored owner that the fence file does not confirm is treated like no owner at all, before
    // any account data is read.
    if (!*stored || !fenceMatches(**stored))
        return std::nullopt;
    const AccountContext &context = **stored;
    // Compares the contexts and not just the account keys. Without an expected owner, whichever
    // account is current is accepted.
    if (!context.account || (expected && *expected != context))
        return std::nullopt;

    const QString &account = *context.account;
    const QString key = storageKey(account);
    // Both counters are read before any data, because together they decide whether the cached copy
    // is still current. An unchanged account thus costs two small queries instead of decoding
    // every record and queued change.
    const std::expected<qint64, StoreError> version = readVersion(key, connection);
    if (!version)
        return std::unexpected(version.error());
    const std::expected<qint64, StoreError> deletions = readVersion(deletionsKey, connection);
    if (!deletions)
        return std::unexpected(deletions.error());
    if (std::optional<AccountData> cached = cachedAccount(account, *version, *deletions))
        return LoadedAccount{context, account, *version, std::move(*cached), *deletions};

    std::expected<std::optional<AccountData>, StoreError> row = readAccountRow(key, connection);
    if (!row)
        return std::unexpected(row.error());
    // A missing storage row gives empty data, not a failure; records and queued changes are still
    // looked up in their own tables below.
    AccountData data = row->value_or(AccountData());
    if (!data.records.isEmpty() || !data.pending.isEmpty()) {
        // The older forms kept the records, and then the queue, inside the storage row: move
        // them into rows.
        for (const SyncRecord &record : std::as_const(data.records)) {
            const std::expected<void, StoreError> written =
                writeRecordRow(record, account, connection);
            if (!written)
                return std::unexpected(written.error());
        }
        // With an empty old queue every change counts as new, so nothing is deleted and the
        // changes are added in their order after any rows already there.
        const std::expected<void, StoreError> queued =
            writeQueue({}, data.pending, account, connection);
        if (!queued)
            return std::unexpected(queued.error());
        // The storage row must be rewritten without the moved parts. If they stayed, every load
        // past the cache would move them again and overwrite newer record rows with the old
        // copies.
        data.records.clear();
        data.pending.clear();
        const std::expected<void, StoreError> rewritten = writeAccountRow(data, key, connection);
        if (!rewritten)
            return std::unexpected(rewritten.error());
    }
    // Read back from the table even after a move, so the result also includes rows that were there
    // before it.
    std::expected<QMap<QString, SyncRecord>, StoreError> records =
        readRecordRows(account, connection);
    if (!records)
        return std::unexpected(records.error());
    data.records = std::move(*records);
    std::expected<QList<SyncMutation>, StoreError> pending = readPendingRows(account, connection);
    if (!pending)
        return std::unexpected(pending.error());
    data.pending = std::move(*pending);
    return LoadedAccount{context, account, *version, std::move(data), *deletions};
}

// Compares the working copy with the data as loaded and writes the difference: changed records,
// removed records, the queue, then the storage row and its version. The first failure returns at
// once, and withAccount passes it on so that the transaction does not commit.
std::expected<void, AccountDataStore::StoreError>
AccountDataStore::writeBack(const LoadedAccount &loaded, const AccountData &working,
                            SqliteConnection &connection)
{
    const bool changed = working != loaded.data;
    if (changed) {
        for (auto it = working.records.cbegin(); it != working.records.cend(); ++it) {
            const auto before = loaded.data.records.constFind(it.key());
            if (before != loaded.data.records.cend() && *before == *it)
                continue;
            const std::expected<void, StoreError> written =
                writeRecordRow(*it, loaded.account, connection);
            if (!written)
                return written;
        }
        // The loop above sees only what the working copy still holds, so records dropped from it
        // need this second pass over the loaded data.
        for (auto it = loaded.data.records.cbegin(); it != loaded.data.records.cend(); ++it) {
            if (working.records.contains(it.key()))
                continue;
            const std::expected<void, StoreError> deleted =
                deleteRecordRow(it.key(), loaded.account, connection);
            if (!deleted)
                return deleted;
        }
        const std::expected<void, StoreError> queued =
            writeQueue(loaded.data.pending, working.pending, loaded.account, connection);
        if (!queued)
            return queued;
        // Records and queue live in their own tables, so the storage row is written without them;
        // otherwise the next uncached load would take it for the older form and move them again.
        AccountData row = working;
        row.records.clear();
        row.pending.clear();
        const QString key = storageKey(loaded.account);
        const std::expected<void, StoreError> stored = writeAccountRow(row, key, connection);
        if (!stored)
            return stored;
        // Any change raises the version, even if only one record row differs, because the version
        // is how other store objects notice that their cached copy is stale.
        const std::expected<void, StoreError> raised =
            runToCompletion(prepareStatement(raiseVersionSql, {key}, connection));
        if (!raised)
            return raised;
        // Reached only when something was written; a step that changed nothing leaves an earlier
        // error text standing.
        setErrorText(std::nullopt);
    }
    // The cached version has to equal the one now in the row: loaded at 4, a change gives 5 in
    // both, and the next load finds 5 and uses this entry. Without a change it stays 4.
    cacheAccount(loaded.account, {loaded.version + (changed ? 1 : 0), working, loaded.deletions});
    return {};
}

// All four statements share one transaction, so the rows go and the deletion is counted together
// or not at all. The count rises even if the account had no rows. The result is dropped; a failure
// shows only in the error text.
void AccountDataStore::deleteAccountData(const QString &account)
{
    withDatabase(true, false, [&](SqliteConnection &connection) -> std::expected<bool, StoreError> {
        if (!runToCompletion(
                prepareStatement(deleteStorageRowSql, {storageKey(account)}, connection)) ||
            !runToCompletion(prepareStatement(deleteRecordRowsSql, {account}, connection)) ||
            !runToCompletion(prepareStatement(deletePendingRowsSql, {account}, connection)) ||
            !runToCompletion(prepareStatement(countDeletionSql, {deletionsKey}, connection)))
            return std::unexpected(StoreError::failed);
        // Frees this store's copy at once. Entries in other store objects cannot be reached from
        // here and become stale through the raised deletion count.
        const std::scoped_lock lock(m_cacheLock);
        m_cache.remove(account);
        return true;
    });
}

} // namespace talmora
