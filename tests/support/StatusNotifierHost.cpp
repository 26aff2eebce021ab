/*
 * Plays the watcher's side of the status item protocol on the session bus and then acts as the
 * panel towards the item. listen() exports this object, incoming registrations append service
 * names to m_items, and the reading and clicking methods send their calls to the last name there.
 * So listen() comes first and waitForItem() next; with no item, properties and menus come back
 * empty. The menu calls share readEntry(), which turns the nested reply into a tree of entries.
 */
#include "support/StatusNotifierHost.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

const QString kWatcherService = u"org.kde.StatusNotifierWatcher"_s;
const QString kWatcherPath = u"/StatusNotifierWatcher"_s;
const QString kMenuInterface = u"com.canonical.dbusmenu"_s;
// Where Qt's status item puts its item and its menu.
const QString kItemPath = u"/StatusNotifierItem"_s;
const QString kMenuPath = u"/MenuBar"_s;

// A layout's entry: (id, properties, children as variants), the children likewise. Entries
// leave their default properties out: an absent "enabled" is true.
StatusMenuEntry readEntry(const QDBusArgument &argument)
{
    StatusMenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    argument >> entry.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Each child is a variant holding an argument of its own, so the recursion reads that one
        // while this loop moves on by exactly one child.
        QDBusVariant child;
        argument >> child;
        entry.children.append(readEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    entry.label = properties.value(u"label"_s).toString();
    entry.enabled = properties.value(u"enabled"_s, true).toBool();
    return entry;
}

} // namespace

std::optional<StatusMenuEntry> StatusMenuEntry::find(const QString &wanted) const
{
    // The entry itself is tested before its children, depth first, so a parent wins over a
    // descendant with the same label. The result is a copy, subtree included.
    if (label == wanted)
        return *this;
    for (const StatusMenuEntry &child : children)
        if (std::optional<StatusMenuEntry> found = child.find(wanted))
            return found;
    return std::nullopt;
}

StatusNotifierHost::~StatusNotifierHost()
{
    if (!m_listening)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes before the object, the reverse of listen(), so nobody finds the name with
    // nothing behind it.
    bus.unregisterService(kWatcherService);
    bus.unregisterObject(kWatcherPath);
}

bool StatusNotifierHost::listen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is taken: a program that registers as soon as the
    // name appears already finds the slot. If the export fails, the name is not requested.
    m_listening = bus.registerObject(kWatcherPath, this,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllProperties) &&
                  bus.registerService(kWatcherService);
    return m_listening;
}

void StatusNotifierHost::RegisterStatusNotifierItem(const QString &service)
{
    m_items.append(service);
}

void StatusNotifierHost::RegisterStatusNotifierHost(const QString &) {}

bool StatusNotifierHost::waitForItem(int timeoutMs) const
{
    // Registrations arrive as slot calls through the event loop, which qWaitFor keeps running; a
    // plain sleep would never see one.
    return QTest::qWaitFor([this] { return !m_items.isEmpty(); }, timeoutMs);
}

QVariant StatusNotifierHost::itemProperty(const QString &name) const
{
    if (m_items.isEmpty())
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        m_items.last(), kItemPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.kde.StatusNotifierItem"_s << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps the value in a D-Bus variant, which is taken off here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<StatusMenuEntry> StatusNotifierHost::layout() const
{
    if (m_items.isEmpty())
        return std::nullopt;
    QDBusMessage get =
        QDBusMessage::createMethodCall(m_items.last(), kMenuPath, kMenuInterface, u"GetLayout"_s);
    // Asks for the root entry 0, at unlimited depth (-1), with an empty name list for all
    // properties.
    get << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    // The layout is the second argument, after the revision number, so a shorter reply has none.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    return readEntry(reply.arguments().at(1).value<QDBusArgument>());
}

std::optional<StatusMenuEntry> StatusNotifierHost::openMenu() const
{
    if (m_items.isEmpty())
        return std::nullopt;
    QDBusMessage opening =
        QDBusMessage::createMethodCall(m_items.last(), kMenuPath, kMenuInterface, u"AboutToShow"_s);
    opening << 0;
    if (QDBusConnection::sessionBus().call(opening).type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return layout();
}

bool StatusNotifierHost::click(const QString &label, int timeoutMs) const
{
    std::optional<StatusMenuEntry> entry;
    // The layout is read afresh on each poll, so a late entry, or an item that does not answer at
    // first, is tried again until the time is up.
    const bool listed = QTest::qWaitFor(
        [&] {
            const std::optional<StatusMenuEntry> menu = layout();
            entry = menu ? menu->find(label) : std::nullopt;
            return entry.has_value();
        },
        timeoutMs);
    if (!listed)
        return false;
    QDBusMessage click =
        QDBusMessage::createMethodCall(m_items.last(), kMenuPath, kMenuInterface, u"Event"_s);
    // The id comes from the same read that found the label. True means only that the message was
    // queued, not that the entry acted.
    click << entry->id << u"clicked"_s << QVariant::fromValue(QDBusVariant(0)) << 0u;
    // Sent without waiting for the answer, as a panel does: an entry that ends the program
    // ends it before it answers.
    return QDBusConnection::sessionBus().send(click);
}

} // namespace talmora::test
