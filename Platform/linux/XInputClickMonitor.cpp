/*
 * Tells registered handlers where the pointer is when a mouse button goes down anywhere on the
 * desktop. Adding the first monitor opens the raw event connection and removing the last drops it.
 * In between, each pending signal runs readEvents, which first turns the whole batch into points
 * and only then calls the handlers.
 */
#include "linux/XInputClickMonitor.h"

#include "linux/XInputRawEvents.h"

#include <QLoggingCategory>

#include <map>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace talmora {

namespace {
Q_LOGGING_CATEGORY(clickLog, "com.kelvanor.talmora.quick")

// Buttons 4 to 7 are the wheel's steps, not clicks.
bool isWheel(int button)
{
    return button >= 4 && button <= 7;
}
} // namespace

struct XInputClickMonitor::Private
{
    std::unique_ptr<XInputRawEvents> raw;
    // Ordered by token, and tokens only grow, so handlers run in the order they were added.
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
    // A failed listen() leaves raw empty and registers nothing, so the next call tries again.
    if (!d->raw && !listen())
        return std::nullopt;
    d->handlers.emplace(d->next, std::move(handler));
    return d->next++;
}

void XInputClickMonitor::removeMonitor(Token token)
{
    // An unknown or already removed token erases nothing and leaves the connection alone.
    if (d->handlers.erase(token) > 0 && d->handlers.empty())
        stopListening();
}

bool XInputClickMonitor::listen()
{
    auto raw = std::make_unique<XInputRawEvents>(std::initializer_list<int>{XI_RawButtonPress});
    if (const std::optional<XInputRawEvents::Failure> failure = raw->failure()) {
        qCWarning(clickLog, "%s: clicks cannot be watched", XInputRawEvents::describe(*failure));
        return false;
    }
    connect(raw.get(), &XInputRawEvents::pending, this, &XInputClickMonitor::readEvents);
    // Kept only once failure() is clear, so a set raw means that listening started.
    d->raw = std::move(raw);
    return true;
}

void XInputClickMonitor::stopListening()
{
    d->raw.reset();
}

void XInputClickMonitor::readEvents()
{
    if (!d->raw)
        return;
    Display *display = d->raw->display();
    std::vector<QPoint> clicks;
    for (const XInputRawEvents::Event &event : d->raw->takePending()) {
        // The detail is the button number: a left press, 1, goes on, while a wheel step up, 4, is
        // dropped.
        if (event.type != XI_RawButtonPress || isWheel(event.detail))
            continue;
        // Raw events carry device motion, not a place: the pointer's place now stands for it.
        Window root = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        // Asked relative to the root window, so x and y are desktop coordinates. Two presses read
        // in one batch can both get the later position.
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX,
                      &windowY, &buttons);
        clicks.emplace_back(x, y);
    }
    // A handler may remove monitors, and the last one the connection: deliver to the monitors
    // present now, and touch the connection no more.
    for (const QPoint click : clicks) {
        // Collected anew for each click, so a monitor added during the first click hears the
        // second. If the handler of token 1 removes token 2, the lookup below misses and 2 is
        // skipped.
        std::vector<Token> tokens;
        for (const auto &[token, _] : d->handlers)
            tokens.push_back(token);
        for (const Token token : tokens)
            if (const auto found = d->handlers.find(token); found != d->handlers.end())
                found->second(click);
    }
}

} // namespace talmora
