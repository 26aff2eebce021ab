#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace talmora::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as it reached the service.
struct RecordedRequest
{
    QByteArray method;
    QString path;
    QString query;
    HeaderList headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The body as a JSON object; empty when it is none.
    QJsonObject json() const;
};

// How the service answers one request.
struct ScriptedReply
{
    int status = 200;
    HeaderList headers;
    QByteArray body;
    // Time between receiving the request and answering it.
    std::chrono::milliseconds delay{0};
    // Sent as the "Location" header.
    std::optional<QUrl> redirect;

    static ScriptedReply json(int status, const QJsonObject &body);
    static ScriptedReply text(int status, QByteArray body);
    static ScriptedReply redirectTo(const QUrl &target, int status = 302);
};

// One step of the service's side of a WebSocket connection. Steps run in order: a step with a
// trigger waits for the client's next event of that "type", one without runs as soon as the
// step before it has run (the first one when the connection opens). A trigger that arrives
// while the step before is still waiting out its delay is not counted.
struct SocketStep
{
    QString trigger;
    std::chrono::milliseconds delay{0};
    // Sent one text frame each, in order.
    QList<QJsonObject> events;
    // Then the service closes the connection normally.
    bool close = false;

    static SocketStep atOnce(QList<QJsonObject> events);
    static SocketStep on(QString trigger, QList<QJsonObject> events);
};

// A small HTTP/1.1 service inside the test process, listening on a free loopback port. It
// records every request and answers each method and path from its script; a request without
// a script gets 404 and an empty body. One request per connection: every answer closes it.
// A path scripted as a WebSocket takes the upgrade request (recorded like any request) and
// plays its steps on every connection made to it.
class LocalHttpService : public QObject
{
    Q_OBJECT
public:
    explicit LocalHttpService(const QHostAddress &address = QHostAddress::LocalHost,
                              QObject *parent = nullptr);
    ~LocalHttpService() override;

    bool isListening() const;
    quint16 port() const;
    // "http://<address>:<port>/" followed by the path.
    QUrl url(QStringView path = {}) const;
    // "ws://<address>:<port>/" followed by the path.
    QUrl socketUrl(QStringView path = {}) const;

    // Replies for one method and path, given out in order; the last one keeps answering.
    void script(const QByteArray &method, const QString &path, QList<ScriptedReply> replies);
    void script(const QByteArray &method, const QString &path, ScriptedReply reply);

    // The steps every WebSocket connection to the path plays.
    void scriptSocket(const QString &path, QList<SocketStep> steps);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Every text frame the WebSocket clients sent, as JSON objects, in arrival order.
    const QList<QJsonObject> &socketMessages() const { return m_socketMessages; }
    // The close code of every WebSocket connection that has ended, in order.
    const QList<int> &socketCloseCodes() const { return m_socketCloseCodes; }

Q_SIGNALS:
    void requestReceived(const talmora::test::RecordedRequest &request);

private:
    void accept();
    void read(QTcpSocket *socket, QByteArray &buffer);
    bool upgrade(QTcpSocket *socket);
    void playSocket(QWebSocket *socket);
    ScriptedReply nextReply(const RecordedRequest &request);
    static void answer(QTcpSocket *socket, const ScriptedReply &reply);

    QHostAddress m_address;
    QTcpServer *m_server = nullptr;
    QHash<QString, QList<ScriptedReply>> m_script;
    QList<RecordedRequest> m_requests;
    QWebSocketServer *m_sockets = nullptr;
    QHash<QString, QList<SocketStep>> m_socketScript;
    QList<QJsonObject> m_socketMessages;
    QList<int> m_socketCloseCodes;
};

} // namespace talmora::test
