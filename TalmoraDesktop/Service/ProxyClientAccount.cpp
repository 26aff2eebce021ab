// The calls that turn an e-mail address into a signed-in account: sign-in, the password-reset
// mail and the account load that completes a sign-in.
#include "Service/ProxyClient.h"

#include "Shared/SharedStore.h"
#include "Shared/TalmoraConstants.h"

#include <QNetworkAccessManager>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QStringView kMePath{u"v1/me"};
constexpr QStringView kPasswordResetPath{u"api/auth/request-password-reset"};
constexpr QStringView kResetPagePath{u"account/reset-password"};

// The body of the reset request: the address and the absolute address of the reset page.
struct PasswordResetBody
{
    QString email;
    QString redirectTo;

    QJsonObject toJson() const { return {{"email"_L1, email}, {"redirectTo"_L1, redirectTo}}; }
};

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The session token of a sign-in reply; absent when the header is missing or empty.
std::optional<QString> sessionToken(const ServiceReply &reply)
{
    // HTTP header names are case-insensitive; the service may spell it either way.
    const std::optional<QByteArray> value = reply.header("set-auth-token");
    if (!value || value->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*value);
}

ProxyError signInError(const ServiceReply &reply)
{
    if (reply.status == 401)
        return ProxyError{ProxyError::Kind::invalidCredentials};
    return ProxyError::badResponse(reply.status, ProxyClient::responseText(reply.body));
}

// A success reply of the reset request must say {"status": true}.
bool resetAccepted(const QByteArray &body)
{
    const std::optional<QJsonObject> object = json::decodeObject(body);
    if (!object)
        return false;
    json::ObjectReader reader(*object);
    const bool status = reader.boolean("status"_L1);
    return reader.ok() && status;
}

} // namespace

QJsonObject EmailSignInBody::toJson() const
{
    return {{"email"_L1, email}, {"password"_L1, password}};
}

QCoro::Task<std::expected<AuthSession, ProxyFailure>>
ProxyClient::signIn(QUrl baseURL, QString path, EmailSignInBody body,
                    QNetworkAccessManager &session)
{
    const QPointer<QNetworkAccessManager> alive(&session);
    const ServiceRequest request =
        makeRequest({baseURL, QString()}, "POST", path, json::encode(body.toJson()));
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(session, request);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (!isSuccess(reply->status))
        co_return std::unexpected(signInError(*reply));

    const std::optional<QString> token = sessionToken(*reply);
    if (!token)
        co_return std::unexpected(ProxyError{ProxyError::Kind::malformed});
    if (!alive)
        co_return std::unexpected(CancellationError{});
    // The new token is only returned with the account it belongs to; a failed load drops it.
    ProxyClient client({baseURL, *token}, *alive, SharedStore::create(TalmoraConstants::appGroup));
    const std::expected<MeResponse, ProxyFailure> me =
        co_await client.send<MeResponse>("GET", kMePath.toString());
    if (!me)
        co_return std::unexpected(me.error());
    co_return AuthSession(*me, *token);
}

QCoro::Task<std::expected<void, ProxyFailure>>
ProxyClient::requestPasswordReset(QString email, QUrl baseURL, QNetworkAccessManager &session)
{
    const PasswordResetBody body{
        email,
        ServiceTransport::appendingPath(baseURL, kResetPagePath).toString(QUrl::FullyEncoded)};
    const ServiceRequest request =
        makeRequest({baseURL, QString()}, "POST", kPasswordResetPath, json::encode(body.toJson()));
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(session, request);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (reply->status == 503)
        co_return std::unexpected(ProxyError{ProxyError::Kind::recoveryUnavailable});
    if (!isSuccess(reply->status))
        co_return std::unexpected(ProxyError::badResponse(reply->status, {}));
    if (!resetAccepted(reply->body))
        co_return std::unexpected(ProxyError{ProxyError::Kind::malformed});
    co_return {};
}

} // namespace talmora
