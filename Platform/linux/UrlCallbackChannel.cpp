/*
 * Wraps a one-line local socket channel so both ends share one format: forward() sends the URL
 * percent-encoded as a single line, and receive() parses it back and emits urlReceived.
 */
#include "linux/UrlCallbackChannel.h"

#include "Paths.h"
#include "linux/UserLocalChannel.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

UrlCallbackChannel::UrlCallbackChannel(QString socketPath, QObject *parent)
    : QObject(parent), m_channel(new UserLocalChannel(std::move(socketPath), maxURLLength, this))
{
    connect(m_channel, &UserLocalChannel::lineReceived, this, &UrlCallbackChannel::receive);
}

UrlCallbackChannel::~UrlCallbackChannel() = default;

QString UrlCallbackChannel::defaultSocketPath()
{
    return Paths::shared().temporaryDirectory() + "/url-callback"_L1;
}

bool UrlCallbackChannel::listen()
{
    return m_channel->listen();
}

void UrlCallbackChannel::close()
{
    m_channel->close();
}

bool UrlCallbackChannel::isListening() const
{
    return m_channel->isListening();
}

bool UrlCallbackChannel::forward(const QUrl &url, const QString &socketPath,
                                 std::chrono::milliseconds timeout)
{
    // The encoded form holds no raw line feed, which would end the line early for the listener.
    // True means the bytes were written, not that the listener accepted the URL.
    return UserLocalChannel::send(url.toEncoded(), maxURLLength, socketPath, timeout,
                                  UserLocalChannel::Delivery::written);
}

void UrlCallbackChannel::receive(const QByteArray &line)
{
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    // A relative reference such as "done?x=1" parses as valid but has no scheme, so it is dropped.
    if (url.isValid() && !url.scheme().isEmpty())
        Q_EMIT urlReceived(url);
}

} // namespace talmora
