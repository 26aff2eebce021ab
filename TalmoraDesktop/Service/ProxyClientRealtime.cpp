#include "Service/ProxyClient.h"

#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/WritingPersonalization.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// One credential request in flight, shared by every caller that asks for its key.
struct RealtimeMint : public QObject
{
    Q_OBJECT
public:
    std::optional<std::expected<RealtimeToken, ProxyFailure>> result;

Q_SIGNALS:
    void finished();
};

namespace {

// Wakes one waiting caller, when its request finishes or when the caller gives up.
class MintWaiter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void woken();
};

QCoro::Task<std::expected<RealtimeToken, ProxyFailure>> waitFor(std::shared_ptr<RealtimeMint> mint,
                                                                std::stop_token cancel)
{
    if (!mint->result && !cancel.stop_requested()) {
        MintWaiter waiter;
        QObject::connect(mint.get(), &RealtimeMint::finished, &waiter, &MintWaiter::woken);
        const std::stop_callback onStop(cancel, [&waiter] {
            QMetaObject::invokeMethod(&waiter, &MintWaiter::woken, Qt::QueuedConnection);
        });
        co_await qCoro(&waiter, &MintWaiter::woken);
    }
    // Every waiter gets a copy. Handed over as const: QCoro 0.8 moves out of a co_returned
    // non-const lvalue, which would leave the next waiter an emptied result.
    if (mint->result)
        co_return std::as_const(*mint->result);
    co_return std::unexpected(CancellationError{});
}

// Seconds since 1970 as a date; a value beyond any date's reach is held at the far end
// rather than overflowing.
QDateTime dateFromEpochSeconds(double seconds)
{
    constexpr double limit = 8.64e15;
    const double milliseconds = std::clamp(std::round(seconds * 1000), -limit, limit);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::UTC);
}

bool isDailyQuota(const ProxyFailure &failure)
{
    const ProxyError *error = std::get_if<ProxyError>(&failure);
    return error && error->kind == ProxyError::Kind::dailyQuota;
}

} // namespace

std::expected<RealtimeTokenKey, ProxyFailure>
ProxyClient::tokenKey(const SpokenLanguage &language, const QString &dictionaryHint,
                      const std::stop_token &cancel) const
{
    const std::expected<void, ProxyFailure> allowed = consentAllows(m_consentStore.get(), cancel);
    if (!allowed)
        return std::unexpected(allowed.error());
    std::optional<QString> prompt =
        WritingPersonalization::transcriptionPrompt(language.codeMixedHint(), dictionaryHint);
    return RealtimeTokenKey::make(language.recognitionLanguageCodes(), std::move(prompt));
}

QCoro::Task<std::expected<RealtimeToken, ProxyFailure>>
ProxyClient::realtimeToken(RealtimeTokenKey key, QString attemptId, std::stop_token cancel)
{
    const auto cached = m_tokens.constFind(key.key);
    if (cached != m_tokens.cend() &&
        cached->expiresAt > QDateTime::currentDateTimeUtc().addSecs(tokenReuseMargin.count()))
        co_return *cached;

    std::shared_ptr<RealtimeMint> mint = m_mints.value(key.key);
    if (!mint) {
        mint = std::make_shared<RealtimeMint>();
        // Entered before the job starts: a job that fails at once takes itself out again.
        m_mints.insert(key.key, mint);
        runMint(mint, key, std::move(attemptId));
    }
    co_return co_await waitFor(std::move(mint), std::move(cancel));
}

QCoro::Task<> ProxyClient::runMint(std::shared_ptr<RealtimeMint> mint, RealtimeTokenKey key,
                                   QString attemptId)
{
    const QPointer<ProxyClient> self(this);
    std::expected<RealtimeToken, ProxyFailure> result =
        co_await mintRealtimeToken(key, std::move(attemptId));
    // The job takes itself out when it ends: should every waiter have given up, a finished
    // job left in mints would hand its old credential or error to the next caller.
    if (self && self->m_mints.value(key.key) == mint)
        self->m_mints.remove(key.key);
    mint->result = std::move(result);
    Q_EMIT mint->finished();
}

QCoro::Task<std::expected<RealtimeToken, ProxyFailure>>
ProxyClient::mintRealtimeToken(RealtimeTokenKey key, QString attemptId)
{
    const QPointer<ProxyClient> self(this);
    // Named rather than temporary: GCC 12 destroys an aggregate temporary of a co_await
    // expression twice.
    const RealtimeTokenRequest body{key.languages, key.prompt, attemptId};
    const std::expected<RealtimeTokenResponse, ProxyFailure> reply =
        co_await post<RealtimeTokenResponse>(u"v1/realtime/token"_s, body, true);
    if (!reply)
        co_return std::unexpected(reply.error());

    const RealtimeToken token{reply->value,       dateFromEpochSeconds(reply->expires_at),
                              reply->leaseId,     reply->fresh.value_or(true),
                              reply->admissionId, attemptId};
    if (self)
        self->storeToken(key.key, token);
    co_return token;
}

void ProxyClient::storeToken(const QString &key, const RealtimeToken &token)
{
    m_tokens.insert(key, token);
    m_unspentAdmissions.insert(key);
    m_tokenOrder.removeAll(key);
    m_tokenOrder.append(key);
    while (m_tokenOrder.size() > tokenCacheSize) {
        const QString oldest = m_tokenOrder.takeFirst();
        m_tokens.remove(oldest);
        m_unspentAdmissions.remove(oldest);
    }
}

bool ProxyClient::spendAdmission(const QString &key)
{
    return m_unspentAdmissions.remove(key);
}

QCoro::Task<std::expected<QString, ProxyFailure>>
ProxyClient::admitRealtime(QString leaseId, QString attemptId, std::stop_token cancel)
{
    const QPointer<ProxyClient> self(this);
    const RealtimeAdmitRequest body{std::move(leaseId), std::move(attemptId)};
    const std::expected<RealtimeAdmitResponse, ProxyFailure> first =
        co_await post<RealtimeAdmitResponse>(u"v1/realtime/admit"_s, body, true, cancel);
    if (first)
        co_return first->admissionId;
    // The quota will not change a moment later; anything else is worth one more try. A client
    // that went away meanwhile has nothing left to try with.
    if (isDailyQuota(first.error()) || !self)
        co_return std::unexpected(first.error());

    const std::expected<RealtimeAdmitResponse, ProxyFailure> second =
        co_await self->post<RealtimeAdmitResponse>(u"v1/realtime/admit"_s, body, true,
                                                   std::move(cancel));
    if (!second)
        co_return std::unexpected(second.error());
    co_return second->admissionId;
}

} // namespace talmora

#include "ProxyClientRealtime.moc"
