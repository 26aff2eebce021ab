#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace talmora {

// A failure of the HTTP stack itself, when no reply came back, with the stack's own words.
struct TransportError
{
    enum class Kind
    {
        timedOut,
        cancelled,
        unreachable
    };

    Kind kind = Kind::unreachable;
    QString description;

    friend bool operator==(const TransportError &, const TransportError &) = default;
};
QString message(const TransportError &error);

// The caller gave the work up, noticed before a request went out or after its reply came in.
struct CancellationError
{
    friend bool operator==(CancellationError, CancellationError) = default;
};
QString message(CancellationError error);

// One request to the product's service: what to send and how long to wait for data.
struct ServiceRequest
{
    QNetworkRequest request;
    QByteArray method;
    QByteArray body;
    std::chrono::milliseconds timeout{0};
};

// An answer of the service; the status is 0 when the answer was not an HTTP reply.
struct ServiceReply
{
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // The header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

namespace ServiceTransport {

inline constexpr int maxRedirects = 10;

// The base URL with the path appended as segments; the base URL's own path stays in front.
QUrl appendingPath(const QUrl &base, QStringView path);

// A request for the URL with the service's common form: cookies neither sent nor stored, the
// default cache policy, and redirects left to send().
QNetworkRequest baseRequest(const QUrl &url);

// Sends the request and waits for its reply, allowing the request's time-out between two
// pieces of data. A stop request aborts it. Redirects are followed here, not by the network
// stack: a redirect to another origin goes without the "Authorization" header, and a
// redirect from https to anything else is not followed.
QCoro::Task<std::expected<ServiceReply, TransportError>>
send(QNetworkAccessManager &session, ServiceRequest request, std::stop_token cancel = {});

} // namespace ServiceTransport

} // namespace talmora
