#include "linux/X11WindowCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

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

// A property of 32-bit items (X hands those back as longs); empty when missing or of another
// type.
QList<unsigned long> longsProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type,
                                          &actualType, &actualFormat, &count, &remaining, &raw);
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || actualFormat != 32 || !data)
        return {};
    const auto *items = reinterpret_cast<const unsigned long *>(data.get());
    return QList<unsigned long>(items, items + count);
}

std::optional<QString> textProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type,
                                          &actualType, &actualFormat, &count, &remaining, &raw);
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || actualFormat != 8 || !data)
        return std::nullopt;
    const QByteArray bytes(reinterpret_cast<const char *>(data.get()), qsizetype(count));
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

} // namespace

void X11WindowCapture::shareableWindows(std::function<void(Listing)> completion)
{
    QTimer::singleShot(
        0, [completion = std::move(completion), listing = listWindows()] { completion(listing); });
}

void X11WindowCapture::captureWindow(quint64 windowID, QSize size,
                                     std::function<void(Capture)> completion)
{
    // A window redirected just now holds its own contents only where the screen showed it; the
    // parts that were covered it draws once the server tells it they are exposed.
    const std::chrono::milliseconds delay = redirect(windowID) == Redirection::started
                                                ? std::chrono::milliseconds(250)
                                                : std::chrono::milliseconds(0);
    QTimer::singleShot(delay, &m_context,
                       [this, windowID, size, completion = std::move(completion)] {
                           completion(grab(windowID, size));
                       });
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
