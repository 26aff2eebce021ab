/*
 * Looks at the X display and acts on it from outside the toolkit, for tests that check windows,
 * focus and the clipboard. Each public query or action opens a connection of its own and gives an
 * empty or false result when that fails. Queries go through readProperty(), whose typed result
 * readCardinal() and readTitle() turn into values and describe() into a window record. Actions
 * either send a client message through sendClientMessage() or fake input with XTest, and end with
 * XSync so that the server has handled them on return.
 */
#include "support/DesktopX11.h"
#include "linux/X11Display.h"

#include <QByteArray>

#include <memory>

// X11 after Qt: its macros (None, Bool, Status) break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace talmora::test {

// X11Display keeps an error on these connections (a window that vanished between two
// requests) from ending the process.
namespace {

// Memory that Xlib hands out must go back through XFree, not delete or free.
struct XFreeDeleter
{
    void operator()(unsigned char *data) const { XFree(data); }
};
using PropertyData = std::unique_ptr<unsigned char, XFreeDeleter>;

// XDestroyImage frees the pixel data along with the XImage, so nothing may point into the data
// afterwards.
struct ImageDestroyer
{
    void operator()(XImage *image) const { XDestroyImage(image); }
};

// The count is in items of the property's format, not in bytes; the two agree only for 8-bit items
// such as text.
struct Property
{
    PropertyData data;
    unsigned long count = 0;
};

// Gives a value only when the property exists with exactly the wanted type and at least one item,
// so callers may read the first item without checking the count.
std::optional<Property> readProperty(Display *display, Window window, const char *name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    // The length is in 32-bit units: 1024 of them read at most 4096 bytes, and a longer title is
    // cut there.
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, type, &actualType, &format,
                           &count, &remaining, &data) != Success)
        return std::nullopt;
    // Takes ownership before the type check, so that the early return below frees the data too.
    Property property{PropertyData(data), count};
    if (actualType != type || count == 0)
        return std::nullopt;
    return property;
}

std::optional<unsigned long> readCardinal(Display *display, Window window, const char *name,
                                          Atom type)
{
    const auto property = readProperty(display, window, name, type);
    if (!property)
        return std::nullopt;
    // Xlib hands 32-bit properties over as longs.
    return *reinterpret_cast<const unsigned long *>(property->data.get());
}

// Prefers the UTF-8 title and falls back to the older WM_NAME, whose STRING type is Latin-1. A
// WM_NAME of another type counts as no title.
QString readTitle(Display *display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (const auto title = readProperty(display, window, "_NET_WM_NAME", utf8))
        return QString::fromUtf8(reinterpret_cast<const char *>(title->data.get()),
                                 qsizetype(title->count));
    if (const auto title = readProperty(display, window, "WM_NAME", XA_STRING))
        return QString::fromLatin1(reinterpret_cast<const char *>(title->data.get()),
                                   qsizetype(title->count));
    return {};
}

// A property that cannot be read leaves its field empty or 0; the id is filled in regardless.
X11Window describe(Display *display, Window window)
{
    const auto pid = readCardinal(display, window, "_NET_WM_PID", XA_CARDINAL);
    return {window, readTitle(display, window), pid ? qint64(*pid) : 0};
}

// Walks the tree below the window depth first, so a matching window comes before its matching
// descendants. The starting window itself is not tested.
void collectViewable(Display *display, Window window, qint64 processId,
                     std::vector<X11Window> &found)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    // Frees the child list on leaving each level of the recursion; with no children the pointer is
    // null and XFree is not called.
    const std::unique_ptr<Window, int (*)(void *)> held(children, XFree);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Skipping the whole subtree loses nothing: a window is viewable only while all its
        // ancestors are mapped.
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        const auto pid = readCardinal(display, children[i], "_NET_WM_PID", XA_CARDINAL);
        if (pid && qint64(*pid) == processId)
            found.push_back(describe(display, children[i]));
        // Goes down after a match as well, since a process can have further windows inside its
        // own.
        collectViewable(display, children[i], processId, found);
    }
}

} // namespace

bool x11ServerReachable()
{
    return X11Display().isOpen();
}

bool x11WindowManagerRunning()
{
    const X11Display display;
    if (!display.isOpen())
        return false;
    // A window manager that follows EWMH puts the id of a window of its own into this root
    // property.
    const auto check = readCardinal(display.get(), DefaultRootWindow(display.get()),
                                    "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return check && *check != 0;
}

bool x11TrayRunning()
{
    const X11Display display;
    if (!display.isOpen())
        return false;
    // The tray manager owns a selection named after the screen: for screen 0 it is
    // _NET_SYSTEM_TRAY_S0.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display.get()));
    return XGetSelectionOwner(display.get(), XInternAtom(display.get(), name.constData(), False)) !=
           0;
}

std::vector<X11Window> viewableWindows(qint64 processId)
{
    std::vector<X11Window> found;
    const X11Display display;
    if (display.isOpen())
        collectViewable(display.get(), DefaultRootWindow(display.get()), processId, found);
    return found;
}

std::optional<X11Window> activeWindow()
{
    const X11Display display;
    if (!display.isOpen())
        return std::nullopt;
    const auto window = readCardinal(display.get(), DefaultRootWindow(display.get()),
                                     "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // The property may be there and hold 0, which means that no window is active.
    if (!window || *window == 0)
        return std::nullopt;
    return describe(display.get(), *window);
}

std::optional<X11Window> clipboardOwner()
{
    const X11Display display;
    if (!display.isOpen())
        return std::nullopt;
    const Window owner =
        XGetSelectionOwner(display.get(), XInternAtom(display.get(), "CLIPBOARD", False));
    if (owner == 0)
        return std::nullopt;
    return describe(display.get(), owner);
}

QImage screenImage()
{
    const X11Display display;
    if (!display.isOpen())
        return {};
    Display *x = display.get();
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, root, &attributes) == 0)
        return {};
    const std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(x, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                  ZPixmap));
    // The session's screen is 24-bit TrueColor: 32 bits a pixel, as QImage's RGB32.
    if (!image || image->bits_per_pixel != 32)
        return {};
    // This QImage only borrows the XImage's pixels. The copy gives the result its own, as the
    // XImage is destroyed on return.
    return QImage(reinterpret_cast<const uchar *>(image->data), image->width, image->height,
                  image->bytes_per_line, QImage::Format_RGB32)
        .copy();
}

namespace {

// A client message about a window with two values: to the window manager through the root
// window, or to the window itself.
bool sendClientMessage(unsigned long window, const char *message, long first, long second,
                       bool toWindowManager)
{
    const X11Display display;
    if (!display.isOpen())
        return false;
    // Zeroed first, so the data values not set below reach the receiver as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // The substructure masks on the root window pick the clients that manage its children, thus
    // the window manager. An empty mask sends the event to the client that created the window.
    const Status sent = toWindowManager
                            ? XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                                         SubstructureRedirectMask | SubstructureNotifyMask, &event)
                            : XSendEvent(display.get(), window, False, NoEventMask, &event);
    XSync(display.get(), False);
    // Tells only that the event was sent, not that the receiver acted on it; a test has to wait
    // for the effect.
    return sent != 0;
}

// An EWMH request about a window, sent to the window manager through the root window.
bool askWindowManager(unsigned long window, const char *message, long first, long second)
{
    return sendClientMessage(window, message, first, second, true);
}

// The source of a request: a pager, which window managers obey.
constexpr long pagerSource = 2;

} // namespace

bool requestActivation(unsigned long window)
{
    // This message carries the source first and the time second; _NET_CLOSE_WINDOW has them the
    // other way round.
    return askWindowManager(window, "_NET_ACTIVE_WINDOW", pagerSource, CurrentTime);
}

bool requestClose(unsigned long window)
{
    return askWindowManager(window, "_NET_CLOSE_WINDOW", CurrentTime, pagerSource);
}

bool sendCloseRequest(unsigned long window)
{
    const X11Display display;
    if (!display.isOpen())
        return false;
    // Atoms belong to the server, not to a connection, so this one stays valid on the connection
    // that sendClientMessage() opens.
    const long deleteWindow = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    return sendClientMessage(window, "WM_PROTOCOLS", deleteWindow, CurrentTime, false);
}

bool sendKey(unsigned long keysym, bool isDown)
{
    const X11Display display;
    if (!display.isOpen())
        return false;
    // Only the key is looked up, not the modifiers the keysym needs: for a capital letter the
    // caller holds Shift as part of a chord. A keysym that no key produces gives 0.
    const KeyCode code = XKeysymToKeycode(display.get(), keysym);
    if (code == 0)
        return false;
    const bool sent = XTestFakeKeyEvent(display.get(), code, isDown, CurrentTime) != 0;
    XSync(display.get(), False);
    return sent;
}

// Control and V give: Control down, V down, V up, Control up. The sendKey() call stands before "&&
// sent", so a failed key does not keep the others from being sent, above all the releases, without
// which a key would stay held.
bool sendKeys(std::initializer_list<unsigned long> chord)
{
    bool sent = true;
    for (const unsigned long keysym : chord)
        sent = sendKey(keysym, true) && sent;
    for (auto keysym = std::rbegin(chord); keysym != std::rend(chord); ++keysym)
        sent = sendKey(*keysym, false) && sent;
    return sent;
}

bool sendClick(QPoint point)
{
    const X11Display display;
    if (!display.isOpen())
        return false;
    // Screen -1 means the one the pointer is on. The pointer moves first, as the button events
    // carry no position.
    const bool sent =
        XTestFakeMotionEvent(display.get(), -1, point.x(), point.y(), CurrentTime) != 0 &&
        XTestFakeButtonEvent(display.get(), 1, True, CurrentTime) != 0 &&
        XTestFakeButtonEvent(display.get(), 1, False, CurrentTime) != 0;
    XSync(display.get(), False);
    return sent;
}

} // namespace talmora::test
