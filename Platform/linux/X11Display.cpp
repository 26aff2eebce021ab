#include "linux/X11Display.h"

#include "linux/SystemLog.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

namespace talmora {

struct X11Display::ErrorTrap::State
{
    Display *display = nullptr;
    unsigned long firstSerial = 0;
    std::optional<X11Error> error;
};

namespace {

// Xlib keeps one error handler for the whole process and calls it on whichever thread reads
// the reply, so the registry of our connections and open traps sits behind one lock.
struct Registry
{
    std::mutex mutex;
    std::vector<Display *> displays;
    std::vector<std::shared_ptr<X11Display::ErrorTrap::State>> traps;
    XErrorHandler previous = nullptr;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

int handleError(Display *display, XErrorEvent *event);

// Toolkits may set their own handler after ours; put ours back (and chain to theirs).
void installHandler(Registry &r)
{
    const XErrorHandler before = XSetErrorHandler(handleError);
    if (before != handleError)
        r.previous = before;
}

int handleError(Display *display, XErrorEvent *event)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    if (std::ranges::find(r.displays, display) == r.displays.end()) {
        const XErrorHandler previous = r.previous;
        lock.unlock();
        return previous ? previous(display, event) : 0;
    }
    const X11Error error{event->error_code, event->request_code, event->minor_code,
                         event->resourceid, event->serial};
    // The innermost trap whose first request precedes the failed one.
    for (auto it = r.traps.rbegin(); it != r.traps.rend(); ++it) {
        auto &state = **it;
        if (state.display == display && event->serial >= state.firstSerial) {
            if (!state.error)
                state.error = error;
            return 0;
        }
    }
    qCWarning(systemLog, "X error %d on request %d.%d for resource 0x%lx dropped",
              int(error.errorCode), int(error.requestCode), int(error.minorCode), error.resourceId);
    return 0;
}

} // namespace

X11Display::X11Display(const QByteArray &name)
{
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        installHandler(r);
    }
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!m_display)
        return;
    std::lock_guard lock(r.mutex);
    r.displays.push_back(m_display);
}

X11Display::~X11Display()
{
    close();
}

X11Display::X11Display(X11Display &&other) noexcept
    : m_display(std::exchange(other.m_display, nullptr))
{
}

X11Display &X11Display::operator=(X11Display &&other) noexcept
{
    if (this != &other) {
        close();
        m_display = std::exchange(other.m_display, nullptr);
    }
    return *this;
}

void X11Display::close()
{
    if (!m_display)
        return;
    Display *display = std::exchange(m_display, nullptr);
    // Errors of requests still in flight arrive during the close and must find us registered.
    XSync(display, False);
    XCloseDisplay(display);
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.displays, display);
}

X11Display::ErrorTrap::ErrorTrap(const X11Display &display)
    : m_display(display.get()), m_state(std::make_shared<State>())
{
    if (!m_display)
        return;
    m_state->display = m_display;
    m_state->firstSerial = NextRequest(m_display);
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    installHandler(r);
    r.traps.push_back(m_state);
}

X11Display::ErrorTrap::~ErrorTrap()
{
    if (!m_display)
        return;
    // Errors of this trap's requests that have not arrived yet must not fall to an outer one.
    XSync(m_display, False);
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.traps, m_state);
}

std::optional<X11Error> X11Display::ErrorTrap::check()
{
    if (!m_display)
        return std::nullopt;
    XSync(m_display, False);
    return firstError();
}

std::optional<X11Error> X11Display::ErrorTrap::firstError() const
{
    std::lock_guard lock(registry().mutex);
    return m_state->error;
}

} // namespace talmora
