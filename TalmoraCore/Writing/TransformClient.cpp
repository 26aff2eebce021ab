/*
 * Carries one rewrite from request to result. transform() checks consent, builds the HTTP request,
 * waits for the transport, checks consent again and only then decodes the body. Failures of each
 * stage, which have their own types, are folded into the one TransformFailure variant.
 * makeRequest() and decodeResponse() do no waiting themselves, so the single suspension in
 * transform() is the send.
 */
#include "Writing/TransformClient.h"

#include "Codec/JsonCodec.h"
#include "Shared/ClientSource.h"
#include "Shared/SharedStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(proxyLog, "com.kelvanor.talmora.proxy")

namespace {

constexpr QStringView transformPath{u"v1/transform"};

// The gate on both sides of the send. Consent is asked before the stop request, so a missing
// consent is reported even for a cancelled call. On the second pass a stop request also discards a
// reply that has already arrived.
std::expected<void, TransformFailure> consentAllows(const SharedStore *store, bool screenshot,
                                                    const std::stop_token &cancel)
{
    // Without a store consent cannot be shown, so it counts as not given.
    if (!store)
        return std::unexpected(AIConsentError{AIConsentError::Kind::sharingRequired});
    const std::expected<void, AIConsentError> consent = store->requireAIConsent(screenshot);
    if (!consent)
        return std::unexpected(consent.error());
    if (cancel.stop_requested())
        return std::unexpected(CancellationError{});
    return {};
}

TransformFailure sendingFailure(const TransportError &error)
{
    switch (error.kind) {
    case TransportError::Kind::cancelled:
        return CancellationError{};
    case TransportError::Kind::timedOut:
        // The same kind as a 504 status in mapError(), so the user reads one message for both
        // timeouts.
        return TransformError{TransformError::Kind::timedOut};
    case TransportError::Kind::unreachable:
        return TransformError{TransformError::Kind::unreachable};
    }
    return TransformError{TransformError::Kind::unreachable};
}

// The machine-readable code of a failure body, when it has one.
std::optional<QString> errorCode(const QByteArray &body)
{
    const std::optional<QJsonObject> object = json::decodeObject(body);
    // A body that is not a JSON object gives no code, which leaves mapError() to go by the status
    // alone.
    if (!object)
        return std::nullopt;
    json::ObjectReader reader(*object);
    std::optional<QString> code = reader.optionalString("error"_L1);
    if (!reader.ok())
        return std::nullopt;
    return code;
}

} // namespace

bool TransformError::needsAccountAction() const
{
    return kind == Kind::sessionExpired || kind == Kind::pendingApproval;
}

// The status number of a badResponse is not part of the text; a caller that needs it must read it
// from the error.
QString message(const TransformError &error)
{
    using enum TransformError::Kind;
    switch (error.kind) {
    case badResponse:
        return u"that didn't work. try again."_s;
    case sessionExpired:
        return u"your sign-in expired. sign in again."_s;
    case pendingApproval:
        return u"you're on the waitlist. the key unlocks when you're approved."_s;
    case dailyQuota:
        return u"daily limit reached. try again tomorrow."_s;
    case tooLong:
        return u"that's too long to rewrite. shorten it and try again."_s;
    case truncated:
        return u"the draft was too long to finish. shorten it and try again."_s;
    case timedOut:
        return u"that took too long. try again."_s;
    case unreachable:
        return u"couldn't reach talmora. try again."_s;
    case malformed:
        return u"that didn't come back right."_s;
    }
    return {};
}

QCoro::Task<std::expected<QString, TransformFailure>>
TransformClient::transform(TransformRequest request, std::stop_token cancel) const
{
    // A copy, taken before the first wait: the caller's client may be a temporary.
    const TransformClient client = *this;
    // An attached image needs screenshot consent even when the flag was left unset, and the flag
    // needs it even when only text is sent.
    const bool screenshot = request.screenshot || request.jpeg.has_value();

    if (auto allowed = consentAllows(client.consentStore.get(), screenshot, cancel); !allowed)
        co_return std::unexpected(allowed.error());
    const ServiceRequest httpRequest = client.makeRequest(request);
    // The QPointer turns null when the network manager is destroyed, which ends the call as
    // cancelled. Nothing is awaited between this test and the use of the pointer below.
    if (!client.session)
        co_return std::unexpected(CancellationError{});

    const auto sent = std::chrono::steady_clock::now();
    const std::expected<ServiceReply, TransportError> reply =
        co_await ServiceTransport::send(*client.session, httpRequest, cancel);
    if (!reply)
        co_return std::unexpected(sendingFailure(reply.error()));
    const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    // Logged before the status is looked at, so error replies are timed too.
    qCInfo(logger(), "path=v1/transform round_trip_ms=%ld", static_cast<long>(roundTrip.count()));

    // Consent may have been withdrawn while the request was out: the reply is dropped.
    if (auto allowed = consentAllows(client.consentStore.get(), screenshot, cancel); !allowed)
        co_return std::unexpected(allowed.error());
    if (const std::optional<QByteArray> timing = reply->header("Server-Timing"))
        qCInfo(logger(), "path=v1/transform server_timing=%s", timing->constData());

    std::expected<QString, std::variant<TransformError, EmptyDraftError>> text =
        decodeResponse(reply->body, reply->status);
    if (!text) {
        // The decoder's variant has two alternatives and TransformFailure four, so the held error
        // is unpacked and wrapped again.
        co_return std::unexpected(
            std::visit([](const auto &error) { return TransformFailure(error); }, text.error()));
    }
    co_return std::move(*text);
}

ServiceRequest TransformClient::makeRequest(const TransformRequest &request) const
{
    ServiceRequest result;
    result.request = ServiceTransport::baseRequest(
        ServiceTransport::appendingPath(endpoint.baseURL, transformPath));
    result.method = "POST";
    result.request.setRawHeader("Content-Type", "application/json");
    result.request.setRawHeader("Authorization", "Bearer " + endpoint.token.toUtf8());
    ClientSource::applyHeader(result.request);
    // The bytes decide, not the screenshot flag: a screenshot reply sent as text gets 25 seconds,
    // one with an image 50.
    result.timeout = request.jpeg ? TransformLimits::imageTimeout : TransformLimits::timeout;

    // The text and the instructions go exactly as given; only the context is trimmed.
    QJsonObject body{{"text"_L1, request.text}, {"instructions"_L1, request.instructions}};
    if (request.context) {
        const QString context = request.context->trimmed();
        // A blank context leaves the key out instead of sending an empty string.
        if (!context.isEmpty())
            body.insert("context"_L1, context);
    }
    if (request.jpeg) {
        // The image travels inside the JSON as a data URL. Base64 turns 3 bytes into 4 characters,
        // so a 3,000,000-byte image adds 4,000,000 characters to the body.
        body.insert("image"_L1,
                    QString::fromLatin1("data:image/jpeg;base64," + request.jpeg->toBase64()));
    }
    result.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return result;
}

std::expected<QString, std::variant<TransformError, EmptyDraftError>>
TransformClient::decodeResponse(const QByteArray &body, int status)
{
    if (status < 200 || status > 299)
        return std::unexpected(mapError(status, body));
    const std::optional<QJsonObject> object = json::decodeObject(body);
    // The empty object only gives the reader something to work on when decoding failed; the test
    // of object below still reports that as malformed.
    json::ObjectReader reader(object.value_or(QJsonObject()));
    const QString text = reader.string("text"_L1);
    if (!object || !reader.ok())
        return std::unexpected(TransformError{TransformError::Kind::malformed});
    // A well-formed reply can still hold no usable text, which is a separate error from a
    // malformed one.
    std::expected<QString, EmptyDraftError> nonEmpty = VoiceRecovery::nonEmpty(text);
    if (!nonEmpty)
        return std::unexpected(nonEmpty.error());
    return std::move(*nonEmpty);
}

TransformError TransformClient::mapError(int status, const QByteArray &body)
{
    using enum TransformError::Kind;
    // Comparing an absent code with a string is false, so 403, 429 and 502 without a known code
    // become a badResponse that keeps its status. A 429 with "daily_quota" is dailyQuota; with
    // another code it is badResponse(429). The statuses 401, 413 and 504 need no code.
    const std::optional<QString> code = errorCode(body);
    switch (status) {
    case 401:
        return TransformError{sessionExpired};
    case 403:
        return code == "pending_approval"_L1 ? TransformError{pendingApproval}
                                             : TransformError::badResponse(status);
    case 413:
        return TransformError{tooLong};
    case 429:
        return code == "daily_quota"_L1 ? TransformError{dailyQuota}
                                        : TransformError::badResponse(status);
    case 502:
        return code == "truncated_result"_L1 ? TransformError{truncated}
                                             : TransformError::badResponse(status);
    case 504:
        return TransformError{timedOut};
    default:
        return TransformError::badResponse(status);
    }
}

const QLoggingCategory &TransformClient::logger()
{
    return proxyLog();
}

} // namespace talmora
