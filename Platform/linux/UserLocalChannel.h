#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace talmora {

// A local socket that carries one line per connection from a later copy of the program to
// the copy that runs. The socket is made for its owner alone (the user's private temporary
// folder holds it), so no other user can send a line or receive one.
class UserLocalChannel : public QObject
{
    Q_OBJECT
public:
    // How long a sender waits for.
    enum class Delivery
    {
        // The line is written to the socket.
        written,
        // The listener has read the whole line and closed the connection.
        read,
    };

    // A connection that has not brought its whole line by then is closed.
    static constexpr std::chrono::seconds readDeadline{2};

    // maxLineLength: the longest line taken, without its line feed.
    UserLocalChannel(QString socketPath, qsizetype maxLineLength, QObject *parent = nullptr);
    ~UserLocalChannel() override;

    // Starts receiving; false when another copy listens already or the socket cannot be made.
    // A socket left behind by a copy that has ended is replaced.
    bool listen();
    void close();
    bool isListening() const;

    // Sends the line (a line feed is added) to whoever listens at socketPath; false when it is
    // longer than the listener's maxLineLength or no one takes it within the timeout.
    static bool send(const QByteArray &line, qsizetype maxLineLength, const QString &socketPath,
                     std::chrono::milliseconds timeout, Delivery delivery);

Q_SIGNALS:
    // A line that arrived, without its line feed; one too long, or not ended within the read
    // deadline, is dropped.
    void lineReceived(const QByteArray &line);

private:
    void accept();
    void read(QLocalSocket *socket, QByteArray &buffer);

    const QString m_socketPath;
    const qsizetype m_maxLineLength;
    QLocalServer *m_server = nullptr;
};

} // namespace talmora
