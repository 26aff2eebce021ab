/*
 * Tracks whether either of two kinds of tray host is present and signals when the combined answer
 * changes. The constructor reads the first state of both; after that, session bus signals arrive
 * in followStatusNotifier and X events in readEvents, which looks up the selection owner again.
 * Both note the availability before they touch the state and pass it to report. Without an X
 * display only the bus half works.
 */
#include "linux/DesktopSystemTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>

#include <X11/Xlib.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

DesktopSystemTray::DesktopSystemTray(QObject *parent) : SystemTray(parent)
{
    const QString watcherName = u"org.kde.StatusNotifierWatcher"_s;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(watcherName, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
                [this] { followStatusNotifier(true); });
        connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { followStatusNotifier(false); });
        // Asked once the watcher is in place, so a change after the answer still arrives as a
        // signal.
        m_statusNotifier = bus.interface()->isServiceRegistered(watcherName).value();
    }
    if (!m_display.isOpen())
        return;
    Display *display = m_display.get();
    // On screen 0 this gives "_NET_SYSTEM_TRAY_S0".
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    // False creates the atom when no tray has done so yet, so a tray started later is recognised
    // by the same number.
    m_selection = XInternAtom(display, selection.constData(), False);
    m_manager = XInternAtom(display, "MANAGER", False);
    // A new tray's MANAGER message goes to the root window for StructureNotify listeners.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DesktopSystemTray::readEvents);
    // Comes after the root window is selected: a tray that takes the selection after this query is
    // then still noticed through its MANAGER message.
    findEmbedOwner();
}

DesktopSystemTray::~DesktopSystemTray() = default;

void DesktopSystemTray::followStatusNotifier(bool registered)
{
    const bool wasAvailable = isAvailable();
    m_statusNotifier = registered;
    report(wasAvailable);
}

// Watches the owner's window for its end; an owner that is gone before the watch counts as none.
void DesktopSystemTray::findEmbedOwner()
{
    Display *display = m_display.get();
    // The owner's window may be destroyed between the two calls below. Selecting events on it is
    // then a BadWindow error, which Xlib's default handler answers by ending the process.
    X11Display::ErrorTrap trap(m_display);
    Window owner = XGetSelectionOwner(display, m_selection);
    if (owner != None)
        XSelectInput(display, owner, StructureNotifyMask);
    if (trap.check())
        owner = None;
    m_embedOwner = owner;
    // The round trips above may have moved events into Xlib's queue, where the notifier never
    // sees them.
    if (XEventsQueued(display, QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &DesktopSystemTray::readEvents, Qt::QueuedConnection);
}

void DesktopSystemTray::readEvents()
{
    Display *display = m_display.get();
    // Events already in Xlib's queue do not make the socket readable again, so the loop runs until
    // none is left.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Managers of other selections send MANAGER too; the second data field names the selection
        // that was taken.
        const bool announced = event.type == ClientMessage &&
                               event.xclient.message_type == m_manager &&
                               static_cast<unsigned long>(event.xclient.data.l[1]) == m_selection;
        const bool ended = event.type == DestroyNotify && m_embedOwner != 0 &&
                           event.xdestroywindow.window == m_embedOwner;
        if (!announced && !ended)
            continue;
        const bool wasAvailable = isAvailable();
        // The owner is asked for again even after an end, because another tray may already hold
        // the selection.
        findEmbedOwner();
        report(wasAvailable);
    }
}

void DesktopSystemTray::report(bool wasAvailable)
{
    // If the XEmbed tray ends while a StatusNotifierWatcher is registered, the answer stays true
    // and nothing is emitted.
    if (isAvailable() != wasAvailable)
        Q_EMIT availabilityChanged(isAvailable());
}

} // namespace talmora
