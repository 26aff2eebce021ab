#include "linux/XInputClickMonitor.h"

#include "linux/X11Display.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <map>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace talmora {

namespace {
Q_LOGGING_CATEGORY(clickLog, "com.kelvanor.talmora.mac.quick")

// Buttons 4 to 7 are the wheel's steps, not clicks.
bool isWheel(int button)
{
    return button >= 4 && button <= 7;
}
} // namespace

struct XInputClickMonitor::Private
{
    std::unique_ptr<X11Display> display;
    int xinputOpcode = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<Token, std::function<void(QPoint)>> handlers;
    Token next = 1;
};

XInputClickMonitor::XInputClickMonitor(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
}

XInputClickMonitor::~XInputClickMonitor() = default;

std::optional<ClickMonitor::Token>
XInputClickMonitor::addGlobalMonitor(std::function<void(QPoint)> handler)
{
    if (!d->display && !listen())
        return std::nullopt;
    d->handlers.emplace(d->next, std::move(handler));
    return d->next++;
}

void XInputClickMonitor::removeMonitor(Token token)
{
    if (d->handlers.erase(token) > 0 && d->handlers.empty())
        stopListening();
}

bool XInputClickMonitor::listen()
{
    auto display = std::make_unique<X11Display>();
    if (!display->isOpen()) {
        qCWarning(clickLog) << "no X display: clicks cannot be watched";
        return false;
    }
    Display *x = display->get();
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    int opcode = -1;
    if (!XQueryExtension(x, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(x, &major, &minor) != Success) {
        qCWarning(clickLog) << "no XInput 2.2 on the display: clicks cannot be watched";
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    XFlush(x);
    d->display = std::move(display);
    d->xinputOpcode = opcode;
    d->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(x), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &XInputClickMonitor::readEvents);
    return true;
}

void XInputClickMonitor::stopListening()
{
    d->notifier.reset();
    d->display.reset();
    d->xinputOpcode = -1;
}

void XInputClickMonitor::readEvents()
{
    if (!d->display)
        return;
    Display *display = d->display->get();
    std::vector<QPoint> clicks;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != d->xinputOpcode ||
            !XGetEventData(display, cookie))
            continue;
        const int button = static_cast<const XIRawEvent *>(cookie->data)->detail;
        const bool press = cookie->evtype == XI_RawButtonPress;
        XFreeEventData(display, cookie);
        if (!press || isWheel(button))
            continue;
        // Raw events carry device motion, not a place: the pointer's place now stands for it.
        Window root = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX,
                      &windowY, &buttons);
        clicks.emplace_back(x, y);
    }
    // A handler may remove monitors: deliver to the ones present now.
    for (const QPoint click : clicks) {
        std::vector<Token> tokens;
        for (const auto &[token, _] : d->handlers)
            tokens.push_back(token);
        for (const Token token : tokens)
            if (const auto found = d->handlers.find(token); found != d->handlers.end())
                found->second(click);
    }
}

} // namespace talmora
