#pragma once

#include "Store/AccountContext.h"
#include "Store/AccountData.h"
#include "Store/FileStamp.h"
#include "Store/SqliteConnection.h"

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
    };

    static constexpr QLatin1StringView saveFailedText{
        "couldn't save account data. free device storage and try again."};

    // Touches no file; the database is opened by each operation.
    explicit AccountDataStore(const QString &path);
    AccountDataStore(const AccountDataStore &) = delete;
    AccountDataStore &operator=(const AccountDataStore &) = delete;

    // The base URL's text without surrounding "/", "|", the user id.
    static QString accountKey(const QUrl &serviceURL, const QString &userID);

    QString path() const { return m_path; }
    std::optional<QString> errorText() const;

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
    static std::expected<void, StoreError>
    writeStoredContext(const AccountContext &context, const QString &key,
                       SqliteConnection &connection);
    static std::expected<void, StoreError>
    writeAccountRow(const AccountData &data, const QString &key, SqliteConnection &connection);

    const QString m_path;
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
    bool prepareDirectory();
    static bool schemaIsCurrent(SqliteConnection &connection);
    static bool createSchema(SqliteConnection &connection);
};

} // namespace talmora
