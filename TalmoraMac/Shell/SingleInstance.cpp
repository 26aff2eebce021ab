#include "Shell/SingleInstance.h"

#include "Paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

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

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    return Paths::shared().temporaryDirectory() + "/instance"_L1;
}

bool SingleInstance::listen()
{
    if (m_server->isListening())
        return true;
    // Two copies started at once would both find no one listening and each put its own
    // socket in place; the lock lets one of them ask and listen at a time.
    QLockFile lock(m_socketPath + ".lock"_L1);
    if (!lock.tryLock(5000))
        return false;
    // Asked first: with user-only access Qt makes the socket aside and renames it into place,
    // which would take the path from the copy that is running.
    if (someoneListens(m_socketPath))
        return false;
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

QByteArray SingleInstance::encode(const QStringList &arguments)
{
    return QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) +
           '\n';
}

std::optional<QStringList> SingleInstance::decode(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        arguments.append(value.toString());
    }
    return arguments;
}

bool SingleInstance::handOver(const QStringList &arguments, const QString &socketPath,
                              std::chrono::milliseconds timeout)
{
    const QByteArray message = encode(arguments);
    if (message.size() > maxMessageSize)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(timeout.count())))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(timeout.count())))
        return false;
    // The running copy closes the connection once it has read the whole message.
    socket.waitForDisconnected(static_cast<int>(timeout.count()));
    return socket.state() == QLocalSocket::UnconnectedState;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, buffer] { read(socket, *buffer); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// One message per connection, ended by a line feed; a longer or malformed one is dropped.
void SingleInstance::read(QLocalSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() <= maxMessageSize)
        return;
    const std::optional<QStringList> arguments =
        end < 0 || end > maxMessageSize ? std::nullopt : decode(buffer.left(end));
    buffer.clear();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->disconnectFromServer();
    if (arguments)
        Q_EMIT argumentsReceived(*arguments);
}

} // namespace talmora
