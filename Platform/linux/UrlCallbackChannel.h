#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

namespace talmora {

class UserLocalChannel;

// Carries a URL of the application's own scheme, which the desktop hands to a new copy of
// the program, over to the copy that is already running and waiting for it. The socket lies
// in the user's private temporary folder and is made for its owner alone, so no other user
// can send a URL or receive one.
class UrlCallbackChannel : public QObject
{
    Q_OBJECT
public:
    // Longest line accepted from a sender.
    static constexpr qsizetype maxURLLength = 16 * 1024;

    explicit UrlCallbackChannel(QString socketPath, QObject *parent = nullptr);
    ~UrlCallbackChannel() override;

    // The socket of the user's running copy.
    static QString defaultSocketPath();

    // Starts receiving; false when another running copy listens already or the socket
    // cannot be made. A socket left behind by a copy that has ended is replaced.
    bool listen();
    void close();
    bool isListening() const;

    // Hands the URL to the copy that listens at socketPath; false when none takes it.
    static bool forward(const QUrl &url, const QString &socketPath = defaultSocketPath(),
                        std::chrono::milliseconds timeout = std::chrono::seconds(2));

Q_SIGNALS:
    void urlReceived(const QUrl &url);

private:
    void receive(const QByteArray &line);

    UserLocalChannel *m_channel = nullptr;
};

} // namespace talmora
