#pragma once

#include "Service/ProxyClient.h"

#include "WebAuthSession.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QNetworkAccessManager;

namespace talmora {

class AppleWebCompletion;

// Body of both Apple start requests.
struct AppleWebStartBody
{
    QString challenge;

    QJsonObject toJson() const;
};

// A success reply whose body is not the record expected.
struct JsonDecodingError
{
    friend bool operator==(JsonDecodingError, JsonDecodingError) = default;
};
QString message(JsonDecodingError error);

// Everything the browser part of Sign in with Apple can end with instead of a proof.
using AppleSignInFailure = std::variant<ProxyError, CancellationError, TransportError,
                                        JsonDecodingError, WebAuthSession::Error>;

// The browser part of Sign in with Apple: asks the service to start the flow, shows Apple's
// page, checks the URL the page returns with and proves the flow with a verifier that only
// this object knew. Lives on the main thread and serves one authorize call at a time.
class AppleWebSignIn : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView callbackScheme{"talmora-apple"};
    static constexpr QLatin1StringView callbackHost{"callback"};
    // Where Apple publishes its Sign in with Apple authorization page.
    static constexpr QLatin1StringView authorizationHost{"appleid.apple.com"};
    static constexpr QLatin1StringView authorizationPath{"/auth/authorize"};

    // A secret and its SHA-256 digest, both URL-safe Base64 without padding (43 characters).
    struct Verifier
    {
        QString verifier;
        QString challenge;

        // 32 bytes of the system's secure random source; appleUnavailable when it fails.
        static std::expected<Verifier, ProxyError> make();
        static QString challengeFor(const QString &verifier);
    };

    explicit AppleWebSignIn(QNetworkAccessManager &session, QObject *parent = nullptr);
    ~AppleWebSignIn() override;

    // Signs in, or links Apple to the account whose token is given (an empty token links
    // too). The proof carries the start reply's state and the verifier.
    QCoro::Task<std::expected<ProxyClient::AppleWebProof, AppleSignInFailure>>
    authorize(QUrl baseURL, std::optional<QString> token, std::stop_token cancel = {});

    // Accepts the callback URL of the flow with this state: appleRejected for any URL that
    // is not exactly what the service sends back, the cancellation error for one that
    // reports an error.
    static std::expected<void, AppleSignInFailure> callbackResult(const QUrl &callback,
                                                                  const QString &state);

private:
    QCoro::Task<std::expected<QUrl, AppleSignInFailure>> showPage(QUrl url, std::stop_token cancel);
    void complete(std::optional<QUrl> callbackURL, std::optional<WebAuthSession::Error> error);
    void finish(std::expected<QUrl, AppleSignInFailure> outcome);
    void cancelPage(const std::weak_ptr<AppleWebCompletion> &waiter);

    const QPointer<QNetworkAccessManager> m_session;
    std::unique_ptr<WebAuthSession> m_browserSession;
    std::shared_ptr<AppleWebCompletion> m_completion;
};

} // namespace talmora
