#pragma once

#include "Shared/ServiceTransport.h"
#include "Store/AccountContext.h"
#include "Store/SyncRecords.h"
#include "Vocabulary/DarwinBus.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QNetworkAccessManager;

namespace talmora {

class AccountDataStore;

// Keeps the local account store and the product's service in step for the one signed-in
// account. A run pulls the account's records and merges them into the store, then pushes the
// queued changes one per request and ends with a one-line status. Runs start on request
// (debounced), every period, and on every content change of the store in any process; at
// most one runs at a time. Lives on the main thread.
class AccountSync : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool hasSynced READ hasSynced NOTIFY hasSyncedChanged)
    Q_PROPERTY(int changeVersion READ changeVersion NOTIFY changeVersionChanged)
public:
    // What to sync with: made for one store owner and one signed-in account.
    struct Configuration
    {
        QUrl url;
        QString token;
        AccountContext context;
        // The store account this configuration belongs to (AccountDataStore::accountKey).
        QString expectedAccount;

        friend bool operator==(const Configuration &, const Configuration &) = default;
    };

    // The service's answer to one pushed change.
    struct Receipt
    {
        qint64 revision = 0;
        qint64 historyGeneration = 0;

        static std::optional<Receipt> fromJson(const QJsonObject &object);
    };

    struct SyncError
    {
        enum class Kind
        {
            // The service refused one pushed change.
            rejected,
            message,
            // The account moved on at the service during the run.
            conflict
        };

        static SyncError rejected(QString text) { return {Kind::rejected, std::move(text)}; }
        static SyncError message(QString text) { return {Kind::message, std::move(text)}; }
        static SyncError conflict() { return {Kind::conflict, {}}; }

        Kind kind = Kind::message;
        // rejected and message only.
        QString text;

        friend bool operator==(const SyncError &, const SyncError &) = default;
    };

    // A success reply that is not the record it should be.
    struct DecodingError
    {
        friend bool operator==(DecodingError, DecodingError) = default;
    };

    using Failure = std::variant<SyncError, CancellationError, TransportError, DecodingError>;

    // When runs start: the wait that gathers requests into one run, and the timer's period.
    struct Timing
    {
        std::chrono::milliseconds debounce{500};
        std::chrono::milliseconds period{30'000};
    };

    static constexpr std::chrono::seconds requestTimeout{30};
    // Conflicts a run retries with a full pull before it gives up.
    static constexpr int maxConflictRetries = 4;

    static constexpr QLatin1StringView savedOnDeviceText{"saved on this device"};
    static constexpr QLatin1StringView syncedText{"synced with your account"};
    static constexpr QLatin1StringView unavailableText{
        "account storage is unavailable. reopen the app to retry."};
    static constexpr QLatin1StringView invalidResponseText{
        "sync returned an invalid response. retry."};
    static constexpr QLatin1StringView signInAgainText{
        "sign in again to sync. your local changes are saved."};
    static constexpr QLatin1StringView notAvailableText{
        "sync is not available on this server yet. your changes are saved locally."};
    static constexpr QLatin1StringView accountDeletedText{"this account was deleted."};
    static constexpr QLatin1StringView storageLimitText{
        "an item exceeds the account storage limits. shorten or remove it, then retry."};
    static constexpr QLatin1StringView offlineText{
        "couldn't sync. your changes are saved locally; retry when connected."};
    static constexpr QLatin1StringView conflictText{"sync changed on another device. retry."};
    static constexpr QLatin1StringView busyText{"sync is busy on another device. retry shortly."};
    // "syncing…"
    static QString syncingText();

    // Starts observing the store's content changes. The store and the session must outlive
    // the object.
    AccountSync(AccountDataStore &store, QNetworkAccessManager &session, QObject *parent = nullptr);
    AccountSync(AccountDataStore &store, QNetworkAccessManager &session, Timing timing,
                QObject *parent = nullptr);
    // Ends the object's jobs at their next wake-up.
    ~AccountSync() override;

    QString message() const { return m_message; }
    bool isSyncing() const { return m_isSyncing; }
    bool hasSynced() const { return m_hasSynced; }
    int changeVersion() const { return m_changeVersion; }
    const std::optional<Configuration> &config() const { return m_config; }

    // Run after the service reported the account deleted.
    void setOnAccountDeleted(std::function<void()> callback);

    // Switches sync to the account the store is on, or off when anything is missing, the
    // token is empty, or the store is on another account. The same configuration again only
    // asks for a run.
    void configure(const std::optional<QUrl> &url, const std::optional<QString> &token,
                   const std::optional<QString> &accountID);
    // Asks for a run; requests while a job is kept are absorbed by it.
    void syncNow();

    // One sync run; the status shows its outcome. A stop request cancels it.
    QCoro::Task<> runCycle(Configuration config, std::stop_token cancel = {});
    // Every page of one pull, joined; full ignores the store's revision.
    QCoro::Task<std::expected<SyncSnapshot, Failure>> pull(Configuration config, bool full,
                                                           std::stop_token cancel = {});
    // Adds the bearer token, sends, and maps the reply's status; the reply of a success.
    QCoro::Task<std::expected<ServiceReply, Failure>>
    send(ServiceRequest request, Configuration config, std::stop_token cancel = {});
    // Passes while the run still applies: not cancelled, same configuration, an account that
    // is the expected one, and the store still on the configuration's owner.
    std::expected<void, CancellationError> ensureCurrent(const Configuration &config,
                                                         const std::stop_token &cancel = {});
    // One bare pull whose outcome is dropped; only a deleted account has effects.
    QCoro::Task<> probe();

Q_SIGNALS:
    void messageChanged();
    void isSyncingChanged();
    void hasSyncedChanged();
    void changeVersionChanged();

private:
    // A run's own state; everything else lives in the store.
    struct RunState
    {
        // The store's failure count when the run began: texts of older failures are not
        // the run's.
        quint64 failuresBefore = 0;
        int attempts = 0;
        int rejections = 0;
        bool pulledAfterPush = false;
    };

    // The request for the sync endpoint under the base URL, with the query when given.
    static ServiceRequest syncRequest(const QUrl &baseURL, const QByteArray &method,
                                      const QUrlQuery &query = {});
    // The status line of a failed run: the queued changes, " pending · ", the failure.
    static QString pendingText(int pending, const Failure &failure);
    // The status line of a successful run.
    static QString successText(int rejections);

    static QCoro::Task<> syncJob(QPointer<AccountSync> self, Configuration config,
                                 std::stop_source job, std::chrono::milliseconds debounce);
    static QCoro::Task<> timerJob(QPointer<AccountSync> self, std::chrono::milliseconds period,
                                  std::stop_token cancel);

    // The run's body: the number of rejected changes when it ends with an empty queue.
    QCoro::Task<std::expected<int, Failure>> cycle(Configuration config, std::stop_token cancel);
    // One pull, applied, then the push loop.
    QCoro::Task<std::expected<void, Failure>> pullAndPush(Configuration config, RunState &run,
                                                          std::stop_token cancel);
    QCoro::Task<std::expected<void, Failure>> pushChanges(Configuration config, RunState &run,
                                                          std::stop_token cancel);
    // One change sent and recorded as accepted or refused.
    QCoro::Task<std::expected<void, Failure>> pushChange(SyncMutation change, Configuration config,
                                                         RunState &run, std::stop_token cancel);
    QCoro::Task<std::expected<SyncSnapshot, Failure>>
    fetchPage(Configuration config, QUrlQuery query, std::stop_token cancel);
    // The status map of a reply that arrived while the run still applied.
    std::expected<ServiceReply, Failure> mapReply(const ServiceReply &reply,
                                                  const Configuration &config);
    // An error text set by a failure since the run began.
    std::optional<QString> storeFailure(const RunState &run) const;

    void contentChanged();
    void setMessage(const QString &message);
    void setSyncing(bool syncing);
    void setHasSynced(bool synced);
    void raiseChangeVersion();

    AccountDataStore &m_store;
    QNetworkAccessManager &m_session;
    const Timing m_timing;

    QString m_message{savedOnDeviceText};
    bool m_isSyncing = false;
    bool m_hasSynced = false;
    int m_changeVersion = 0;
    std::optional<Configuration> m_config;
    // The kept sync job and the timer job, each stopped through its source.
    std::optional<std::stop_source> m_task;
    std::optional<std::stop_source> m_timer;
    std::unique_ptr<DarwinObservation> m_observation;
    std::function<void()> m_onAccountDeleted;
};

QString message(const AccountSync::SyncError &error);
QString message(AccountSync::DecodingError error);
QString message(const AccountSync::Failure &failure);

} // namespace talmora
