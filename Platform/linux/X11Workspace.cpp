/*
 * Follows the desktop's active window over one X connection, resolves it to the application that
 * owns it, and passes on logind's sleep signal. The constructor selects property changes on the
 * root window; the socket notifier then wakes readEvents, which drains the queue, asks for the
 * front application and emits applicationActivated when its process differs from m_lastActive. The
 * property queries share that connection with the events, so after their replies they schedule
 * another read. Without a display the window queries return nothing, while sleep signals and
 * process checks still work.
 */
#include "linux/X11Workspace.h"

#include "linux/SystemLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>

namespace talmora {

namespace {

struct XFreeDeleter
{
    void operator()(void *data) const
    {
        if (data)
            XFree(data);
    }
};

// One 32-bit-format property of a window (X hands those back as longs).
std::optional<unsigned long> cardinalProperty(Display *display, Window window, Atom property,
                                              Atom type)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *raw = nullptr;
    // Offset and length count 32-bit units, so 0 and 1 read a single item; a longer property
    // yields just its first.
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
                                          &actualFormat, &count, &remaining, &raw);
    // Owned before the checks, since Xlib can hand back a buffer even when the property has no
    // items.
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    // Status alone is not enough: a missing property still returns Success, with format 0, and one
    // of another type returns its real format with no items.
    if (status != Success || actualFormat != 32 || count != 1 || !data)
        return std::nullopt;
    return *reinterpret_cast<unsigned long *>(data.get());
}

} // namespace

X11Workspace::X11Workspace(const QDBusConnection &systemBus, QObject *parent) : Workspace(parent)
{
    // Subscribed before the display check, so sleep and wake are reported without X too. The copy
    // is needed because connect() is not const.
    QDBusConnection(systemBus).connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
    if (!m_display.isOpen()) {
        qCWarning(systemLog, "no X display: the frontmost application is unknown");
        return;
    }
    XSelectInput(m_display.get(), DefaultRootWindow(m_display.get()), PropertyChangeMask);
    XFlush(m_display.get());
    m_notifier =
        new QSocketNotifier(ConnectionNumber(m_display.get()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
    // Without this starting value, the first property change would announce the application that
    // was already in front.
    if (const auto front = frontmostApplication())
        m_lastActive = front->processIdentifier;
}

X11Workspace::~X11Workspace() = default;

unsigned long X11Workspace::atom(const char *name)
{
    // False creates an atom nobody has interned yet, so an unsupported property shows up as a
    // failed read, not as a None atom.
    return XInternAtom(m_display.get(), name, False);
}

std::optional<RunningApplication> X11Workspace::applicationOf(quint64 window)
{
    if (!m_display.isOpen() || window == 0)
        return std::nullopt;
    Display *display = m_display.get();
    // The window may be gone already; its BadWindow must not end the process.
    X11Display::ErrorTrap trap(m_display);
    const auto pid = cardinalProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL);
    XClassHint hint{};
    const bool hasClass = XGetClassHint(display, window, &hint) != 0;
    // XGetClassHint allocates both strings separately, so the instance name needs freeing although
    // it is not used.
    std::unique_ptr<char, XFreeDeleter> instanceName(hasClass ? hint.res_name : nullptr);
    std::unique_ptr<char, XFreeDeleter> className(hasClass ? hint.res_class : nullptr);
    // A window without _NET_WM_PID counts as failed; a missing class only leaves the id and name
    // unset.
    const bool failed = trap.check() || !pid;
    // Comes before the early return because failed queries wait for replies too and may have
    // queued events.
    readQueuedEventsLater();
    if (failed)
        return std::nullopt;
    RunningApplication application;
    application.processIdentifier = qint64(*pid);
    application.window = window;
    if (className) {
        application.bundleIdentifier = QString::fromLocal8Bit(className.get());
        application.localizedName = application.bundleIdentifier;
    }
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    const std::optional<quint64> window = activeWindow();
    if (!window)
        return std::nullopt;
    return applicationOf(*window);
}

std::optional<quint64> X11Workspace::activeWindow()
{
    if (!m_display.isOpen())
        return std::nullopt;
    Display *display = m_display.get();
    // Reading a property of the root window cannot fail on a vanished window: no error trap,
    // whose check would be one more round trip.
    const auto window = cardinalProperty(display, DefaultRootWindow(display),
                                         atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    readQueuedEventsLater();
    // The window manager sets 0 when no window is active.
    if (!window || *window == 0)
        return std::nullopt;
    return quint64(*window);
}

// A reply read by a call of ours also moves the events that came before it from the socket
// into Xlib's queue, where the socket notifier never sees them: read them on the next turn.
void X11Workspace::readQueuedEventsLater()
{
    // Queued, because a direct call would recurse: readEvents asks for the frontmost application,
    // which leads back here.
    if (XEventsQueued(m_display.get(), QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &X11Workspace::readEvents, Qt::QueuedConnection);
}

void X11Workspace::activate(const RunningApplication &application)
{
    if (!m_display.isOpen() || application.window == 0)
        return;
    Display *display = m_display.get();
    // Zeroed so that the data fields left unset below go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = application.window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // Source 2 is a pager acting for the user: window managers honour it without the focus
    // stealing checks that they apply to applications.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    X11Display::ErrorTrap trap(m_display);
    // The root window with these two masks is where a window manager listens for requests; it
    // decides whether to follow this one.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool X11Workspace::isTerminated(const RunningApplication &application)
{
    if (application.processIdentifier <= 0)
        return true;
    // Signal 0 only tests for existence. EPERM means the process lives under another user, so
    // ESRCH alone counts as terminated. Zero and negative ids are caught above because kill()
    // would take them as process groups.
    return ::kill(pid_t(application.processIdentifier), 0) != 0 && errno == ESRCH;
}

qint64 X11Workspace::currentProcessIdentifier() const
{
    return QCoreApplication::applicationPid();
}

void X11Workspace::readEvents()
{
    Display *display = m_display.get();
    bool activeChanged = false;
    // XPending also reads what waits on the socket, so a burst of focus changes ends in one query
    // for the latest state.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == atom("_NET_ACTIVE_WINDOW"))
            activeChanged = true;
    }
    if (!activeChanged)
        return;
    const auto front = frontmostApplication();
    // Moving between two windows of process 4100 emits nothing. With no front application
    // m_lastActive is kept, so returning to the same one from an empty desktop is silent as well.
    if (!front || front->processIdentifier == m_lastActive)
        return;
    // Stored before the signal, so a slot that leads back here already compares with the new
    // process.
    m_lastActive = front->processIdentifier;
    Q_EMIT applicationActivated(*front);
}

void X11Workspace::prepareForSleep(bool start)
{
    if (start)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

} // namespace talmora
