/*
 * Carries names over D-Bus as signal members and hands arriving signals to the observers of the
 * same member. Posting, observing and removing encode the name through memberName, so
 * registrations are matched by encoded member, not by the original text. The first observer of a
 * member makes the bus subscription, later ones share it, and removing the last one drops it. The
 * registration list is shared by these calls and by deliveries, under one mutex.
 */
#include "linux/DBusNotifyCenter.h"

#include <QCoreApplication>
#include <QDBusMessage>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// D-Bus limits a member name to 255 bytes; the encoded name is pure ASCII, so its character count
// is its byte count.
constexpr qsizetype maximumMemberLength = 255;

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

DBusNotifyCenter::DBusNotifyCenter(const QDBusConnection &connection) : m_connection(connection)
{
    // Signals reach a receiver through its thread's event loop: deliver on the application's.
    if (QCoreApplication *application = QCoreApplication::instance())
        moveToThread(application->thread());
}

QString DBusNotifyCenter::memberName(const QString &name)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QString member;
    // "a.b" becomes "a_2Eb" and "1a" becomes "_31a". An underscore is itself escaped, as "_5F", so
    // one in the result always starts an escape and different byte sequences never share a member.
    for (const char byte : name.toUtf8()) {
        if (isAsciiLetter(byte) || (isAsciiDigit(byte) && !member.isEmpty())) {
            member.append(QLatin1Char(byte));
            continue;
        }
        // A plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside the table.
        const auto value = static_cast<unsigned char>(byte);
        member.append(u'_');
        member.append(QLatin1Char(hexDigits[value >> 4]));
        member.append(QLatin1Char(hexDigits[value & 0xF]));
    }
    if (member.size() > maximumMemberLength)
        return {};
    return member;
}

void DBusNotifyCenter::post(const QString &name)
{
    const QString member = memberName(name);
    if (member.isEmpty())
        return;
    m_connection.send(QDBusMessage::createSignal(objectPath, interfaceName, member));
}

void DBusNotifyCenter::addObserver(void *observer, Delivery delivery, const QString &name)
{
    const QString member = memberName(name);
    if (member.isEmpty())
        return;
    const std::scoped_lock lock(m_mutex);
    // A failed connect returns before anything is stored, so a stored member has its subscription
    // and a later call may try again.
    if (!hasMember(member)) {
        if (!m_connection.connect(QString(), objectPath, interfaceName, member, this,
                                  SLOT(deliverMessage(QDBusMessage))))
            return;
        // The bus handles a connection's messages in order: once this round trip returns, the
        // match rule stands, and a post made anywhere after this call reaches the observer.
        m_connection.call(
            QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                           u"org.freedesktop.DBus.Peer"_s, u"Ping"_s));
    }
    m_registrations.append({observer, delivery, member});
}

void DBusNotifyCenter::removeObserver(void *observer, const QString &name)
{
    const QString member = memberName(name);
    const std::scoped_lock lock(m_mutex);
    const qsizetype removed = m_registrations.removeIf([&](const Registration &registration) {
        return registration.observer == observer && registration.member == member;
    });
    // Other observers of this member still need the subscription, so it goes only with the last
    // one. When nothing was removed there is nothing to undo.
    if (removed > 0 && !hasMember(member))
        m_connection.disconnect(QString(), objectPath, interfaceName, member, this,
                                SLOT(deliverMessage(QDBusMessage)));
}

void DBusNotifyCenter::deliverMessage(const QDBusMessage &message)
{
    const std::scoped_lock lock(m_mutex);
    const QString member = message.member();
    QList<Registration> receivers;
    // Handlers may add or remove registrations, which would upset a loop over the list itself, so
    // a copy is walked. An observer added by a handler first hears the next signal.
    for (const Registration &registration : std::as_const(m_registrations)) {
        if (registration.member == member)
            receivers.append(registration);
    }
    for (const Registration &registration : std::as_const(receivers)) {
        // An earlier handler of this delivery may have ended this observation.
        if (isRegistered(registration.observer, registration.delivery, member))
            registration.delivery(registration.observer);
    }
}

bool DBusNotifyCenter::isRegistered(void *observer, Delivery delivery, const QString &member) const
{
    return std::ranges::any_of(m_registrations, [&](const Registration &registration) {
        return registration.observer == observer && registration.delivery == delivery &&
               registration.member == member;
    });
}

bool DBusNotifyCenter::hasMember(const QString &member) const
{
    return std::ranges::any_of(m_registrations, [&](const Registration &registration) {
        return registration.member == member;
    });
}

} // namespace talmora
