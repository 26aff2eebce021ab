/*
 * Serves scripted HTTP replies and WebSocket conversations on one local port and records what
 * clients send. accept() gives each connection a buffer, and read() waits there for a whole
 * request. upgrade() passes a WebSocket handshake for a scripted path on to the WebSocket server,
 * whose connections playSocket() then steps through; other requests get the reply that nextReply()
 * picks, written by answer(). All of it is driven by Qt signals and timers, so the event loop has
 * to run. A script must be set before the request that it is to answer arrives.
 */
#include "support/LocalHttpService.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

// The query is not part of the key, so one script serves a path whatever its query. The method's
// case counts: "GET /items" and "get /items" are two routes.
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
    // Splitting at the line feed leaves a carriage return at the end of each line, which the
    // trimming below removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;

    RecordedRequest request;
    request.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const qsizetype question = target.indexOf('?');
    // A target of "/items?page=2" gives the path "/items" and the query "page=2", neither of them
    // percent-decoded.
    request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QString::fromLatin1(target.mid(question + 1));

    // Without a Content-Length header the request counts as having no body.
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
    // The buffer is still untouched here, so the caller can append more and try again. With the
    // blank line found at 60 and a length of 10, the body starts at 64 and 74 bytes are needed.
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

// Where one WebSocket connection is in its script.
struct SocketPlay
{
    // Becomes null when the socket is deleted, while timers and connections may still share this
    // record.
    QPointer<QWebSocket> socket;
    QList<SocketStep> steps;
    // Index of the step to run or wait for; equal to the number of steps once the script is played
    // out.
    qsizetype next = 0;
    // The next step is waiting out its delay.
    bool delaying = false;
};

// Declared early because runStep() and runUntriggered() call each other.
void runStep(const std::shared_ptr<SocketPlay> &play);

// Runs the next step when it needs no trigger.
void runUntriggered(const std::shared_ptr<SocketPlay> &play)
{
    if (play->delaying || play->next >= play->steps.size() ||
        !play->steps.at(play->next).trigger.isEmpty())
        return;
    runStep(play);
}

// The caller makes sure that a step is left and that none is waiting out its delay.
void runStep(const std::shared_ptr<SocketPlay> &play)
{
    // Set even for a zero delay, as the step runs only from the event loop; until then no message
    // or second call can start it again.
    play->delaying = true;
    const SocketStep step = play->steps.at(play->next);
    // With the socket as context the timer dies with it, so the lambda does not meet a null
    // socket.
    QTimer::singleShot(step.delay, play->socket, [play, step] {
        play->delaying = false;
        ++play->next;
        for (const QJsonObject &event : step.events)
            play->socket->sendTextMessage(
                QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
        if (step.close) {
            play->socket->close();
            return;
        }
        // Carries on through steps without a trigger and stops at the first that has one. After
        // two atOnce() steps and one on("start"), the two play in a row and the third waits for a
        // message.
        runUntriggered(play);
    });
}

} // namespace

// The empty trigger marks a step that follows by itself, on connecting or after the step before
// it.
SocketStep SocketStep::atOnce(QList<QJsonObject> events)
{
    SocketStep step;
    step.events = std::move(events);
    return step;
}

SocketStep SocketStep::on(QString trigger, QList<QJsonObject> events)
{
    SocketStep step;
    step.trigger = std::move(trigger);
    step.events = std::move(events);
    return step;
}

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    // Names compare without regard to case; when a header is repeated, the first one counts.
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QJsonObject RecordedRequest::json() const
{
    // A body that is not JSON, or is not an object, gives an empty object.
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
    // Kept apart from the headers; answer() writes it as the Location header.
    reply.redirect = target;
    return reply;
}

LocalHttpService::LocalHttpService(const QHostAddress &address, QObject *parent)
    : QObject(parent), m_address(address), m_server(new QTcpServer(this)),
      m_sockets(new QWebSocketServer(u"talmora-test"_s, QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpService::accept);
    // The WebSocket server never listens itself: its connections come from upgrade() and are
    // announced here once the handshake is done.
    connect(m_sockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_sockets->nextPendingConnection())
            playSocket(socket);
    });
    // Port 0 lets the system pick a free one, which port() then tells. A failure shows only in
    // isListening().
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
    // The slash before the path is added here, so pass "items"; script() and scriptSocket() match
    // the path as requested and need "/items".
    return QUrl(u"http://%1:%2/%3"_s.arg(m_address.toString()).arg(port()).arg(path));
}

QUrl LocalHttpService::socketUrl(QStringView path) const
{
    return QUrl(u"ws://%1:%2/%3"_s.arg(m_address.toString()).arg(port()).arg(path));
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

void LocalHttpService::scriptSocket(const QString &path, QList<SocketStep> steps)
{
    m_socketScript.insert(path, std::move(steps));
}

void LocalHttpService::accept()
{
    // Takes every pending connection, as one signal may stand for several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Shared with the lambda, so each connection keeps its partial request between two reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, buffer] { read(socket, *buffer); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpService::read(QTcpSocket *socket, QByteArray &buffer)
{
    // An empty buffer means that the choice between HTTP and WebSocket is still open; once bytes
    // are in it, the connection is plain HTTP.
    if (buffer.isEmpty()) {
        // Nothing is read before the head is complete: an upgrade hands the socket over unread.
        if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
            return;
        if (upgrade(socket))
            return;
    }
    buffer.append(socket->readAll());
    std::optional<RecordedRequest> request = takeRequest(buffer);
    if (!request)
        return;
    // Each connection carries one request; anything after it is not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_requests.append(*request);
    // Picked before the signal goes out, so a slot that changes the script affects later requests,
    // not this one.
    const ScriptedReply reply = nextReply(*request);
    Q_EMIT requestReceived(*request);
    if (reply.delay.count() <= 0) {
        answer(socket, reply);
        return;
    }
    // The socket is the timer's context: a client that gives up first cancels the answer.
    QTimer::singleShot(reply.delay, socket, [socket, reply] { answer(socket, reply); });
}

bool LocalHttpService::upgrade(QTcpSocket *socket)
{
    // takeRequest() works on this copy, and the socket keeps its bytes: the WebSocket server has
    // to read the handshake itself.
    QByteArray head = socket->peek(socket->bytesAvailable());
    const std::optional<RecordedRequest> request = takeRequest(head);
    if (!request || !m_socketScript.contains(request->path))
        return false;
    const std::optional<QByteArray> upgradeTo = request->header("Upgrade");
    if (!upgradeTo || upgradeTo->compare("websocket", Qt::CaseInsensitive) != 0)
        return false;
    // The WebSocket server runs the connection from here on. It stays this service's child: a
    // connection still open when the service goes is otherwise never freed.
    disconnect(socket, nullptr, this, nullptr);
    // The line above covers only connections to this service; this one, made in accept(), has the
    // socket itself as receiver.
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_requests.append(*request);
    Q_EMIT requestReceived(*request);
    m_sockets->handleConnection(socket);
    return true;
}

void LocalHttpService::playSocket(QWebSocket *socket)
{
    socket->setParent(this);
    auto play = std::make_shared<SocketPlay>();
    play->socket = socket;
    // Each connection plays its own copy from the start, so a script changed later applies to new
    // connections only.
    play->steps = m_socketScript.value(socket->requestUrl().path());
    connect(socket, &QWebSocket::textMessageReceived, this, [this, play](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        m_socketMessages.append(message);
        // The message is recorded by now, but one that arrives during a delay triggers nothing,
        // then or later.
        if (play->delaying || play->next >= play->steps.size())
            return;
        const QString &trigger = play->steps.at(play->next).trigger;
        if (!trigger.isEmpty() && trigger == message.value("type"_L1).toString())
            runStep(play);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_socketCloseCodes.append(socket->closeCode());
        socket->deleteLater();
    });
    runUntriggered(play);
}

ScriptedReply LocalHttpService::nextReply(const RecordedRequest &request)
{
    const auto found = m_script.find(routeKey(request.method, request.path));
    if (found == m_script.end() || found->isEmpty())
        return ScriptedReply::text(404, {});
    // The last reply stays and repeats: with 404 and 200 scripted, the first request gets 404 and
    // all later ones 200.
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
    // Closes only after the pending bytes are written, so the reply is not cut off.
    socket->disconnectFromHost();
}

} // namespace talmora::test
