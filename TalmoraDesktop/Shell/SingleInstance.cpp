/*
 * Lets one process own a local socket and lets later starts send it their arguments. A start calls
 * listen first and handOver only when that fails; in the owner, a line from the channel passes
 * through receive and decode and leaves as argumentsReceived. Both ends share encode, decode and
 * the size limit, so a change to the wire form must keep the two in step.
 */
#include "Shell/SingleInstance.h"

#include "Codec/JsonCodec.h"
#include "Paths.h"
#include "linux/UserLocalChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// The channel is built from the member, not the parameter, which has been moved from by then; this
// relies on m_socketPath being declared before m_channel.
SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)),
      m_channel(new UserLocalChannel(m_socketPath, maxMessageSize, this))
{
    connect(m_channel, &UserLocalChannel::lineReceived, this, &SingleInstance::receive);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    return Paths::shared().temporaryDirectory() + "/instance"_L1;
}

bool SingleInstance::listen()
{
    if (m_channel->isListening())
        return true;
    // Two copies started at once would both find no one listening and each put its own
    // socket in place; the lock lets one of them ask and listen at a time.
    QLockFile lock(m_socketPath + ".lock"_L1);
    // Waits up to 5000 ms, that is five seconds. The lock is released when this function returns,
    // so it covers only the asking and listening, not the life of the running copy.
    if (!lock.tryLock(5000))
        return false;
    return m_channel->listen();
}

bool SingleInstance::isListening() const
{
    return m_channel->isListening();
}

QByteArray SingleInstance::encode(const QStringList &arguments)
{
    return json::encode(QJsonArray::fromStringList(arguments)) + '\n';
}

std::optional<QStringList> SingleInstance::decode(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    // One element that is not a text refuses the whole message. An empty array is valid and gives
    // an empty list, so a start without arguments is still announced.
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
    // Cuts off the line feed that encode added, because maxMessageSize counts a message without
    // it.
    return UserLocalChannel::send(encode(arguments).chopped(1), maxMessageSize, socketPath, timeout,
                                  UserLocalChannel::Delivery::read);
}

// A malformed message is dropped.
void SingleInstance::receive(const QByteArray &line)
{
    if (const std::optional<QStringList> arguments = decode(line))
        Q_EMIT argumentsReceived(*arguments);
}

} // namespace talmora
