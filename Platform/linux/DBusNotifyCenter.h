#pragma once

#include "NotifyCenter.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>

#include <mutex>

class QDBusMessage;

namespace talmora {

// The notify centre over the D-Bus session bus: a post is a broadcast signal without
// arguments whose member is derived from the name, so every process of the user's session
// that observes the name receives it, the posting one included. Deliveries run on the thread
// of the application object.
class DBusNotifyCenter final : public QObject, public NotifyCenter
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView objectPath{"/com/kelvanor/talmora/Notify"};
    static constexpr QLatin1StringView interfaceName{"com.kelvanor.talmora.Notify"};

    explicit DBusNotifyCenter(const QDBusConnection &connection = QDBusConnection::sessionBus());

    void post(const QString &name) override;
    void addObserver(void *observer, Delivery delivery, const QString &name) override;
    void removeObserver(void *observer, const QString &name) override;

    // The signal member that carries the name: letters as they are, digits except in first
    // place, every other UTF-8 byte as "_" and two upper-case hexadecimal digits. Empty when
    // the result is too long to be a member.
    static QString memberName(const QString &name);

private Q_SLOTS:
    void deliverMessage(const QDBusMessage &message);

private:
    struct Registration
    {
        void *observer;
        Delivery delivery;
        QString member;
    };

    bool isRegistered(void *observer, Delivery delivery, const QString &member) const;
    bool hasMember(const QString &member) const;

    QDBusConnection m_connection;
    // Held across every delivery, so a removal returns only once no delivery to that
    // observer is running; recursive because a handler may post, observe or stop.
    mutable std::recursive_mutex m_mutex;
    QList<Registration> m_registrations;
};

} // namespace talmora
