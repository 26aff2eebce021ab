#include "Shared/ServiceTransport.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString message(const TransportError &error)
{
    return error.description;
}

QString message(CancellationError)
{
    return u"Operation canceled"_s;
}

std::optional<QByteArray> ServiceReply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

namespace ServiceTransport {

namespace {

// Owns a reply until it is done; the session deletes the replies it still has when it goes.
class ReplyHandle
{
public:
    explicit ReplyHandle(QNetworkReply *reply) : m_reply(reply) {}
    ReplyHandle(const ReplyHandle &) = delete;
    ReplyHandle &operator=(const ReplyHandle &) = delete;
    ~ReplyHandle()
    {
        if (m_reply)
            m_reply->deleteLater();
    }

    QNetworkReply *get() const { return m_reply; }
    QNetworkReply *operator->() const { return m_reply; }

private:
    QPointer<QNetworkReply> m_reply;
};

// Waits until the reply finishes, or until it is destroyed unfinished (its session went
// first, taking its replies along), so the request's frames never wait for a signal that can
// no longer come.
class ReplyEnd
{
public:
    explicit ReplyEnd(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        const auto pending = std::make_shared<std::coroutine_handle<>>(waiter);
        const auto resumeOnce = [pending] {
            if (const std::coroutine_handle<> handle = std::exchange(*pending, {}))
                handle.resume();
        };
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resumeOnce);
        QObject::connect(m_reply, &QObject::destroyed, resumeOnce);
    }
    void await_resume() const {}

private:
    QNetworkReply *m_reply;
};

int defaultPort(const QUrl &url)
{
    return url.scheme() == "https"_L1 ? 443 : 80;
}

bool sameOrigin(const QUrl &from, const QUrl &to)
{
    return from.scheme() == to.scheme() && from.host() == to.host() &&
           from.port(defaultPort(from)) == to.port(defaultPort(to));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors below 200 are the connection's own (refused, closed, time-out, cancelled, TLS,
// proxy); from 200 on the stack reports an HTTP status, which is a reply of the service.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// The session went away with the request.
TransportError abandoned()
{
    return {TransportError::Kind::cancelled, u"Operation canceled"_s};
}

TransportError transportError(const QNetworkReply &reply, bool idleExpired)
{
    using enum TransportError::Kind;
    // An abort by our idle timer reads as a cancel to the stack.
    if (idleExpired)
        return {timedOut, u"Connection timed out"_s};
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
        return {timedOut, reply.errorString()};
    case QNetworkReply::OperationCanceledError:
        return {cancelled, reply.errorString()};
    default:
        return {unreachable, reply.errorString()};
    }
}

QNetworkReply *dispatch(QNetworkAccessManager &session, const ServiceRequest &request)
{
    if (request.method == "GET")
        return session.get(request.request);
    if (request.method == "POST")
        return session.post(request.request, request.body);
    if (request.body.isEmpty())
        return session.sendCustomRequest(request.request, request.method);
    return session.sendCustomRequest(request.request, request.method, request.body);
}

// The request that follows a redirect reply, or none when it is not to be followed.
std::optional<ServiceRequest> redirected(const ServiceRequest &request, const ServiceReply &reply)
{
    if (!isRedirect(reply.status))
        return std::nullopt;
    const std::optional<QByteArray> location = reply.header("Location");
    if (!location)
        return std::nullopt;
    const QUrl from = request.request.url();
    const QUrl to = from.resolved(QUrl::fromEncoded(*location));
    const bool secureEnough =
        to.scheme() == "https"_L1 || (to.scheme() == "http"_L1 && from.scheme() == "http"_L1);
    if (!to.isValid() || !secureEnough)
        return std::nullopt;

    const bool becomesGet = reply.status == 303 || ((reply.status == 301 || reply.status == 302) &&
                                                    request.method == "POST");
    // A body (a password, the user's words) goes to the service alone: a redirect that would
    // carry it to another origin is not followed.
    const bool crossOrigin = !sameOrigin(from, to);
    if (crossOrigin && !becomesGet && !request.body.isEmpty())
        return std::nullopt;

    ServiceRequest next = request;
    next.request.setUrl(to);
    // The bearer token belongs to the service alone; another origin never sees it.
    if (crossOrigin)
        next.request.setRawHeader("Authorization", QByteArray());
    if (becomesGet && request.method != "HEAD") {
        next.method = "GET";
        next.body.clear();
        next.request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    return next;
}

QCoro::Task<std::expected<ServiceReply, TransportError>>
sendOnce(QNetworkAccessManager &session, ServiceRequest request, std::stop_token cancel)
{
    const ReplyHandle reply(dispatch(session, request));
    bool idleExpired = false;

    // The time-out runs while no data moves, as an idle limit rather than a total one.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(request.timeout);
    QObject::connect(&idle, &QTimer::timeout, reply.get(), [&idleExpired, &reply] {
        idleExpired = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle,
                     [&idle] { idle.start(); });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &idle, [&idle] { idle.start(); });
    idle.start();

    // On the reply's own thread the abort happens at once, so that a request stopped by its
    // owner's destructor ends, and frees its frames, even when no event loop runs again. From
    // another thread it is queued to the reply's own.
    const std::stop_callback onStop(cancel, [target = QPointer<QNetworkReply>(reply.get())] {
        if (!target)
            return;
        if (QThread::currentThread() == target->thread())
            target->abort();
        else
            QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
    });

    co_await ReplyEnd(reply.get());
    idle.stop();
    if (!reply.get())
        co_return std::unexpected(abandoned());

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isConnectionFailure(error) || (error != QNetworkReply::NoError && !status.isValid()))
        co_return std::unexpected(transportError(*reply.get(), idleExpired));

    ServiceReply result;
    result.status = status.isValid() ? status.toInt() : 0;
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    co_return result;
}

} // namespace

QUrl appendingPath(const QUrl &base, QStringView path)
{
    QUrl url = base;
    QString joined = url.path();
    if (!joined.endsWith(u'/'))
        joined += u'/';
    joined += path;
    url.setPath(joined);
    return url;
}

QNetworkRequest baseRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The stack's own redirect handling would carry the "Authorization" header and the cookie
    // jar's cookies to any host; send() follows redirects itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<std::expected<ServiceReply, TransportError>>
send(QNetworkAccessManager &session, ServiceRequest request, std::stop_token cancel)
{
    const QPointer<QNetworkAccessManager> alive(&session);
    for (int hop = 0;; ++hop) {
        if (!alive)
            co_return std::unexpected(abandoned());
        std::expected<ServiceReply, TransportError> reply =
            co_await sendOnce(*alive, request, cancel);
        if (!reply || hop == maxRedirects)
            co_return reply;
        std::optional<ServiceRequest> next = redirected(request, *reply);
        if (!next)
            co_return reply;
        request = std::move(*next);
    }
}

} // namespace ServiceTransport

} // namespace talmora
