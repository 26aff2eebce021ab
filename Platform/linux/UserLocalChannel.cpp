#include "linux/UserLocalChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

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

UserLocalChannel::UserLocalChannel(QString socketPath, qsizetype maxLineLength, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_maxLineLength(maxLineLength),
      m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &UserLocalChannel::accept);
}

UserLocalChannel::~UserLocalChannel() = default;

bool UserLocalChannel::listen()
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

void UserLocalChannel::close()
{
    m_server->close();
}

bool UserLocalChannel::isListening() const
{
    return m_server->isListening();
}

bool UserLocalChannel::send(const QByteArray &line, qsizetype maxLineLength,
                            const QString &socketPath, std::chrono::milliseconds timeout,
                            Delivery delivery)
{
    if (line.size() > maxLineLength)
        return false;
    const int milliseconds = static_cast<int>(timeout.count());
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(milliseconds))
        return false;
    socket.write(line + '\n');
    const bool written = socket.waitForBytesWritten(milliseconds);
    if (delivery == Delivery::written || !written) {
        socket.disconnectFromServer();
        return written;
    }
    // The listener closes the connection once it has read the whole line.
    socket.waitForDisconnected(milliseconds);
    return socket.state() == QLocalSocket::UnconnectedState;
}

void UserLocalChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, buffer] { read(socket, *buffer); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Idle connections would otherwise be held open for as long as their senders like.
        QTimer::singleShot(readDeadline, socket, [socket] { socket->abort(); });
    }
}

// One line per connection; a longer one is dropped.
void UserLocalChannel::read(QLocalSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() <= m_maxLineLength)
        return;
    const bool whole = end >= 0 && end <= m_maxLineLength;
    const QByteArray line = whole ? buffer.left(end) : QByteArray();
    buffer.clear();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->disconnectFromServer();
    if (whole)
        Q_EMIT lineReceived(line);
}

} // namespace talmora
