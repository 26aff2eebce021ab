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

// A small HTTP/1.1 service inside the test process, listening on a free loopback port. It
// records every request and answers each method and path from its script; a request without
// a script gets 404 and an empty body. One request per connection: every answer closes it.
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

    // Replies for one method and path, given out in order; the last one keeps answering.
    void script(const QByteArray &method, const QString &path, QList<ScriptedReply> replies);
    void script(const QByteArray &method, const QString &path, ScriptedReply reply);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const talmora::test::RecordedRequest &request);

private:
    void accept();
    void read(QTcpSocket *socket, QByteArray &buffer);
    ScriptedReply nextReply(const RecordedRequest &request);
    static void answer(QTcpSocket *socket, const ScriptedReply &reply);

    QHostAddress m_address;
    QTcpServer *m_server = nullptr;
    QHash<QString, QList<ScriptedReply>> m_script;
    QList<RecordedRequest> m_requests;
};

} // namespace talmora::test
