#pragma once

#include "Codec/JsonCodec.h"
#include "Store/AccountContext.h"
#include "Store/AccountData.h"
#include "Store/FileStamp.h"
#include "Store/SqliteConnection.h"

#include "FileSystem.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace talmora {

// The one object through which the local account database is read and written. It may be
// called from any thread and never fails towards its callers: every operation returns a
// fallback value, and a failed write leaves one sentence in errorText().
class AccountDataStore
{
public:
    enum class StoreError
    {
        failed
    };

    struct LoadedAccount
    {
        AccountContext context;
        QString account;
        qint64 version = 0;
        AccountData data;
        // How many account deletions the database had recorded at load time (see loadAccount).
        qint64 deletions = 0;
    };

    static constexpr QLatin1StringView saveFailedText{
        "couldn't save account data. free device storage and try again."};
    static constexpr QLatin1StringView activationFailedText{
        "couldn't change accounts safely. free device storage and try again."};

    // Touches no file; the database is opened by each operation. The owner-fence file beside
    // the database goes through fileSystem, which must outlive the store.
    explicit AccountDataStore(const QString &path, FileSystem &fileSystem = FileSystem::local());
    AccountDataStore(const AccountDataStore &) = delete;
    AccountDataStore &operator=(const AccountDataStore &) = delete;

    // The base URL's text without surrounding "/", "|", the user id.
    static QString accountKey(const QUrl &serviceURL, const QString &userID);

    QString path() const { return m_path; }
    std::optional<QString> errorText() const;
    // How many failures have set the error text so far. The text stays until a later write
    // succeeds, so a caller that must tell its own failures from an older one notes the count
    // first and then asks errorTextSince.
    quint64 failureCount() const;
    // The error text, when a failure after the noted count set it.
    std::optional<QString> errorTextSince(quint64 failureCount) const;

    // The owner of the local data as this process may use it; the locked context (no account)
    // whenever the owner cannot be established.
    AccountContext currentContext();
    // The database file's stamp, which every commit of any process changes; absent when the
    // file cannot be read.
    std::optional<FileStamp> changeStamp() { return fileStamp(m_path); }
    // Makes the account (an account key, "guest", or absent for nobody) the owner; absent on
    // failure, after which the store stays locked until an activation succeeds.
    std::optional<AccountContext> activate(const std::optional<QString> &account);
    // Removes the account's storage row and record rows; the owner stays as it was.
    void deleteAccountData(const QString &account);

    // Record operations. An owner, when given, must be the current owner for anything to be
    // read or written. Writes of synced items post "contentChanged" after their transaction.

    static constexpr QLatin1StringView tooLargeText{
        "this item is too large to sync. shorten it before saving."};
    static constexpr qsizetype maxPayloadBytes = 900'000;
    static constexpr qsizetype historyLimit = 200;

    // One item of an ordered list: its id as text and its JSON form.
    struct ListItem
    {
        QString id;
        QJsonValue item;
    };

    // Saves the item's JSON as the payload of the record kind:id and queues the change; a list
    // position is stored in the payload as "syncOrder".
    void saveRecord(const QJsonValue &item, const QString &kind, const QString &id,
                    const QDateTime &createdAt, const std::optional<AccountContext> &owner,
                    std::optional<qint64> listPosition = std::nullopt);
    // One save of saveTogether: what saveRecord takes.
    struct RecordSave
    {
        QJsonValue item;
        QString kind;
        QString id;
        QDateTime createdAt;
    };
    // Several saves and device-local values (absent bytes remove one) in one transaction, so
    // that they become durable together with one commit. Whether they were written: false when
    // a payload is too large (nothing is written), the write failed or no account owns the data.
    bool saveTogether(const QList<RecordSave> &saves,
                      const QList<std::pair<QString, std::optional<QByteArray>>> &localValues,
                      const std::optional<AccountContext> &owner);
    // saveTogether without its note, for a writer on another thread whose caller posts it.
    bool writeTogether(const QList<RecordSave> &saves,
                       const QList<std::pair<QString, std::optional<QByteArray>>> &localValues,
                       const std::optional<AccountContext> &owner);
    // Turns the record into a tombstone and queues its deletion.
    void deleteRecord(const QString &kind, const QString &id,
                      const std::optional<AccountContext> &owner);
    // Turns every history record into a tombstone and queues one change for all of them.
    void clearHistory();
    // Deletes the kind's live records that the list no longer holds, then saves every item at
    // its position; each step is a transaction of its own.
    void replaceAll(const QList<ListItem> &items, const QString &kind);

    // The kind's live items in read order, decoded through Item::fromJson(QJsonObject) (or
    // kept as parsed JSON for QJsonValue); items that do not decode are skipped.
    template <typename Item> QList<Item> records(const QString &kind)
    {
        QList<Item> items;
        for (const QJsonValue &value : orderedPayloads(kind)) {
            if constexpr (std::is_same_v<Item, QJsonValue>) {
                items.append(value);
            } else if (value.isObject()) {
                if (std::optional<Item> item = Item::fromJson(value.toObject()))
                    items.append(std::move(*item));
            }
        }
        return items;
    }
    // The kind's records with a payload, newest first.
    QList<SyncRecord> liveRecords(const QString &kind);
    // The ids of every record of the kind, tombstones included.
    QSet<QString> recordIDs(const QString &kind);
    bool hasRecords(const QString &kind);

    // Device-local values: kept with the account, never queued or pushed.
    std::optional<QByteArray> localValue(const QString &name,
                                         const std::optional<AccountContext> &owner);
    void setLocalValue(const std::optional<QByteArray> &bytes, const QString &name,
                       const std::optional<AccountContext> &owner);

    // The sync client's side of the change queue and of pulled snapshots.

    static constexpr qsizetype rejectionLimit = 20;

    int pendingCount();
    // True as well when the account cannot be read, so that the item counts as not synced.
    bool hasPendingChange(const QString &kind, const QString &id);
    qint64 syncRevision();
    QList<SyncRejection> rejections();
    // The first queued change, marked in flight, carrying the account's revision.
    std::optional<SyncMutation> nextMutation(const AccountContext &context);
    void clearInFlight(const AccountContext &context);
    void rejectMutation(const SyncMutation &mutation, const AccountContext &context,
                        const QString &message);
    void acknowledgeMutation(const SyncMutation &mutation, const AccountContext &context,
                             std::optional<qint64> revision,
                             std::optional<qint64> historyGeneration);
    // Merges the pulled records with the queued changes; posts "contentChanged" when the
    // account data changed.
    void applySnapshot(const SyncSnapshot &snapshot, const AccountContext &context);

    // The generic transaction runner: every database access of the store goes through it.
    // The body returns its result or StoreError; any failure gives the fallback, and a
    // failed write sets the error text.
    template <typename T, typename Body> T withDatabase(bool write, T fallback, Body &&body)
    {
        std::optional<T> result;
        const bool committed = runTransaction(write, [&](SqliteConnection &connection) {
            std::expected<T, StoreError> value = body(connection);
            if (!value)
                return false;
            result = std::move(*value);
            return true;
        });
        return committed ? std::move(*result) : std::move(fallback);
    }

    // The account steps, run inside withDatabase on its connection by the store's own
    // operations and by the synced lists and the sync client built on it.

    // Loads the owner's account and hands it to a read-only step; fallback when there is none.
    template <typename T, typename Read>
    std::expected<T, StoreError> readAccount(const std::optional<AccountContext> &expected,
                                             T fallback, Read &&read, SqliteConnection &connection)
    {
        std::expected<std::optional<LoadedAccount>, StoreError> loaded =
            loadAccount(expected, connection);
        if (!loaded)
            return std::unexpected(loaded.error());
        if (!*loaded)
            return fallback;
        const LoadedAccount &account = **loaded;
        cacheAccount(account.account, {account.version, account.data, account.deletions});
        return read(account.data);
    }

    // Loads the owner's account, lets the step change it, and writes back only what changed;
    // fallback without running the step when there is no account.
    template <typename T, typename Body>
    std::expected<T, StoreError> withAccount(const std::optional<AccountContext> &expected,
                                             T fallback, Body &&body, SqliteConnection &connection)
    {
        std::expected<std::optional<LoadedAccount>, StoreError> loaded =
            loadAccount(expected, connection);
        if (!loaded)
            return std::unexpected(loaded.error());
        if (!*loaded)
            return fallback;
        AccountData working = (*loaded)->data;
        T result = body(working);
        const std::expected<void, StoreError> written = writeBack(**loaded, working, connection);
        if (!written)
            return std::unexpected(written.error());
        return result;
    }

protected:
    struct CachedAccount
    {
        qint64 version = 0;
        AccountData data;
        qint64 deletions = 0;
    };
    struct CachedContext
    {
        FileStamp stamp;
        AccountContext context;
    };

    using Body = std::function<bool(SqliteConnection &)>;

    bool runTransaction(bool write, const Body &body);
    void setErrorText(std::optional<QString> text);
    void clearCaches();

    static std::expected<SqliteStatement, StoreError>
    prepareStatement(QByteArrayView sql, const QStringList &bindings, SqliteConnection &connection);
    // One storage row's value decoded as Record; a missing row is absent.
    template <typename Record>
    static std::expected<std::optional<Record>, StoreError>
    readStorageRow(const QString &key, SqliteConnection &connection);
    // The JSON text of a row's column decoded as Record; NULL or undecodable text fails.
    template <typename Record>
    static std::expected<Record, StoreError> decodeColumn(const SqliteStatement &statement,
                                                          int column)
    {
        const std::optional<QString> text = statement.columnText(column);
        const std::optional<QJsonObject> object =
            text ? json::decodeObject(text->toUtf8()) : std::nullopt;
        std::optional<Record> record = object ? Record::fromJson(*object) : std::nullopt;
        if (!record)
            return std::unexpected(StoreError::failed);
        return std::move(*record);
    }
    // The storage row that holds the account context.
    static inline const QString contextKey = QStringLiteral("context");
    static std::expected<std::optional<AccountContext>, StoreError>
    readStoredContext(const QString &key, SqliteConnection &connection);
    static std::expected<std::optional<AccountData>, StoreError>
    readAccountRow(const QString &key, SqliteConnection &connection);
    static std::expected<void, StoreError> writeStoredContext(const AccountContext &context,
                                                              const QString &key,
                                                              SqliteConnection &connection);
    static std::expected<void, StoreError>
    writeAccountRow(const AccountData &data, const QString &key, SqliteConnection &connection);

    QString fencePath() const { return m_path + QLatin1StringView(".owner"); }
    bool fenceMatches(const AccountContext &context);
    std::optional<FileStamp> fileStamp(const QString &path);

    // The current owner's account, or absent when there is none to work on (blocked, no
    // stored owner, fence not valid, nobody, or not the expected owner).
    std::expected<std::optional<LoadedAccount>, StoreError>
    loadAccount(const std::optional<AccountContext> &expected, SqliteConnection &connection);

    std::expected<void, StoreError> writeBack(const LoadedAccount &loaded,
                                              const AccountData &working,
                                              SqliteConnection &connection);
    void cacheAccount(const QString &account, CachedAccount entry);

    // Records one changed record in the data and queues its change, or folds it into a queued
    // change that has not been handed out yet.
    static void queueMutation(const SyncRecord &record, AccountData &data);
    // The save step: the record kind:id takes the payload, unless nothing changes or a deleted
    // history item would come back; then the history is held to its limit.
    static void saveStep(AccountData &data, const QString &kind, QString id, QString payload,
                         const QString &createdAt);
    // Turns every live history record after the newest historyLimit into a tombstone.
    static void limitHistory(AccountData &data);
    // Merges a pulled snapshot into the data; whether the data changed.
    static bool mergeSnapshot(const SyncSnapshot &snapshot, AccountData &data);

    const QString m_path;
    FileSystem &m_fileSystem;
    // Held for the whole of every operation; re-entered by nested operations.
    std::recursive_mutex m_operationLock;
    bool m_activationBlocked = false;
    const AccountContext m_lockedContext{std::nullopt, QUuid::createUuid(), std::nullopt};

    mutable std::mutex m_errorLock;
    std::optional<QString> m_errorText;
    quint64 m_failureCount = 0;

    // Guards m_cache, m_cachedContext and m_directoryReady; never held with m_errorLock.
    std::mutex m_cacheLock;
    QHash<QString, CachedAccount> m_cache;
    std::optional<CachedContext> m_cachedContext;
    bool m_directoryReady = false;

private:
    bool saveTogether(const QList<RecordSave> &saves,
                      const QList<std::pair<QString, std::optional<QByteArray>>> &localValues,
                      const std::optional<AccountContext> &owner, bool announce);
    static std::expected<qint64, StoreError> readVersion(const QString &key,
                                                         SqliteConnection &connection);
    static std::expected<QMap<QString, SyncRecord>, StoreError>
    readRecordRows(const QString &account, SqliteConnection &connection);
    static std::expected<void, StoreError>
    writeRecordRow(const SyncRecord &record, const QString &account, SqliteConnection &connection);
    static std::expected<void, StoreError>
    deleteRecordRow(const QString &key, const QString &account, SqliteConnection &connection);
    // The queued changes in their order.
    static std::expected<QList<SyncMutation>, StoreError>
    readPendingRows(const QString &account, SqliteConnection &connection);
    // Takes the queue's rows from `before` to `after`.
    static std::expected<void, StoreError> writeQueue(const QList<SyncMutation> &before,
                                                      const QList<SyncMutation> &after,
                                                      const QString &account,
                                                      SqliteConnection &connection);
    std::optional<AccountData> cachedAccount(const QString &account, qint64 version,
                                             qint64 deletions);

    bool writeFence(const AccountContext &context);
    QList<QJsonValue> orderedPayloads(const QString &kind);
    std::optional<AccountContext> readOwner();
    bool prepareDirectory();
    static bool schemaIsCurrent(SqliteConnection &connection);
    static bool createSchema(SqliteConnection &connection);
};

} // namespace talmora
