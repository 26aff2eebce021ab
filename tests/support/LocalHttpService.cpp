#include "support/LocalHttpService.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

// One complete request taken off the front of the buffer; none while it is still arriving.
std::optional<RecordedRequest> takeRequest(QByteArray &buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;

    RecordedRequest request;
    request.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QString::fromLatin1(target.mid(question + 1));

    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() < bodyStart + length)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    return request;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ScriptedReply ScriptedReply::json(int status, const QJsonObject &body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

ScriptedReply ScriptedReply::text(int status, QByteArray body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::redirectTo(const QUrl &target, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.redirect = target;
    return reply;
}

LocalHttpService::LocalHttpService(const QHostAddress &address, QObject *parent)
    : QObject(parent), m_address(address), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpService::accept);
    m_server->listen(m_address, 0);
}

LocalHttpService::~LocalHttpService() = default;

bool LocalHttpService::isListening() const
{
    return m_server->isListening();
}

quint16 LocalHttpService::port() const
{
    return m_server->serverPort();
}

QUrl LocalHttpService::url(QStringView path) const
{
    return QUrl(u"http://%1:%2/%3"_s.arg(m_address.toString()).arg(port()).arg(path));
}

void LocalHttpService::script(const QByteArray &method, const QString &path,
                              QList<ScriptedReply> replies)
{
    m_script.insert(routeKey(method, path), std::move(replies));
}

void LocalHttpService::script(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    script(method, path, QList<ScriptedReply>{std::move(reply)});
}

void LocalHttpService::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, buffer] { read(socket, *buffer); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpService::read(QTcpSocket *socket, QByteArray &buffer)
{
    buffer.append(socket->readAll());
    std::optional<RecordedRequest> request = takeRequest(buffer);
    if (!request)
        return;
    // Each connection carries one request; anything after it is not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_requests.append(*request);
    const ScriptedReply reply = nextReply(*request);
    Q_EMIT requestReceived(*request);
    if (reply.delay.count() <= 0) {
        answer(socket, reply);
        return;
    }
    // The socket is the timer's context: a client that gives up first cancels the answer.
    QTimer::singleShot(reply.delay, socket, [socket, reply] { answer(socket, reply); });
}

ScriptedReply LocalHttpService::nextReply(const RecordedRequest &request)
{
    const auto found = m_script.find(routeKey(request.method, request.path));
    if (found == m_script.end() || found->isEmpty())
        return ScriptedReply::text(404, {});
    if (found->size() > 1)
        return found->takeFirst();
    return found->first();
}

void LocalHttpService::answer(QTcpSocket *socket, const ScriptedReply &reply)
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.redirect)
        head += "Location: " + reply.redirect->toEncoded() + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}

} // namespace talmora::test
