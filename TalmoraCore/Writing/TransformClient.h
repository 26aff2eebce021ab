#pragma once

#include "Shared/AISharingConsent.h"
#include "Shared/ServiceTransport.h"
#include "Writing/VoiceRecovery.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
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

// Lengths in UTF-16 code units.
namespace TransformLimits {
inline constexpr qsizetype maxSourceLength = 20'000;
inline constexpr qsizetype maxInstructionsLength = 8'000;
// A longer context block is not sent at all.
inline constexpr qsizetype maxContextLength = 4'000;
inline constexpr std::chrono::seconds timeout{25};
// Uploading an image takes longer.
inline constexpr std::chrono::seconds imageTimeout{50};
} // namespace TransformLimits

// Where rewrites go: the product's service and the signed-in account's bearer token.
struct TransformEndpoint
{

    QUrl baseURL;
    QString token;

    friend bool operator==(const TransformEndpoint &, const TransformEndpoint &) = default;
};

struct TransformRequest
{
    QString text;
    // The system prompt of the rewrite.
    QString instructions;
    // Text around the cursor.
    std::optional<QString> context;
    std::optional<QByteArray> jpeg;
    // The request belongs to a screenshot reply.
    bool screenshot = false;

    friend bool operator==(const TransformRequest &, const TransformRequest &) = default;
};

// A rewrite the service did not deliver.
struct TransformError
{
    enum class Kind
    {
        badResponse,
        sessionExpired,
        pendingApproval,
        dailyQuota,
        tooLong,
        truncated,
        timedOut,
        unreachable,
        malformed,
    };

    constexpr TransformError() = default;
    constexpr explicit TransformError(Kind kind) : kind(kind) {}
    static constexpr TransformError badResponse(int status)
    {
        TransformError error(Kind::badResponse);
        error.status = status;
        return error;
    }

    Kind kind = Kind::badResponse;
    // badResponse only; 0 for every other kind.
    int status = 0;

    // The user must sign in again or wait for approval.
    bool needsAccountAction() const;

    friend bool operator==(const TransformError &, const TransformError &) = default;
};
QString message(const TransformError &error);

using TransformFailure =
    std::variant<AIConsentError, CancellationError, TransformError, EmptyDraftError>;

// One AI rewrite as one request to the service: POST "v1/transform". Consent is checked before
// sending and again once the reply is in, so a reply that arrives after consent was withdrawn
// is never returned. Keeps no state between calls.
struct TransformClient
{
    TransformEndpoint endpoint;
    QPointer<QNetworkAccessManager> session;
    std::shared_ptr<SharedStore> consentStore;

    // The rewritten text, trimmed and never empty. A stop request cancels the call.
    QCoro::Task<std::expected<QString, TransformFailure>>
    transform(TransformRequest request, std::stop_token cancel = {}) const;

    ServiceRequest makeRequest(const TransformRequest &request) const;

    static std::expected<QString, std::variant<TransformError, EmptyDraftError>>
    decodeResponse(const QByteArray &body, int status);

    // For a status outside 200 to 299.
    static TransformError mapError(int status, const QByteArray &body);

    // Subsystem "com.kelvanor.talmora", category "proxy". Only the round trip and the
    // service's timing are logged, never the text or the image.
    static const QLoggingCategory &logger();
};

} // namespace talmora
