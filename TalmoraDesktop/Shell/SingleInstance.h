#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

namespace talmora {

class UserLocalChannel;

// One running copy of the application per user. The first copy listens on a local socket in
// the user's private temporary folder, made for its owner alone; a later start hands its
// arguments to that copy and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Longest message accepted from a later start, without its line feed.
    static constexpr qsizetype maxMessageSize = 64 * 1024;

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket of the user's running copy.
    static QString defaultSocketPath();

    // Becomes the running copy; false when another copy runs already or the socket cannot be
    // made. A socket left behind by a copy that has ended is replaced.
    bool listen();
    bool isListening() const;

    // Hands the arguments to the copy that listens at socketPath; false when none takes them.
    // A copy that is still starting reads them once its event loop runs, hence the long wait.
    static bool handOver(const QStringList &arguments,
                         const QString &socketPath = defaultSocketPath(),
                         std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // The wire form: a JSON array of texts ended by a line feed.
    static QByteArray encode(const QStringList &arguments);
    // Absent unless the line is such an array.
    static std::optional<QStringList> decode(const QByteArray &line);

Q_SIGNALS:
    // A later start of the program, with its arguments (without the program's name).
    void argumentsReceived(const QStringList &arguments);

private:
    void receive(const QByteArray &line);

    const QString m_socketPath;
    UserLocalChannel *m_channel = nullptr;
};

} // namespace talmora
