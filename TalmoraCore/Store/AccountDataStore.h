#pragma once

#include "Store/AccountContext.h"
#include "Store/AccountData.h"
#include "Store/FileStamp.h"
#include "Store/SqliteConnection.h"

#include "FileSystem.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <mutex>
#include <optional>

namespace talmora {

// The one object through which the local account database is read and written. It may be
// called from any thread and never fails towards its callers: every operation returns a
// fallback value, and a failed write leaves one sentence in errorText().
class AccountDataStore
{
public:
    enum class StoreError { failed };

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

    // The owner of the local data as this process may use it; the locked context (no account)
    // whenever the owner cannot be established.
    AccountContext currentContext();
    // Makes the account (an account key, "guest", or absent for nobody) the owner; absent on
    // failure, after which the store stays locked until an activation succeeds.
    std::optional<AccountContext> activate(const std::optional<QString> &account);
    // Removes the account's storage row and record rows; the owner stays as it was.
    void deleteAccountData(const QString &account);

    // The generic transaction runner: every database access of the store goes through it.
    // The body returns its result or StoreError; any failure gives the fallback, and a
    // failed write sets the error text.
    template <typename T, typename Body>
    T withDatabase(bool write, T fallback, Body &&body)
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

    std::expected<void, StoreError> writeBack(const LoadedAccount &loaded,
                                              const AccountData &working,
                                              SqliteConnection &connection);
    void cacheAccount(const QString &account, CachedAccount entry);

    const QString m_path;
    FileSystem &m_fileSystem;
    // Held for the whole of every operation; re-entered by nested operations.
    std::recursive_mutex m_operationLock;
    bool m_activationBlocked = false;
    const AccountContext m_lockedContext{std::nullopt, QUuid::createUuid(), std::nullopt};

    mutable std::mutex m_errorLock;
    std::optional<QString> m_errorText;

    // Guards m_cache, m_cachedContext and m_directoryReady; never held with m_errorLock.
    std::mutex m_cacheLock;
    QHash<QString, CachedAccount> m_cache;
    std::optional<CachedContext> m_cachedContext;
    bool m_directoryReady = false;

private:
    static std::expected<qint64, StoreError> readVersion(const QString &key,
                                                         SqliteConnection &connection);
    static std::expected<QMap<QString, SyncRecord>, StoreError>
    readRecordRows(const QString &account, SqliteConnection &connection);
    static std::expected<void, StoreError>
    writeRecordRow(const SyncRecord &record, const QString &account, SqliteConnection &connection);
    static std::expected<void, StoreError>
    deleteRecordRow(const QString &key, const QString &account, SqliteConnection &connection);
    std::optional<AccountData> cachedAccount(const QString &account, qint64 version,
                                             qint64 deletions);

    bool writeFence(const AccountContext &context);
    std::optional<AccountContext> readOwner();
    bool prepareDirectory();
    static bool schemaIsCurrent(SqliteConnection &connection);
    static bool createSchema(SqliteConnection &connection);
};

} // namespace talmora
