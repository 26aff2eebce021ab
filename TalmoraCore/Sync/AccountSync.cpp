/*
 * Keeps one account's store in step with the sync service. configure decides whether there is a
 * usable configuration and starts a timer job; the timer, store change notes and configure itself
 * call syncNow, which starts no second job while one is kept. After a debounce the job runs a
 * cycle: pull all pages, apply them, push queued changes one by one, and pull again after an
 * accepted push or a conflict. The coroutines carry copies of their configuration and a stop
 * token, and check with ensureCurrent before applying what arrived, so an outdated run ends as
 * cancelled.
 */
#include "Sync/AccountSync.h"

#include "Codec/JsonCodec.h"
#include "Store/AccountDataStore.h"
#include "Sync/ContinuousClock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QStringView syncPath{u"v1/sync"};
constexpr QLatin1StringView guestAccount{"guest"};

// The status table for every reply but a success and 410.
AccountSync::SyncError statusError(int status)
{
    using Sync = AccountSync;
    // The kind chosen here steers the run: a conflict makes cycle start over with a full pull, a
    // rejection makes pushChange set that one change aside and go on, and a message ends the run
    // with its text. Codes not listed, such as 500, count as offline.
    switch (status) {
    case 0:
        return Sync::SyncError::message(Sync::invalidResponseText);
    case 401:
    case 403:
        return Sync::SyncError::message(Sync::signInAgainText);
    case 404:
        return Sync::SyncError::message(Sync::notAvailableText);
    case 409:
        return Sync::SyncError::conflict();
    case 413:
    case 422:
        return Sync::SyncError::rejected(Sync::storageLimitText);
    default:
        return Sync::SyncError::message(Sync::offlineText);
    }
}

// The query of a later page. The cursor is opaque: every character outside the unreserved
// set is encoded, so that "%41" or "+" in it reach the service as written.
QUrlQuery cursorQuery(const QString &cursor)
{
    QUrlQuery query;
    // A cursor "a+%41" is sent as "cursor=a%2B%2541", which decodes back to the same text.
    query.setQuery("cursor="_L1 + QString::fromLatin1(QUrl::toPercentEncoding(cursor)));
    return query;
}

const AccountSync::SyncError *syncError(const AccountSync::Failure &failure)
{
    return std::get_if<AccountSync::SyncError>(&failure);
}

bool isConflict(const AccountSync::Failure &failure)
{
    const AccountSync::SyncError *error = syncError(failure);
    return error && error->kind == AccountSync::SyncError::Kind::conflict;
}

} // namespace

std::optional<AccountSync::Receipt> AccountSync::Receipt::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    Receipt receipt{reader.integer("revision"_L1), reader.integer("historyGeneration"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return receipt;
}

QString AccountSync::syncingText()
{
    return u"syncing…"_s;
}

QString message(const AccountSync::SyncError &error)
{
    if (error.kind == AccountSync::SyncError::Kind::conflict)
        return AccountSync::conflictText;
    return error.text;
}

QString message(AccountSync::DecodingError)
{
    return u"The data couldn't be read because it isn't in the correct format."_s;
}

QString message(const AccountSync::Failure &failure)
{
    // The overload is picked by the type held. A type added to Failure needs a message overload of
    // its own: without one it would convert back to a Failure and call this function again.
    return std::visit([](const auto &error) { return message(error); }, failure);
}

AccountSync::AccountSync(AccountDataStore &store, QNetworkAccessManager &session, QObject *parent)
    : AccountSync(store, session, Timing{}, parent)
{
}

AccountSync::AccountSync(AccountDataStore &store, QNetworkAccessManager &session, Timing timing,
                         QObject *parent)
    : QObject(parent), m_store(store), m_session(session), m_timing(timing)
{
    // The note may arrive on another thread; only the main thread touches the object.
    m_observation = DarwinBus::observe(DarwinNote::contentChanged, [self = QPointer(this)] {
        // The call is queued on the application, not on self, since self may be destroyed while
        // the note is being handled. The pointer is therefore tested on the main thread, when the
        // queued call runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->contentChanged();
            },
            Qt::QueuedConnection);
    });
}

AccountSync::~AccountSync()
{
    if (m_task)
        m_task->request_stop();
    if (m_timer)
        m_timer->request_stop();
}

void AccountSync::setOnAccountDeleted(std::function<void()> callback)
{
    m_onAccountDeleted = std::move(callback);
}

void AccountSync::configure(const std::optional<QUrl> &url, const std::optional<QString> &token,
                            const std::optional<QString> &accountID)
{
    const AccountContext context = m_store.currentContext();
    std::optional<QString> expectedAccount;
    if (url && accountID)
        expectedAccount = AccountDataStore::accountKey(*url, *accountID);
    std::optional<Configuration> next;
    // Syncing needs a url, a non-empty token and a store already switched to the same account; if
    // one of these is missing, next stays empty and syncing is turned off.
    if (url && token && !token->isEmpty() && expectedAccount && context.account == expectedAccount)
        next = Configuration{*url, *token, context, *expectedAccount};

    // Repeating the present configuration must not cancel a running job or restart the timer, so
    // it merely asks for a sync.
    if (next && next == m_config) {
        syncNow();
        return;
    }

    // The stop comes before the reset: the job has its own copy of the stop source, so dropping
    // this one alone would leave it running.
    if (m_task)
        m_task->request_stop();
    m_task.reset();
    if (m_timer)
        m_timer->request_stop();
    m_timer.reset();
    m_config = next;
    setSyncing(false);
    setHasSynced(false);
    raiseChangeVersion();

    if (!next) {
        if (const std::optional<QString> text = m_store.errorText())
            setMessage(*text);
        else
            setMessage(expectedAccount ? unavailableText : savedOnDeviceText);
        return;
    }
    syncNow();
    m_timer.emplace();
    timerJob(this, m_timing.period, m_timer->get_token());
}

void AccountSync::syncNow()
{
    // A running job's push loop takes every change queued before its queue runs empty.
    if (m_task)
        return;
    if (!m_config || !m_config->context.account || *m_config->context.account == guestAccount)
        return;
    // The source is stored before the job starts: from here on, debounce included, m_task marks a
    // job as present, and syncJob compares its own copy with it at the end.
    m_task.emplace();
    syncJob(this, *m_config, *m_task, m_timing.debounce);
}

QCoro::Task<> AccountSync::syncJob(QPointer<AccountSync> self, Configuration config,
                                   std::stop_source job, std::chrono::milliseconds debounce)
{
    co_await ContinuousClock::sleep(debounce, job.get_token());
    if (!self || job.stop_requested() || self->m_config != config)
        co_return;
    co_await self->runCycle(config, job.get_token());
    // Only the kept job forgets itself: a job cancelled by a configuration change must not
    // drop the job that replaced it.
    if (self && self->m_config == config && self->m_task == job)
        self->m_task.reset();
}

// Sleeps first, so the first timed sync comes one period after the one configure asks for. A tick
// while a job is kept does nothing, as syncNow then returns at once.
QCoro::Task<> AccountSync::timerJob(QPointer<AccountSync> self, std::chrono::milliseconds period,
                                    std::stop_token cancel)
{
    while (!cancel.stop_requested()) {
        co_await ContinuousClock::sleep(period, cancel);
        if (cancel.stop_requested() || !self)
            co_return;
        self->syncNow();
    }
}

void AccountSync::contentChanged()
{
    raiseChangeVersion();
    syncNow();
}

// The outcome holds the number of rejected changes, or the failure. If the status already reads as
// syncing at the start, an earlier run left it there, so savedOnDeviceText becomes the text to
// fall back on.
QCoro::Task<> AccountSync::runCycle(Configuration config, std::stop_token cancel)
{
    const QPointer<AccountSync> guard(this);
    // What the status goes back to when the run ends without an outcome of its own.
    const QString idleText = m_message == syncingText() ? QString(savedOnDeviceText) : m_message;
    setSyncing(true);
    setMessage(syncingText());
    const std::expected<int, Failure> outcome = co_await cycle(config, cancel);
    if (!guard)
        co_return;
    if (outcome) {
        setHasSynced(true);
        raiseChangeVersion();
        setMessage(successText(*outcome));
    } else if (m_config == config) {
        // A run cancelled while its configuration stands (the store went to another owner)
        // must not go on claiming to sync.
        const bool cancelled = std::holds_alternative<CancellationError>(outcome.error());
        setMessage(cancelled ? idleText : pendingText(m_store.pendingCount(), outcome.error()));
    }
    if (m_config == config)
        setSyncing(false);
}

// Repeats passes until no further pull is owed. With one queued change, the first pass pulls and
// pushes it, which sets pulledAfterPush; the flag is cleared, and a second pass pulls again, finds
// the queue empty and returns the rejections. Conflicts add up in run.attempts over the whole run:
// if maxConflictRetries were 2, the third conflict would end it with busyText.
QCoro::Task<std::expected<int, AccountSync::Failure>> AccountSync::cycle(Configuration config,
                                                                         std::stop_token cancel)
{
    const QPointer<AccountSync> guard(this);
    if (const auto current = ensureCurrent(config, cancel); !current)
        co_return std::unexpected(current.error());
    RunState run{.failuresBefore = m_store.failureCount()};
    for (;;) {
        const std::expected<void, Failure> pass = co_await pullAndPush(config, run, cancel);
        if (!guard)
            co_return std::unexpected(CancellationError{});
        if (!pass) {
            if (!isConflict(pass.error()))
                co_return std::unexpected(pass.error());
            if (++run.attempts > maxConflictRetries)
                co_return std::unexpected(SyncError::message(busyText));
        } else if (run.pulledAfterPush) {
            run.pulledAfterPush = false;
        } else {
            co_return run.rejections;
        }
        if (const auto current = ensureCurrent(config, cancel); !current)
            co_return std::unexpected(current.error());
    }
}

// run is a reference into cycle's frame, which stays suspended while this is awaited, so the call
// must not be detached. attempts is not reset, so after one conflict every later pull of the run
// is a full one.
QCoro::Task<std::expected<void, AccountSync::Failure>>
AccountSync::pullAndPush(Configuration config, RunState &run, std::stop_token cancel)
{
    // After a conflict the service's whole set replaces what the device holds.
    const std::expected<SyncSnapshot, Failure> snapshot =
        co_await pull(config, run.attempts > 0, cancel);
    // If the object was destroyed meanwhile, send has reported a cancellation, so this returns
    // before a member is touched.
    if (!snapshot)
        co_return std::unexpected(snapshot.error());
    if (const auto current = ensureCurrent(config, cancel); !current)
        co_return std::unexpected(current.error());
    m_store.applySnapshot(*snapshot, config.context);
    co_return co_await pushChanges(config, run, cancel);
}

QCoro::Task<std::expected<void, AccountSync::Failure>>
AccountSync::pushChanges(Configuration config, RunState &run, std::stop_token cancel)
{
    const QPointer<AccountSync> guard(this);
    for (;;) {
        // Catches a write that failed in applySnapshot or rejectMutation, which are not checked
        // where they are called, before another change is sent.
        if (const std::optional<QString> text = storeFailure(run))
            co_return std::unexpected(SyncError::message(*text));
        const std::optional<SyncMutation> change = m_store.nextMutation(config.context);
        if (!change) {
            // A failed write gives no change either; that is no empty queue.
            if (const std::optional<QString> text = storeFailure(run))
                co_return std::unexpected(SyncError::message(*text));
            co_return {};
        }
        const std::expected<void, Failure> pushed =
            co_await pushChange(*change, config, run, cancel);
        if (!guard)
            co_return std::unexpected(CancellationError{});
        // Runs for success and failure alike, hence before the result is tested. The guard above
        // is needed because this line touches the store even when the push failed.
        m_store.clearInFlight(config.context);
        if (!pushed)
            co_return pushed;
        if (const auto current = ensureCurrent(config, cancel); !current)
            co_return std::unexpected(current.error());
    }
}

// Sends one change and returns success in two cases: the service accepted it, or it refused it
// with 413 or 422, and then the change goes to rejectMutation and is counted so that the queue can
// move on. Other failures, a conflict included, go up to the caller with the change
// unacknowledged.
QCoro::Task<std::expected<void, AccountSync::Failure>>
AccountSync::pushChange(SyncMutation change, Configuration config, RunState &run,
                        std::stop_token cancel)
{
    ServiceRequest request = syncRequest(config.url, "POST");
    request.request.setRawHeader("Content-Type", "application/json");
    request.body = json::encode(change.toJson());

    const std::expected<ServiceReply, Failure> reply = co_await send(request, config, cancel);
    if (!reply) {
        const SyncError *error = syncError(reply.error());
        if (!error || error->kind != SyncError::Kind::rejected)
            co_return std::unexpected(reply.error());
        m_store.rejectMutation(change, config.context, error->text);
        ++run.rejections;
        co_return {};
    }
    const std::optional<QJsonObject> object = json::decodeObject(reply->body);
    const std::optional<Receipt> receipt = object ? Receipt::fromJson(*object) : std::nullopt;
    if (!receipt)
        co_return std::unexpected(DecodingError{});
    if (const auto current = ensureCurrent(config, cancel); !current)
        co_return std::unexpected(current.error());
    m_store.acknowledgeMutation(change, config.context, receipt->revision,
                                receipt->historyGeneration);
    run.pulledAfterPush = true;
    if (const std::optional<QString> text = storeFailure(run))
        co_return std::unexpected(SyncError::message(*text));
    co_return {};
}

// Collects all pages into the first one, which lends the result its revision and other fields;
// later pages add just their records. With a stored revision of 7 the first request carries
// "since=7"; with 0, or for a full pull, it has no query.
QCoro::Task<std::expected<SyncSnapshot, AccountSync::Failure>>
AccountSync::pull(Configuration config, bool full, std::stop_token cancel)
{
    QUrlQuery first;
    if (!full) {
        const qint64 revision = m_store.syncRevision();
        if (revision >= 1)
            first.addQueryItem(u"since"_s, QString::number(revision));
    }
    std::expected<SyncSnapshot, Failure> result = co_await fetchPage(config, first, cancel);
    if (!result)
        co_return result;
    // Nothing is applied until every page is in, so a failure part way leaves the store as
    // it was.
    std::optional<QString> cursor = result->cursor;
    while (cursor) {
        const std::expected<SyncSnapshot, Failure> page =
            co_await fetchPage(config, cursorQuery(*cursor), cancel);
        if (!page)
            co_return std::unexpected(page.error());
        // The pages must describe one state: with the first at revision 12 and the next at 13 the
        // records would mix two, so the pull ends as a conflict and cycle starts over in full.
        if (page->revision != result->revision)
            co_return std::unexpected(SyncError::conflict());
        result->records.append(page->records);
        cursor = page->cursor;
    }
    co_return result;
}

QCoro::Task<std::expected<SyncSnapshot, AccountSync::Failure>>
AccountSync::fetchPage(Configuration config, QUrlQuery query, std::stop_token cancel)
{
    const std::expected<ServiceReply, Failure> reply =
        co_await send(syncRequest(config.url, "GET", query), config, cancel);
    if (!reply)
        co_return std::unexpected(reply.error());
    const std::optional<QJsonObject> object = json::decodeObject(reply->body);
    std::optional<SyncSnapshot> page = object ? SyncSnapshot::fromJson(*object) : std::nullopt;
    if (!page)
        co_return std::unexpected(DecodingError{});
    co_return std::move(*page);
}

// Pull, push and probe all send through here, so the token and the checks before and after the
// request are applied in one place.
QCoro::Task<std::expected<ServiceReply, AccountSync::Failure>>
AccountSync::send(ServiceRequest request, Configuration config, std::stop_token cancel)
{
    if (const auto current = ensureCurrent(config, cancel); !current)
        co_return std::unexpected(current.error());
    request.request.setRawHeader("Authorization", "Bearer " + config.token.toUtf8());
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                 QNetworkRequest::AlwaysNetwork);
    request.timeout = requestTimeout;

    const QPointer<AccountSync> guard(this);
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(m_session, std::move(request), cancel);
    // A cancelled job aborts its request; that ends the run without a text of its own.
    if (!guard || cancel.stop_requested())
        co_return std::unexpected(CancellationError{});
    if (!reply)
        co_return std::unexpected(reply.error());
    // A reply that arrives after the account, the configuration or the store's owner changed
    // is dropped, whatever it says.
    if (const auto current = ensureCurrent(config, cancel); !current)
        co_return std::unexpected(current.error());
    co_return mapReply(*reply, config);
}

// A 2xx reply passes through, 410 removes the account's data from the store, and the rest goes to
// statusError. The callback runs after the removal and may destroy this object, hence the guard
// behind it.
std::expected<ServiceReply, AccountSync::Failure> AccountSync::mapReply(const ServiceReply &reply,
                                                                        const Configuration &config)
{
    if (reply.status >= 200 && reply.status <= 299)
        return reply;
    if (reply.status != 410)
        return std::unexpected(statusError(reply.status));

    // ensureCurrent has passed, so the context names the account.
    m_store.deleteAccountData(config.context.account.value_or(QString()));
    const QPointer<AccountSync> guard(this);
    // A copy: the owner may replace the callback, or release this object, while it runs.
    if (const std::function<void()> callback = m_onAccountDeleted)
        callback();
    if (!guard)
        return std::unexpected(CancellationError{});
    return std::unexpected(SyncError::message(accountDeletedText));
}

// Fails as cancelled if the job was stopped, the configuration is no longer the one it began with,
// or the store's context has changed or names another account. Call it after an await and before
// using what arrived; it reads members, so the object must be known to be alive.
std::expected<void, CancellationError> AccountSync::ensureCurrent(const Configuration &config,
                                                                  const std::stop_token &cancel)
{
    const bool current = !cancel.stop_requested() && m_config == config &&
                         config.context.account == config.expectedAccount &&
                         m_store.currentContext() == config.context;
    if (!current)
        return std::unexpected(CancellationError{});
    return {};
}

// Sends a request without a query outside the job and drops the result, so no records are applied.
// A 410 still takes effect, as send passes it to mapReply.
QCoro::Task<> AccountSync::probe()
{
    if (!m_config)
        co_return;
    co_await send(syncRequest(m_config->url, "GET"), *m_config);
}

ServiceRequest AccountSync::syncRequest(const QUrl &baseURL, const QByteArray &method,
                                        const QUrlQuery &query)
{
    QUrl url = ServiceTransport::appendingPath(baseURL, syncPath);
    if (!query.isEmpty())
        url.setQuery(query);
    ServiceRequest request;
    request.request = ServiceTransport::baseRequest(url);
    request.method = method;
    return request;
}

QString AccountSync::pendingText(int pending, const Failure &failure)
{
    return QString::number(pending) + u" pending · "_s + talmora::message(failure);
}

QString AccountSync::successText(int rejections)
{
    if (rejections == 0)
        return syncedText;
    return u"synced, except %1 %2 the server rejected. that text stays on this device; shorten "
           u"or remove it, then save again."_s.arg(rejections)
               .arg(rejections == 1 ? u"item"_s : u"items"_s);
}

std::optional<QString> AccountSync::storeFailure(const RunState &run) const
{
    return m_store.errorTextSince(run.failuresBefore);
}

// The field is written before the signal, so a slot reads the new text; an unchanged text emits
// nothing.
void AccountSync::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void AccountSync::setSyncing(bool syncing)
{
    if (m_isSyncing == syncing)
        return;
    m_isSyncing = syncing;
    Q_EMIT isSyncingChanged();
}

void AccountSync::setHasSynced(bool synced)
{
    if (m_hasSynced == synced)
        return;
    m_hasSynced = synced;
    Q_EMIT hasSyncedChanged();
}

void AccountSync::raiseChangeVersion()
{
    ++m_changeVersion;
    Q_EMIT changeVersionChanged();
}

} // namespace talmora
