/*
 * Completes Sign in with Apple once the browser part is done, either as a new session or as a link
 * to the signed-in account. Both ways post the proof through sendAppleRequest, which maps error
 * statuses with appleError instead of the general status map. A sign-in then takes the token from
 * a reply header and loads the account with it through a temporary client; a link only needs the
 * service to confirm with ok.
 */
#include "Service/ProxyClient.h"

#include "Shared/SharedStore.h"
#include "Shared/TalmoraConstants.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Both finish paths must match their rows in headersFor: the first goes out with neither header,
// the second with the bearer token alone.
constexpr QLatin1StringView finishPath{"api/auth/apple/web/finish"};
constexpr QLatin1StringView linkFinishPath{"api/auth/apple/web/link/finish"};
constexpr QLatin1StringView mePath{"v1/me"};

ProxyFailure widened(const ProxyClient::AppleRequestFailure &failure)
{
    // Every alternative of the narrower variant is also one of ProxyFailure. The stated return
    // type gives std::visit one common result for all of them.
    return std::visit([](const auto &error) -> ProxyFailure { return error; }, failure);
}

} // namespace

std::optional<ProxyClient::AppleWebStart>
ProxyClient::AppleWebStart::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    AppleWebStart start{reader.string("state"_L1), QUrl(reader.string("url"_L1), QUrl::StrictMode)};
    // A missing field and an address that strict parsing rejects end the same way, so a caller
    // that gets a value has a URL that parsed.
    if (!reader.ok() || !start.url.isValid())
        return std::nullopt;
    return start;
}

QJsonObject ProxyClient::AppleWebProof::toJson() const
{
    return {{"state"_L1, state}, {"verifier"_L1, verifier}};
}

QCoro::Task<std::expected<ServiceReply, ProxyClient::AppleRequestFailure>>
ProxyClient::sendAppleRequest(QNetworkAccessManager &session, ProxyConfig config, QString path,
                              QJsonObject body, std::stop_token cancel)
{
    // Config, path and body are taken by value because a coroutine can outlive its caller's
    // temporaries. The session is only a reference, so callers that use it after the wait guard it
    // themselves.
    const ServiceRequest request =
        makeRequest(config, "POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(session, request, std::move(cancel));
    if (!reply)
        co_return std::unexpected(reply.error());
    if (reply->status < 200 || reply->status > 299)
        co_return std::unexpected(appleError(reply->status, reply->body));
    co_return *reply;
}

QCoro::Task<std::expected<AuthSession, ProxyFailure>>
ProxyClient::finishAppleSignIn(AppleWebProof proof, QUrl baseURL, QNetworkAccessManager &session)
{
    // The session may be destroyed while the first request is out; this pointer shows it before
    // the second request uses it.
    const QPointer<QNetworkAccessManager> alive(&session);
    const QJsonObject body = proof.toJson();
    const ProxyConfig signedOut{baseURL, QString()};
    const std::expected<ServiceReply, AppleRequestFailure> reply =
        co_await sendAppleRequest(session, signedOut, finishPath, body);
    if (!reply)
        co_return std::unexpected(widened(reply.error()));

    // Header names are case-insensitive: "set-auth-token" and "Set-Auth-Token" are one.
    const std::optional<QByteArray> token = reply->header("set-auth-token");
    // A success status without a token cannot become a session, so it counts as a malformed reply.
    if (!token || token->isEmpty())
        co_return std::unexpected(ProxyError{ProxyError::Kind::malformed});
    if (!alive)
        co_return std::unexpected(CancellationError{});
    const QString tokenText = QString::fromUtf8(*token);
    ProxyClient client({baseURL, tokenText}, *alive,
                       SharedStore::create(TalmoraConstants::appGroup));
    // This load goes through the general status map, so a 401 here is sessionExpired and not
    // appleRejected. On failure the new token is dropped with the client, which lives in the
    // coroutine until the wait ends.
    const std::expected<MeResponse, ProxyFailure> me =
        co_await client.send<MeResponse>("GET", mePath);
    if (!me)
        co_return std::unexpected(me.error());
    co_return AuthSession(*me, tokenText);
}

QCoro::Task<std::expected<void, ProxyFailure>> ProxyClient::finishAppleLink(AppleWebProof proof)
{
    const QPointer<QNetworkAccessManager> session = m_session;
    if (!session)
        co_return std::unexpected(CancellationError{});
    const QJsonObject body = proof.toJson();
    // The configuration is copied into the call, and no member is read after the wait, so the
    // client may be destroyed meanwhile.
    const std::expected<ServiceReply, AppleRequestFailure> reply =
        co_await sendAppleRequest(*session, m_config, linkFinishPath, body);
    if (!reply)
        co_return std::unexpected(widened(reply.error()));

    const std::optional<QJsonObject> object = json::decodeObject(reply->body);
    const std::optional<OkResponse> linked = object ? OkResponse::fromJson(*object) : std::nullopt;
    // A 2xx status alone does not prove the link: a body that is no JSON object, lacks ok or says
    // {"ok": false} is reported as malformed.
    if (!linked || !linked->ok)
        co_return std::unexpected(ProxyError{ProxyError::Kind::malformed});
    co_return {};
}

} // namespace talmora
