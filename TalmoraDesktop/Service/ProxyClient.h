#pragma once

#include "Codec/JsonCodec.h"
#include "Service/AuthSession.h"
#include "Service/RealtimeCredentials.h"
#include "Shared/AISharingConsent.h"
#include "Shared/ServiceTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QNetworkAccessManager;

namespace talmora {

class SharedStore;
struct SpokenLanguage;

// The service a client talks with and the signed-in account's bearer token, which may be
// empty.
struct ProxyConfig
{
    QUrl baseURL;
    QString token;

    friend bool operator==(const ProxyConfig &, const ProxyConfig &) = default;
};

// A failure reported by the product's service.
struct ProxyError
{
    enum class Kind
    {
        badResponse,
        pendingApproval,
        dailyQuota,
        sessionExpired,
        invalidCredentials,
        appleRejected,
        appleAccountExists,
        appleAlreadyLinked,
        appleUnavailable,
        recoveryUnavailable,
        malformed,
    };

    ProxyError() = default;
    explicit ProxyError(Kind kind) : kind(kind) {}
    static ProxyError badResponse(int status, QString body);

    Kind kind = Kind::malformed;
    // badResponse only: the HTTP status (0 when the reply was not HTTP) and the body as text.
    int status = 0;
    QString body;

    friend bool operator==(const ProxyError &, const ProxyError &) = default;
};
// The user-facing sentence; it never shows the status or the body.
QString message(const ProxyError &error);

// A request body that JSON cannot carry: a number that is not finite.
struct JsonEncodingError
{
    friend bool operator==(JsonEncodingError, JsonEncodingError) = default;
};
QString message(JsonEncodingError error);

// Everything a service call can fail with: the service's answer, the consent rule, the
// caller's cancellation, the HTTP stack, or a body that could not be encoded.
using ProxyFailure =
    std::variant<ProxyError, AIConsentError, CancellationError, TransportError, JsonEncodingError>;
// The user-facing sentence of whichever failure it is.
QString message(const ProxyFailure &failure);

// The reply {"ok": ...} of the calls that answer with no record.
struct OkResponse
{
    bool ok = false;

    static std::optional<OkResponse> fromJson(const QJsonObject &object);
};

// The body of the e-mail sign-in; both fields are always sent.
struct EmailSignInBody
{
    QString email;
    QString password;

    QJsonObject toJson() const;
};

// A short-lived credential of the realtime transcription service.
struct RealtimeToken
{
    QString value;
    QDateTime expiresAt;
    std::optional<QString> leaseId;
    bool fresh = true;
    std::optional<QString> admissionId;
    std::optional<QString> attemptId;

    friend bool operator==(const RealtimeToken &, const RealtimeToken &) = default;
};

// One running request for a realtime credential, shared by every caller of the same key;
// the realtime credential calls define it.
struct RealtimeMint;

// The client of the product's own service. One instance binds a configuration to the HTTP
// session and, optionally, to the settings store that answers the AI-sharing question. It
// lives on one thread; its calls only read its fields before they wait, so a client may go
// away while its requests are in flight.
class ProxyClient : public QObject
{
    Q_OBJECT
public:
    // Which of the service's two headers a request carries.
    struct Headers
    {
        bool source = true;
        bool authorization = true;

        friend bool operator==(const Headers &, const Headers &) = default;
    };

    static constexpr std::chrono::seconds timeout{20};
    static constexpr QLatin1StringView supportEmail{"support@talmora.app"};

    // The product's service: a constant of the application. The environment variable
    // TALMORA_SERVICE_URL points the client at another service over https, or over http on
    // this machine.
    static QUrl serviceBaseURL();

    ProxyClient(ProxyConfig config, QNetworkAccessManager &session,
                std::shared_ptr<SharedStore> consentStore, QObject *parent = nullptr);
    ~ProxyClient() override;

    const ProxyConfig &config() const { return m_config; }
    QNetworkAccessManager *session() const { return m_session; }
    const std::shared_ptr<SharedStore> &consentStore() const { return m_consentStore; }

    // The sign-in and password-reset calls carry neither header, the Apple account-link
    // calls only the bearer token, every other call both.
    static Headers headersFor(QStringView path);

    // The common form of every request: base URL with the path appended, 20-second time-out,
    // cookies off, "Content-Type" for a body, and the headers of headersFor(path). The
    // "Authorization" header is sent even with an empty token.
    static ServiceRequest makeRequest(const ProxyConfig &config, const QByteArray &method,
                                      QStringView path, std::optional<QByteArray> body);

    // The generic JSON POST: the reply decoded as Response (Response::fromJson).
    template <typename Response, typename Body>
    QCoro::Task<std::expected<Response, ProxyFailure>>
    post(QString path, const Body &body, bool checkConsent, std::stop_token cancel = {})
    {
        co_return decoded<Response>(
            co_await postJson(path, body.toJson(), checkConsent, std::move(cancel)));
    }

    // A request without a body and without the consent check, e.g. GET "v1/me".
    template <typename Response>
    QCoro::Task<std::expected<Response, ProxyFailure>> send(QByteArray method, QString path,
                                                            std::stop_token cancel = {})
    {
        co_return decoded<Response>(co_await sendEmpty(method, path, std::move(cancel)));
    }

    // Signs in with e-mail and password. Needs no client: the request carries neither header.
    // The session token comes from the reply header "Set-Auth-Token" in any letter case; the
    // account is then loaded with it, and a failed load drops the token.
    static QCoro::Task<std::expected<AuthSession, ProxyFailure>>
    signIn(QUrl baseURL, QString path, EmailSignInBody body, QNetworkAccessManager &session);
    // Asks the service to mail a password-reset link that leads to the reset page under the
    // same base URL. Returning means the service accepted the request.
    static QCoro::Task<std::expected<void, ProxyFailure>>
    requestPasswordReset(QString email, QUrl baseURL, QNetworkAccessManager &session);

    // The status map of every generic call: nothing for a success, else its ProxyError.
    static std::expected<void, ProxyError> validate(const ServiceReply &reply);
    // The map of a failed Sign in with Apple request.
    static ProxyError appleError(int status, const QByteArray &data);
    // The body as UTF-8 text, invalid sequences replaced.
    static QString responseText(const QByteArray &data);

private:
    // Both give the reply once the status map has passed it.
    QCoro::Task<std::expected<ServiceReply, ProxyFailure>> postJson(const QString &path,
                                                                    const QJsonObject &body,
                                                                    bool checkConsent,
                                                                    std::stop_token cancel);
    QCoro::Task<std::expected<ServiceReply, ProxyFailure>>
    sendEmpty(const QByteArray &method, const QString &path, std::stop_token cancel);

    template <typename Response>
    static std::expected<Response, ProxyFailure>
    decoded(const std::expected<ServiceReply, ProxyFailure> &reply)
    {
        if (!reply)
            return std::unexpected(reply.error());
        const std::optional<QJsonObject> object = json::decodeObject(reply->body);
        std::optional<Response> response =
            object ? Response::fromJson(*object) : std::optional<Response>();
        if (!response)
            return std::unexpected(ProxyError{ProxyError::Kind::malformed});
        return std::move(*response);
    }

    const ProxyConfig m_config;
    const QPointer<QNetworkAccessManager> m_session;
    const std::shared_ptr<SharedStore> m_consentStore;

    // Realtime credentials by cache key, filled by the realtime credential calls.
    QHash<QString, RealtimeToken> m_tokens;
    QStringList m_tokenOrder;
    QHash<QString, std::shared_ptr<RealtimeMint>> m_mints;
    QSet<QString> m_unspentAdmissions;

    // Realtime credentials and Sign in with Apple, in ProxyClientRealtime.cpp and
    // ProxyClientApple.cpp.
public:
    // The realtime credential a cached key holds is reused while it has more than this left.
    static constexpr std::chrono::seconds tokenReuseMargin{60};
    // How many keys the credential cache keeps.
    static constexpr qsizetype tokenCacheSize = 4;

    // Reply of both Apple start requests: the flow's state and Apple's authorization page.
    struct AppleWebStart
    {
        QString state;
        QUrl url;

        static std::optional<AppleWebStart> fromJson(const QJsonObject &object);
    };

    // What the browser part of Sign in with Apple proves: the state that came back and the
    // verifier behind the challenge sent at the start. Body of both finish requests.
    struct AppleWebProof
    {
        QString state;
        QString verifier;

        QJsonObject toJson() const;
        friend bool operator==(const AppleWebProof &, const AppleWebProof &) = default;
    };

    // The credential cache key for the language and the dictionary hint; the consent check
    // comes first.
    std::expected<RealtimeTokenKey, ProxyFailure>
    tokenKey(const SpokenLanguage &language, const QString &dictionaryHint,
             const std::stop_token &cancel = {}) const;
    // A cached credential with more than a minute left, else the one request in flight for
    // the key, else a new one. A cancelled caller stops waiting; the request runs on and
    // still fills the cache.
    QCoro::Task<std::expected<RealtimeToken, ProxyFailure>>
    realtimeToken(RealtimeTokenKey key, QString attemptId, std::stop_token cancel = {});
    // True once per minted credential: the first speech start that uses it owns its admission.
    bool spendAdmission(const QString &key);
    // A new admission for a reused credential's lease; tried twice unless the daily quota is
    // the answer.
    QCoro::Task<std::expected<QString, ProxyFailure>>
    admitRealtime(QString leaseId, QString attemptId, std::stop_token cancel = {});

    // What a Sign in with Apple request can fail with.
    using AppleRequestFailure = std::variant<ProxyError, TransportError, CancellationError>;
    // Sends one Sign in with Apple request in the common form: the reply of a success, else
    // the Apple map's error.
    static QCoro::Task<std::expected<ServiceReply, AppleRequestFailure>>
    sendAppleRequest(QNetworkAccessManager &session, ProxyConfig config, QString path,
                     QJsonObject body, std::stop_token cancel = {});
    // Finishes a Sign in with Apple: the service turns the proof into a session token, and
    // the account is loaded with it. Needs no client.
    static QCoro::Task<std::expected<AuthSession, ProxyFailure>>
    finishAppleSignIn(AppleWebProof proof, QUrl baseURL, QNetworkAccessManager &session);
    // Links the Apple ID of the proof to this client's account.
    QCoro::Task<std::expected<void, ProxyFailure>> finishAppleLink(AppleWebProof proof);

private:
    // The AI-sharing consent check of the calls that carry user content.
    static std::expected<void, ProxyFailure> consentAllows(const SharedStore *store,
                                                           const std::stop_token &cancel);
    // The job behind realtimeToken: requests the credential and stores it.
    QCoro::Task<std::expected<RealtimeToken, ProxyFailure>> mintRealtimeToken(RealtimeTokenKey key,
                                                                              QString attemptId);
    QCoro::Task<> runMint(std::shared_ptr<RealtimeMint> mint, RealtimeTokenKey key,
                          QString attemptId);
    void storeToken(const QString &key, const RealtimeToken &token);
};

} // namespace talmora
