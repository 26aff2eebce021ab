#include "linux/X11WindowCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

using namespace Qt::Literals::StringLiterals;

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

struct XPropertyItems
{
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    unsigned long count = 0;
};

// A property's items when it holds them in the given format (8 or 32 bits); none when it is
// missing or of another type or format.
std::optional<XPropertyItems> readXProperty(Display *display, Window window, Atom property,
                                            Atom type, int format)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type,
                                          &actualType, &actualFormat, &count, &remaining, &raw);
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || actualFormat != format || !data)
        return std::nullopt;
    return XPropertyItems{std::move(data), count};
}

// A property of 32-bit items (X hands those back as longs); empty when missing or of another
// type.
QList<unsigned long> longsProperty(Display *display, Window window, Atom property, Atom type)
{
    const std::optional<XPropertyItems> property32 =
        readXProperty(display, window, property, type, 32);
    if (!property32)
        return {};
    const auto *items = reinterpret_cast<const unsigned long *>(property32->data.get());
    return QList<unsigned long>(items, items + property32->count);
}

std::optional<QString> textProperty(Display *display, Window window, Atom property, Atom type)
{
    const std::optional<XPropertyItems> property8 =
        readXProperty(display, window, property, type, 8);
    if (!property8)
        return std::nullopt;
    const QByteArray bytes(reinterpret_cast<const char *>(property8->data.get()),
                           qsizetype(property8->count));
    // WM_NAME is Latin-1 by the ICCCM; _NET_WM_NAME is UTF-8.
    return type == XA_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

struct XImageDeleter
{
    void operator()(XImage *image) const
    {
        if (image)
            XDestroyImage(image);
    }
};

// The pixels of a window's image (a pixmap's image carries no colour masks: the window's
// visual has them) where X lays them out as Qt's RGB32, as on every machine we build for
// (ARGB32 where the window has an alpha channel); empty otherwise.
QImage imageFromX(const XImage &image, const Visual &visual, int depth)
{
    if (image.bits_per_pixel != 32 || visual.red_mask != 0xff0000 || visual.green_mask != 0xff00 ||
        visual.blue_mask != 0xff || image.byte_order != LSBFirst)
        return {};
    const QImage view(reinterpret_cast<const uchar *>(image.data), image.width, image.height,
                      image.bytes_per_line,
                      depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return view.copy();
}

// The part of the window that the screen shows, in the window's coordinates: inside the screen
// and under no window stacked above its top-level one. Only that part is kept when the window is
// redirected; the rest is exposed and waits for the application to draw it.
QRegion shownPart(Display *display, Window window, const XWindowAttributes &attributes)
{
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
        return {};
    XWindowAttributes rootAttributes{};
    if (!XGetWindowAttributes(display, root, &rootAttributes))
        return {};
    QRegion shown = QRegion(x, y, attributes.width, attributes.height) &
                    QRegion(0, 0, rootAttributes.width, rootAttributes.height);

    Window top = window;
    for (;;) {
        Window treeRoot = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &treeRoot, &parent, &children, &count))
            return {};
        std::unique_ptr<Window, XFreeDeleter> freed(children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    Window treeRoot = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &treeRoot, &parent, &children, &count))
        return {};
    std::unique_ptr<Window, XFreeDeleter> stacked(children);
    // The root's children come bottom to top.
    const auto above = std::find(children, children + count, top);
    for (auto sibling = above == children + count ? above : above + 1; sibling != children + count;
         ++sibling) {
        XWindowAttributes over{};
        if (XGetWindowAttributes(display, *sibling, &over) && over.map_state == IsViewable &&
            over.c_class == InputOutput)
            shown -= QRegion(over.x, over.y, over.width + 2 * over.border_width,
                             over.height + 2 * over.border_width);
    }
    return shown.translated(-x, -y);
}

// Follows a newly redirected window's drawing (the Damage extension) until it has drawn all that
// the screen did not show, or until a bound; then hands over to the capture.
class X11RedrawWait : public QObject
{
public:
    // Follows the window from now: made before the redirection, it misses none of the drawing
    // that the redirection's exposure asks for.
    X11RedrawWait(X11Display &display, unsigned long window, QRegion exposed, QObject *parent)
        : QObject(parent), m_display(display), m_exposed(std::move(exposed)),
          m_notifier(ConnectionNumber(display.get()), QSocketNotifier::Read)
    {
        int error = 0;
        if (!XDamageQueryExtension(m_display.get(), &m_damageEvent, &error))
            return;
        X11Display::ErrorTrap trap(m_display);
        const Damage damage = XDamageCreate(m_display.get(), window, XDamageReportRawRectangles);
        if (!trap.check())
            m_damage = damage;
    }

    ~X11RedrawWait() override
    {
        if (!m_damage)
            return;
        // The damage object goes with its window: one already gone answers BadDamage.
        X11Display::ErrorTrap trap(m_display);
        XDamageDestroy(m_display.get(), m_damage);
        trap.check();
    }

    X11RedrawWait(const X11RedrawWait &) = delete;
    X11RedrawWait &operator=(const X11RedrawWait &) = delete;

    // Calls done once the exposed part is drawn, or at the bound: a server without Damage or an
    // application that never draws is captured with what it has then.
    void follow(std::function<void()> done)
    {
        m_done = std::move(done);
        connect(&m_notifier, &QSocketNotifier::activated, this, &X11RedrawWait::readEvents);
        m_bound.setSingleShot(true);
        connect(&m_bound, &QTimer::timeout, this, &X11RedrawWait::finish);
        m_bound.start(redrawBound);
        // The redirection's round trip may have queued drawing already; the answer comes after
        // the call all the same.
        QTimer::singleShot(0, this, &X11RedrawWait::readEvents);
    }

    static constexpr std::chrono::milliseconds redrawBound{2000};

private:
    void readEvents()
    {
        Display *display = m_display.get();
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (!m_damage || event.type != m_damageEvent + XDamageNotify)
                continue;
            const auto &drawn = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (drawn.damage == m_damage)
                m_exposed -= QRect(drawn.area.x, drawn.area.y, drawn.area.width, drawn.area.height);
        }
        if (m_damage && m_exposed.isEmpty())
            finish();
    }

    void finish()
    {
        if (!m_done)
            return;
        m_bound.stop();
        m_notifier.setEnabled(false);
        const std::function<void()> done = std::exchange(m_done, nullptr);
        // The capture's answer may end the capture itself, and this wait with it.
        deleteLater();
        done();
    }

    X11Display &m_display;
    QRegion m_exposed;
    int m_damageEvent = 0;
    Damage m_damage = 0;
    std::function<void()> m_done;
    QSocketNotifier m_notifier;
    QTimer m_bound;
};

} // namespace

void X11WindowCapture::shareableWindows(std::function<void(Listing)> completion)
{
    QTimer::singleShot(
        0, [completion = std::move(completion), listing = listWindows()] { completion(listing); });
}

void X11WindowCapture::captureWindow(quint64 windowID, QSize size,
                                     std::function<void(Capture)> completion)
{
    auto grabNow = [this, windowID, size, completion = std::move(completion)] {
        completion(grab(windowID, size));
    };
    // A window redirected just now holds its own contents only where the screen showed it; it
    // draws the parts that were covered once the server tells it they are exposed.
    std::unique_ptr<X11RedrawWait> wait;
    if (const std::optional<QRegion> exposed = exposedPart(windowID);
        exposed && !exposed->isEmpty())
        wait = std::make_unique<X11RedrawWait>(m_display, windowID, *exposed, &m_context);
    if (redirect(windowID) != Redirection::started || !wait) {
        QTimer::singleShot(0, &m_context, std::move(grabNow));
        return;
    }
    wait.release()->follow(std::move(grabNow));
}

std::optional<QRegion> X11WindowCapture::exposedPart(unsigned long window)
{
    if (!available())
        return std::nullopt;
    Display *display = m_display.get();
    X11Display::ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    // A compositing manager keeps every window's whole contents already: nothing is exposed.
    const QByteArray manager = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    if (XGetSelectionOwner(display, atom(manager.constData())) != None)
        return QRegion();
    const QRegion exposed =
        QRegion(0, 0, attributes.width, attributes.height) - shownPart(display, window, attributes);
    if (trap.check())
        return std::nullopt;
    return exposed;
}

// Both the list and the picture need the X server itself: Qt on xcb for the picture, and an
// Xlib connection of our own for the window manager's properties.
bool X11WindowCapture::available()
{
    // qGuiApp casts whatever application there is; a plain core application has no screens.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != "xcb"_L1)
        return false;
    if (!m_display.isOpen())
        m_display = X11Display();
    return m_display.isOpen();
}

unsigned long X11WindowCapture::atom(const char *name)
{
    return XInternAtom(m_display.get(), name, False);
}

WindowCapture::Listing X11WindowCapture::listWindows()
{
    if (!available())
        return std::unexpected(Failure::unavailable);
    Display *display = m_display.get();
    // A window can go away between the list and the questions about it.
    X11Display::ErrorTrap trap(m_display);
    const QList<unsigned long> clients =
        longsProperty(display, DefaultRootWindow(display), atom("_NET_CLIENT_LIST"), XA_WINDOW);
    if (clients.isEmpty())
        return std::unexpected(Failure::failed);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    QList<ShareableWindow> windows;
    for (const unsigned long client : clients)
        if (const std::optional<ShareableWindow> window = describe(client, scale))
            windows.append(*window);
    return windows;
}

std::optional<ShareableWindow> X11WindowCapture::describe(unsigned long window, double scale)
{
    Display *display = m_display.get();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    const QList<unsigned long> types =
        longsProperty(display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM);
    if (types.contains(atom("_NET_WM_WINDOW_TYPE_DESKTOP")) ||
        types.contains(atom("_NET_WM_WINDOW_TYPE_DOCK")))
        return std::nullopt;
    if (longsProperty(display, window, atom("_NET_WM_STATE"), XA_ATOM)
            .contains(atom("_NET_WM_STATE_HIDDEN")))
        return std::nullopt;
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                               &child))
        return std::nullopt;

    ShareableWindow described;
    described.windowID = window;
    described.frame = QRect(int(rootX / scale), int(rootY / scale), int(attributes.width / scale),
                            int(attributes.height / scale));
    described.title = textProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!described.title)
        described.title = textProperty(display, window, XA_WM_NAME, XA_STRING);
    const QList<unsigned long> pid =
        longsProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL);
    if (pid.size() == 1)
        described.processID = qint64(pid.first());
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        std::unique_ptr<char, XFreeDeleter> instanceName(hint.res_name);
        std::unique_ptr<char, XFreeDeleter> className(hint.res_class);
        if (className)
            described.applicationName = QString::fromLocal8Bit(className.get());
    }
    return described;
}

WindowCapture::Capture X11WindowCapture::grab(quint64 windowID, QSize size)
{
    if (!available())
        return std::unexpected(Failure::unavailable);
    if (!compositeAvailable())
        return std::unexpected(Failure::failed);
    Display *display = m_display.get();
    X11Display::ErrorTrap trap(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, windowID, &attributes) || attributes.map_state != IsViewable)
        return std::unexpected(Failure::failed);
    // A window we could not redirect has no pixmap of its own.
    const Pixmap pixmap = XCompositeNameWindowPixmap(display, windowID);
    if (trap.check())
        return std::unexpected(Failure::failed);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    const int width = std::min(attributes.width, int(std::ceil(size.width() * scale)));
    const int height = std::min(attributes.height, int(std::ceil(size.height() * scale)));
    const std::unique_ptr<XImage, XImageDeleter> image(
        width > 0 && height > 0 ? XGetImage(display, pixmap, 0, 0, unsigned(width),
                                            unsigned(height), AllPlanes, ZPixmap)
                                : nullptr);
    XFreePixmap(display, pixmap);
    if (trap.check() || !image)
        return std::unexpected(Failure::failed);
    QImage picture =
        attributes.visual ? imageFromX(*image, *attributes.visual, attributes.depth) : QImage();
    if (picture.isNull())
        return std::unexpected(Failure::failed);
    picture.setDevicePixelRatio(scale);
    return picture;
}

bool X11WindowCapture::compositeAvailable()
{
    int event = 0, error = 0, major = 0, minor = 0;
    // Naming a window's pixmap came with the extension's version 0.2.
    return XCompositeQueryExtension(m_display.get(), &event, &error) &&
           XCompositeQueryVersion(m_display.get(), &major, &minor) && (major > 0 || minor >= 2);
}

// Has the server keep the window's own contents off the screen (automatic redirection still
// shows the window as before), so what covers the window on the screen is not in them.
X11WindowCapture::Redirection X11WindowCapture::redirect(unsigned long window)
{
    if (!available() || !compositeAvailable())
        return Redirection::refused;
    X11Display::ErrorTrap trap(m_display);
    XCompositeRedirectWindow(m_display.get(), window, CompositeRedirectAutomatic);
    const std::optional<X11Error> error = trap.check();
    if (!error)
        return Redirection::started;
    // A window redirected by us before answers BadAccess and stays so.
    return error->errorCode == BadAccess ? Redirection::before : Redirection::refused;
}

} // namespace talmora
