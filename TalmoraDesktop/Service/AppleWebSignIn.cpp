/*
 * Runs the browser half of Sign in with Apple as a chain of coroutines that ends in a proof or a
 * typed failure. authorize makes a verifier, requests a start record with its digest, checks that
 * record, awaits showPage and tests the returned URL with callbackResult. showPage waits on a
 * shared AppleWebCompletion, while complete, cancelPage, a failed start and the destructor all go
 * through finish, which settles the waiting call once. Platform callbacks and stop requests are
 * queued to the application object's thread, where m_completion and m_browserSession are changed.
 */
#include "Service/AppleWebSignIn.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUrlQuery>

#include <QCoro/QCoroSignal>

#include <sys/random.h>

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// The waiting authorize call, resumed once by whichever of the callback, a failed start or
// a cancel finishes first.
class AppleWebCompletion : public QObject
{
    Q_OBJECT
public:
    // Empty until finish fills it, which happens before resumed is emitted. showPage relies on
    // that order when it reads the value after waiting.
    std::optional<std::expected<QUrl, AppleSignInFailure>> outcome;

Q_SIGNALS:
    void resumed();
};

namespace {

constexpr QLatin1StringView startPath{"api/auth/apple/web/start"};
constexpr QLatin1StringView linkStartPath{"api/auth/apple/web/link/start"};
constexpr qsizetype verifierBytes = 32;

// Dropping the padding gives 43 characters for 32 bytes: 256 bits at 6 bits a character need 43,
// and the single '=' that would round them up to 44 is left out.
QString urlSafeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Compares against plain ASCII ranges, because QChar's own digit and letter tests would also
// accept characters of other scripts. Capital 'A' to 'F' fail too.
bool isLowerHex(QChar character)
{
    return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f');
}

// Exactly 64 lower-case hexadecimal digits.
bool isValidState(const QString &state)
{
    return state.size() == 64 && std::ranges::all_of(state, isLowerHex);
}

// Each part must match exactly. port() is -1 only when the URL names no port, so even an explicit
// 443 is refused. The query is not examined here.
bool isAuthorizationPage(const QUrl &url)
{
    return url.scheme() == "https"_L1 && url.host() == AppleWebSignIn::authorizationHost &&
           url.path(QUrl::FullyDecoded) == AppleWebSignIn::authorizationPath &&
           url.userName().isEmpty() && url.password().isEmpty() && url.port() == -1;
}

AppleSignInFailure rejected()
{
    return ProxyError{ProxyError::Kind::appleRejected};
}

// The URL, token, challenge and stop token are taken by value because the coroutine's frame must
// own them while it is suspended. The network manager is only referenced and has to outlive the
// request.
QCoro::Task<std::expected<ProxyClient::AppleWebStart, AppleSignInFailure>>
requestStart(QNetworkAccessManager &session, QUrl baseURL, std::optional<QString> token,
             QString challenge, std::stop_token cancel)
{
    // Linking is chosen by the token's presence, even an empty one.
    const QString path = token ? linkStartPath : startPath;
    const ProxyConfig config{std::move(baseURL), token.value_or(QString())};
    const QJsonObject body = AppleWebStartBody{std::move(challenge)}.toJson();
    const std::expected<ServiceReply, ProxyClient::AppleRequestFailure> reply =
        co_await ProxyClient::sendAppleRequest(session, config, path, body, std::move(cancel));
    // Moves the error from the request's variant into the wider AppleSignInFailure, alternative by
    // alternative. An alternative that AppleSignInFailure cannot hold would stop this from
    // compiling.
    if (!reply) {
        co_return std::unexpected(std::visit(
            [](const auto &error) -> AppleSignInFailure { return error; }, reply.error()));
    }
    // A body that is no JSON object and an object that does not make a start record end alike, as
    // JsonDecodingError.
    const std::optional<QJsonObject> object = json::decodeObject(reply->body);
    std::optional<ProxyClient::AppleWebStart> start =
        object ? ProxyClient::AppleWebStart::fromJson(*object) : std::nullopt;
    if (!start)
        co_return std::unexpected(JsonDecodingError{});
    co_return std::move(*start);
}

} // namespace

QJsonObject AppleWebStartBody::toJson() const
{
    return {{"challenge"_L1, challenge}};
}

QString message(JsonDecodingError)
{
    return u"The data couldn't be read because it isn't in the correct format."_s;
}

std::expected<AppleWebSignIn::Verifier, ProxyError> AppleWebSignIn::Verifier::make()
{
    std::array<char, verifierBytes> bytes{};
    // getrandom returns the number of bytes written or -1, so this one comparison treats both an
    // error and a short read as failure.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return std::unexpected(ProxyError{ProxyError::Kind::appleUnavailable});
    QString verifier = urlSafeBase64(QByteArray(bytes.data(), bytes.size()));
    // Has to be computed before the next statement moves verifier away.
    QString challenge = challengeFor(verifier);
    return Verifier{std::move(verifier), std::move(challenge)};
}

// The digest covers the encoded text, not the 32 random bytes behind it, so whoever checks the
// proof must hash the 43 characters as they stand.
QString AppleWebSignIn::Verifier::challengeFor(const QString &verifier)
{
    return urlSafeBase64(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

AppleWebSignIn::AppleWebSignIn(QNetworkAccessManager &session, QObject *parent)
    : QObject(parent), m_session(&session)
{
}

// A sign-in object that goes away ends its waiting call as cancelled instead of leaving it
// waiting for ever.
AppleWebSignIn::~AppleWebSignIn()
{
    finish(std::unexpected(CancellationError{}));
}

// Every step returns its failure at once, so the page opens only after the start reply has passed
// its checks. After the first co_await this object may be gone: members are reached only through
// self, and what follows showPage uses locals and a static function.
QCoro::Task<std::expected<ProxyClient::AppleWebProof, AppleSignInFailure>>
AppleWebSignIn::authorize(QUrl baseURL, std::optional<QString> token, std::stop_token cancel)
{
    const std::expected<Verifier, ProxyError> verifier = Verifier::make();
    if (!verifier)
        co_return std::unexpected(verifier.error());

    const QPointer<AppleWebSignIn> self(this);
    if (!m_session)
        co_return std::unexpected(CancellationError{});
    const std::expected<ProxyClient::AppleWebStart, AppleSignInFailure> start =
        co_await requestStart(*m_session, std::move(baseURL), std::move(token), verifier->challenge,
                              cancel);
    if (!start)
        co_return std::unexpected(start.error());
    // Checked before anything is shown: the URL is about to be opened in the browser session, and
    // the state is what the callback will be compared with.
    if (!isValidState(start->state) || !isAuthorizationPage(start->url))
        co_return std::unexpected(rejected());
    // The request may have taken a while, and both a stop request and the destruction of this
    // object can have happened meanwhile.
    if (cancel.stop_requested() || !self)
        co_return std::unexpected(CancellationError{});

    const std::expected<QUrl, AppleSignInFailure> callback =
        co_await self->showPage(start->url, cancel);
    if (!callback)
        co_return std::unexpected(callback.error());
    // A stop requested by now wins even if the callback arrived first and finish already stored
    // its URL.
    if (cancel.stop_requested())
        co_return std::unexpected(CancellationError{});
    const std::expected<void, AppleSignInFailure> accepted =
        callbackResult(*callback, start->state);
    if (!accepted)
        co_return std::unexpected(accepted.error());
    co_return ProxyClient::AppleWebProof{start->state, verifier->verifier};
}

// Needs any earlier call to have ended: m_completion has room for one waiter, and replacing it
// would leave the earlier coroutine with nothing to resume it.
QCoro::Task<std::expected<QUrl, AppleSignInFailure>>
AppleWebSignIn::showPage(QUrl url, std::stop_token cancel)
{
    // Shared, so that the coroutine's own reference keeps the waiter alive after finish has taken
    // the member's, even when this object is being destroyed.
    const auto waiter = std::make_shared<AppleWebCompletion>();
    // Set before the session starts, because finish does nothing without it and a failed start
    // would be lost.
    m_completion = waiter;
    // The platform may call back on any thread: the rest happens on the main thread, and
    // only while this object is still there.
    m_browserSession = WebAuthSession::make(
        url, callbackScheme,
        [self = QPointer<AppleWebSignIn>(this)](std::optional<QUrl> callbackURL,
                                                std::optional<WebAuthSession::Error> error) {
            // Queued even when the callback is already on the main thread, so finish does not
            // destroy the browser session from inside that session's own callback.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, callbackURL = std::move(callbackURL), error = std::move(error)] {
                    if (self)
                        self->complete(callbackURL, error);
                },
                Qt::QueuedConnection);
        });
    if (!m_browserSession || !m_browserSession->start())
        finish(std::unexpected(ProxyError{ProxyError::Kind::appleUnavailable}));

    // A stop callback runs on the thread that requests the stop, or right here if the stop was
    // requested earlier, hence the queued call. The weak pointer names the call to cancel without
    // prolonging its waiter's life.
    const std::stop_callback onCancel(cancel,
                                      [self = QPointer<AppleWebSignIn>(this),
                                       weakWaiter = std::weak_ptr<AppleWebCompletion>(waiter)] {
                                          QMetaObject::invokeMethod(
                                              QCoreApplication::instance(),
                                              [self, weakWaiter] {
                                                  if (self)
                                                      self->cancelPage(weakWaiter);
                                              },
                                              Qt::QueuedConnection);
                                      });
    // After a failed start finish has already run and emitted resumed with nobody listening;
    // waiting now would never end.
    if (!waiter->outcome)
        co_await qCoro(waiter.get(), &AppleWebCompletion::resumed);
    co_return std::move(*waiter->outcome);
}

// An error takes precedence over a URL. A refused start is reported just like start() returning
// false, and a callback with neither value counts as rejected.
void AppleWebSignIn::complete(std::optional<QUrl> callbackURL,
                              std::optional<WebAuthSession::Error> error)
{
    if (error && error->refusedStart)
        finish(std::unexpected(ProxyError{ProxyError::Kind::appleUnavailable}));
    else if (error)
        finish(std::unexpected(std::move(*error)));
    else if (callbackURL)
        finish(std::move(*callbackURL));
    else
        finish(std::unexpected(rejected()));
}

void AppleWebSignIn::finish(std::expected<QUrl, AppleSignInFailure> outcome)
{
    // Taken out first, so the callback, a failed start and a cancel may all arrive: only the
    // first resumes the call.
    const std::shared_ptr<AppleWebCompletion> waiter = std::exchange(m_completion, nullptr);
    if (!waiter)
        return;
    // Released before the waiter resumes: the resumed code may begin another authorize call, and a
    // reset after that would destroy the new call's session.
    m_browserSession.reset();
    waiter->outcome = std::move(outcome);
    // Must stay the last step, since the resumed code may delete this object. The local waiter
    // keeps the emitter itself alive.
    Q_EMIT waiter->resumed();
}

void AppleWebSignIn::cancelPage(const std::weak_ptr<AppleWebCompletion> &waiter)
{
    // A cancel that arrives after its call has ended must not end a later one.
    if (!m_completion || m_completion != waiter.lock())
        return;
    // Whatever the session reports in response to cancel() is queued, so the finish below settles
    // the call as cancelled first.
    if (m_browserSession)
        m_browserSession->cancel();
    finish(std::unexpected(CancellationError{}));
}

// A query holding just the expected state passes; the state plus an error item gives
// CancellationError; the state plus an item of another name is rejected.
std::expected<void, AppleSignInFailure> AppleWebSignIn::callbackResult(const QUrl &callback,
                                                                       const QString &state)
{
    if (callback.scheme() != callbackScheme || callback.host() != callbackHost ||
        !callback.path().isEmpty())
        return std::unexpected(rejected());
    if (!callback.userName().isEmpty() || !callback.password().isEmpty() || callback.port() != -1 ||
        callback.hasFragment())
        return std::unexpected(rejected());

    const QList<std::pair<QString, QString>> items =
        QUrlQuery(callback).queryItems(QUrl::FullyDecoded);
    if (!callback.hasQuery() || items.isEmpty())
        return std::unexpected(rejected());
    const auto named = [](QStringView name) {
        return [name](const std::pair<QString, QString> &item) { return item.first == name; };
    };
    const auto stateItem = std::ranges::find_if(items, named(u"state"));
    // The count is tested first, so stateItem is dereferenced only when it exists. A repeated
    // state is refused even if both values match.
    if (std::ranges::count_if(items, named(u"state")) != 1 || stateItem->second != state)
        return std::unexpected(rejected());
    // Tested before the error item, so a URL with an error and an unknown item is rejected, not
    // taken for a cancel.
    const bool onlyKnownItems = std::ranges::all_of(items, [](const auto &item) {
        return item.first == "state"_L1 || item.first == "error"_L1;
    });
    if (!onlyKnownItems)
        return std::unexpected(rejected());
    // The user turned the sign-in down on Apple's page: a cancel, not a failure to report.
    if (std::ranges::any_of(items, named(u"error")))
        return std::unexpected(CancellationError{});
    return {};
}

} // namespace talmora

#include "AppleWebSignIn.moc"
