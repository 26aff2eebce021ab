#include "linux/UrlCallbackChannel.h"

#include "Paths.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

bool someoneListens(const QString &socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(500);
    probe.abort();
    return connected;
}

} // namespace

UrlCallbackChannel::UrlCallbackChannel(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &UrlCallbackChannel::accept);
}

UrlCallbackChannel::~UrlCallbackChannel() = default;

QString UrlCallbackChannel::defaultSocketPath()
{
    return Paths::shared().temporaryDirectory() + "/url-callback"_L1;
}

bool UrlCallbackChannel::listen()
{
    if (m_server->isListening())
        return true;
    // Asked first: with user-only access Qt makes the socket aside and renames it into place,
    // which would take the path from a copy that is running.
    if (someoneListens(m_socketPath))
        return false;
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

void UrlCallbackChannel::close()
{
    m_server->close();
}

bool UrlCallbackChannel::isListening() const
{
    return m_server->isListening();
}

bool UrlCallbackChannel::forward(const QUrl &url, const QString &socketPath,
                                 std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(timeout.count())))
        return false;
    socket.write(url.toEncoded() + '\n');
    const bool written = socket.waitForBytesWritten(static_cast<int>(timeout.count()));
    socket.disconnectFromServer();
    return written;
}

void UrlCallbackChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, buffer] { read(socket, *buffer); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// One URL per connection, ended by a line feed.
void UrlCallbackChannel::read(QLocalSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() <= maxURLLength)
        return;
    const QUrl url = end < 0 || end > maxURLLength
                         ? QUrl()
                         : QUrl::fromEncoded(buffer.left(end), QUrl::StrictMode);
    buffer.clear();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->disconnectFromServer();
    if (url.isValid() && !url.scheme().isEmpty())
        Q_EMIT urlReceived(url);
}

} // namespace talmora
