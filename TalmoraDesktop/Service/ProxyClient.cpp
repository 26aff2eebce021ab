/*
 * Builds, sends and judges the requests a client makes to the product's service, and turns what
 * goes wrong into a ProxyFailure that has a sentence for the user. A call starts in postJson or
 * sendEmpty, which copy what they need from the client, have makeRequest assemble the request with
 * the headers of its path, and wait for ServiceTransport::send. The answer then passes validate,
 * which maps the HTTP status to success or a ProxyError; decoding into a record is left to the
 * templates of the class. Calls that check consent ask consentAllows twice, before sending and
 * again once the reply is in.
 */
#include "Service/ProxyClient.h"

#include "Shared/ClientSource.h"
#include "Shared/SharedStore.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QLatin1StringView serviceURLText{"https://api.talmora.app/"};
constexpr char serviceURLVariable[] = "TALMORA_SERVICE_URL";

struct HeaderRow
{
    // Compared as a whole by headersFor, so it is spelled exactly as callers pass it, without a
    // leading slash.
    QLatin1StringView path;
    ProxyClient::Headers headers;
};

// The calls made before there is an account carry neither header; linking an Apple ID to the
// signed-in account carries its token. Every other call carries both.
constexpr HeaderRow headerRows[] = {
    {"api/auth/sign-in/email"_L1, {false, false}},
    {"api/auth/request-password-reset"_L1, {false, false}},
    {"api/auth/apple/web/start"_L1, {false, false}},
    {"api/auth/apple/web/link/start"_L1, {false, true}},
    {"api/auth/apple/web/finish"_L1, {false, false}},
    {"api/auth/apple/web/link/finish"_L1, {false, true}},
};

// JSON has no form for infinities and NaN; QJsonDocument would write them as null.
bool isEncodable(const QJsonValue &value)
{
    // Descends through objects and arrays and stops at the first bad number: {"a": [1, NaN]} goes
    // object, array, double and gives false. Strings, booleans and null fall through to true.
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto item = object.begin(); item != object.end(); ++item) {
            if (!isEncodable(item.value()))
                return false;
        }
    }
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray()) {
            if (!isEncodable(item))
                return false;
        }
    }
    return true;
}

bool isLoopback(const QString &host)
{
    // QHostAddress parses numeric addresses and looks up no names, so the name localhost needs its
    // own comparison. Other names give a null address, which is not loopback.
    return host == "localhost"_L1 || QHostAddress(host).isLoopback();
}

std::expected<ServiceReply, ProxyFailure> validated(const ServiceReply &reply)
{
    // The status map fails with a bare ProxyError; here it is widened to a ProxyFailure, while a
    // 2xx reply is handed on unchanged.
    const std::expected<void, ProxyError> valid = ProxyClient::validate(reply);
    if (!valid)
        return std::unexpected(valid.error());
    return reply;
}

} // namespace

ProxyError ProxyError::badResponse(int status, QString body)
{
    ProxyError error(Kind::badResponse);
    error.status = status;
    error.body = std::move(body);
    return error;
}

QString message(const ProxyError &error)
{
    using enum ProxyError::Kind;
    // Without a default label a compiler can point out a Kind that has no sentence. The empty
    // string after the switch is left for values outside the enumeration.
    switch (error.kind) {
    case badResponse:
        return u"that didn't work. try again."_s;
    case pendingApproval:
        return u"you're on the waitlist. the key unlocks when you're approved."_s;
    case dailyQuota:
        return u"daily limit reached. try again tomorrow."_s;
    case sessionExpired:
        return u"your sign-in expired. sign in again."_s;
    case invalidCredentials:
        return u"that email and password don't match. check them or reset your password."_s;
    case appleRejected:
        return u"sign in with apple didn't go through. try again."_s;
    case appleAccountExists:
        return u"this email already has a talmora account. sign in with your password."_s;
    case appleAlreadyLinked:
        return u"this apple id is already linked to another talmora account."_s;
    case appleUnavailable:
        return u"sign in with apple isn't available right now."_s;
    case recoveryUnavailable:
        return u"password reset isn't available right now. try later or contact "_s +
               ProxyClient::supportEmail + u'.';
    case malformed:
        return u"that didn't come back right."_s;
    }
    return {};
}

QString message(JsonEncodingError)
{
    return u"the request could not be written as JSON."_s;
}

QString message(const ProxyFailure &failure)
{
    // Overload resolution picks the sentence by the type held. Each alternative needs its own
    // message overload: one without it would convert back to ProxyFailure and call this function
    // again without end.
    return std::visit([](const auto &error) { return message(error); }, failure);
}

std::optional<OkResponse> OkResponse::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    // A reply of {"ok": false} is well formed and comes back as a value, so callers must look at
    // ok as well as at the optional.
    OkResponse response{reader.boolean("ok"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return response;
}

QUrl ProxyClient::serviceBaseURL()
{
    // An unset and an empty variable are treated alike: the built-in service is used without a
    // warning.
    const QString override = qEnvironmentVariable(serviceURLVariable);
    if (!override.isEmpty()) {
        const QUrl url(override, QUrl::StrictMode);
        // The session token goes to this address: in the clear only to this machine.
        const bool secure =
            url.scheme() == "https"_L1 || (url.scheme() == "http"_L1 && isLoopback(url.host()));
        // The host test catches text that parses but names no server, such as "https:/path". A
        // refused value does not stop the program: the warning gives the variable's name, not its
        // value, and the built-in service takes over.
        if (url.isValid() && secure && !url.host().isEmpty())
            return url;
        qWarning("%s is neither an https URL nor an http URL of this machine; using the "
                 "built-in service",
                 serviceURLVariable);
    }
    const QUrl url(serviceURLText, QUrl::StrictMode);
    if (!url.isValid())
        qFatal("the built-in service URL does not parse");
    return url;
}

// The session is borrowed: the QPointer turns null when it is destroyed, and calls started after
// that end with CancellationError. The store is shared and may be null, in which case calls that
// check consent are refused.
ProxyClient::ProxyClient(ProxyConfig config, QNetworkAccessManager &session,
                         std::shared_ptr<SharedStore> consentStore, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_session(&session),
      m_consentStore(std::move(consentStore))
{
}

ProxyClient::~ProxyClient() = default;

ProxyClient::Headers ProxyClient::headersFor(QStringView path)
{
    // A path without a row gets the defaults of Headers, which are both true. A new call made
    // before sign-in therefore needs a row, or it would go out with "Bearer " and an empty token.
    for (const HeaderRow &row : headerRows) {
        if (path == row.path)
            return row.headers;
    }
    return {};
}

ServiceRequest ProxyClient::makeRequest(const ProxyConfig &config, const QByteArray &method,
                                        QStringView path, std::optional<QByteArray> body)
{
    ServiceRequest request;
    request.request =
        ServiceTransport::baseRequest(ServiceTransport::appendingPath(config.baseURL, path));
    request.method = method;
    request.timeout = timeout;
    // The test is for presence, not length: an empty but present body still gets the content type,
    // and only nullopt leaves it out.
    if (body) {
        request.request.setRawHeader("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    const Headers headers = headersFor(path);
    if (headers.authorization)
        request.request.setRawHeader("Authorization", "Bearer " + config.token.toUtf8());
    if (headers.source)
        ClientSource::applyHeader(request.request);
    return request;
}

std::expected<void, ProxyError> ProxyClient::validate(const ServiceReply &reply)
{
    if (reply.status >= 200 && reply.status <= 299)
        return {};
    const QString body = responseText(reply.body);
    // A 401 counts as an expired session whatever its body says. 403 and 429 need their marker
    // somewhere in the text: a 403 with "pending_approval" is pendingApproval, while a 403 without
    // it stays a badResponse that keeps status and body.
    if (reply.status == 401)
        return std::unexpected(ProxyError{ProxyError::Kind::sessionExpired});
    if (reply.status == 403 && body.contains("pending_approval"_L1))
        return std::unexpected(ProxyError{ProxyError::Kind::pendingApproval});
    if (reply.status == 429 && body.contains("daily_quota"_L1))
        return std::unexpected(ProxyError{ProxyError::Kind::dailyQuota});
    return std::unexpected(ProxyError::badResponse(reply.status, body));
}

ProxyError ProxyClient::appleError(int status, const QByteArray &data)
{
    // Differs from validate in that a 401 here means the Apple sign-in was rejected, not that the
    // session expired. For a 409 the already-linked marker is tested first and wins if both
    // appear. Unmapped answers keep the status but drop the body.
    switch (status) {
    case 401:
        return ProxyError{ProxyError::Kind::appleRejected};
    case 409: {
        const QString body = responseText(data);
        if (body.contains("apple_already_linked"_L1))
            return ProxyError{ProxyError::Kind::appleAlreadyLinked};
        if (body.contains("account_not_linked"_L1))
            return ProxyError{ProxyError::Kind::appleAccountExists};
        return ProxyError::badResponse(status, {});
    }
    case 503:
        return ProxyError{ProxyError::Kind::appleUnavailable};
    default:
        return ProxyError::badResponse(status, {});
    }
}

QString ProxyClient::responseText(const QByteArray &data)
{
    return QString::fromUtf8(data);
}

std::expected<void, ProxyFailure> ProxyClient::consentAllows(const SharedStore *store,
                                                             const std::stop_token &cancel)
{
    // No store means nobody can vouch for consent, so the call is refused rather than let through.
    if (!store)
        return std::unexpected(AIConsentError{AIConsentError::Kind::sharingRequired});
    const std::expected<void, AIConsentError> consent = store->requireAIConsent(false);
    if (!consent)
        return std::unexpected(consent.error());
    // Asked after consent, so a caller that is both cancelled and without consent gets the consent
    // error.
    if (cancel.stop_requested())
        return std::unexpected(CancellationError{});
    return {};
}

QCoro::Task<std::expected<ServiceReply, ProxyFailure>>
ProxyClient::postJson(const QString &path, const QJsonObject &body, bool checkConsent,
                      std::stop_token cancel)
{
    // Checked before anything is built or sent, so a bad number fails the call instead of reaching
    // the service as null.
    if (!isEncodable(body))
        co_return std::unexpected(JsonEncodingError{});
    // Everything the call needs of the client is taken before the first wait.
    const ServiceRequest request =
        makeRequest(m_config, "POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QPointer<QNetworkAccessManager> session = m_session;
    // This copy keeps the store alive for the second consent check even if the client is destroyed
    // during the wait.
    const std::shared_ptr<SharedStore> consentStore = m_consentStore;
    if (checkConsent) {
        const std::expected<void, ProxyFailure> allowed = consentAllows(consentStore.get(), cancel);
        if (!allowed)
            co_return std::unexpected(allowed.error());
    }
    // The session can be destroyed before the client; that is reported as a cancellation, not as a
    // transport error.
    if (!session)
        co_return std::unexpected(CancellationError{});
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(*session, request, cancel);
    if (!reply)
        co_return std::unexpected(reply.error());
    // Consent withdrawn or the caller gone while the request was out: the reply is dropped.
    if (checkConsent) {
        // Runs before the status map, so withdrawn consent outranks even an error status such as
        // 429. A transport failure has already returned above.
        const std::expected<void, ProxyFailure> allowed = consentAllows(consentStore.get(), cancel);
        if (!allowed)
            co_return std::unexpected(allowed.error());
    }
    co_return validated(*reply);
}

QCoro::Task<std::expected<ServiceReply, ProxyFailure>>
ProxyClient::sendEmpty(const QByteArray &method, const QString &path, std::stop_token cancel)
{
    // The nullopt body also leaves out the content type. No consent is asked here, even if the
    // client has a store; the stop token goes to the transport alone.
    const ServiceRequest request = makeRequest(m_config, method, path, std::nullopt);
    const QPointer<QNetworkAccessManager> session = m_session;
    if (!session)
        co_return std::unexpected(CancellationError{});
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(*session, request, cancel);
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return validated(*reply);
}

} // namespace talmora
