#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

// Xlib's Display, without its header (its macros break Qt code that includes this one).
struct _XDisplay;

namespace talmora {

// One failed X request, as the server reported it.
struct X11Error
{
    unsigned char errorCode = 0;   // BadWindow, BadAccess, ...
    unsigned char requestCode = 0; // the major opcode of the request that failed
    unsigned char minorCode = 0;
    unsigned long resourceId = 0; // the window, atom or other id the request named
    unsigned long serial = 0;
};

// An Xlib connection of our own, closed on destruction. While any of these is open, an X
// error on it never ends the process (Xlib's default handler exits): it goes to the innermost
// ErrorTrap open on that connection, or is logged and dropped. Errors on connections that
// are not ours (a toolkit's) still reach the handler that was installed before ours.
class X11Display
{
public:
    // Opens the display `name`, or the one DISPLAY names when it is empty.
    explicit X11Display(const QByteArray &name = {});
    ~X11Display();
    X11Display(X11Display &&other) noexcept;
    X11Display &operator=(X11Display &&other) noexcept;
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    _XDisplay *get() const { return m_display; }

    // Catches the errors of the requests made on `display` while it lives, so a caller can
    // tell that its request failed (a window that vanished, a grab another client holds).
    // Traps nest; an error goes to the innermost trap that was open when its request was made.
    class ErrorTrap
    {
    public:
        explicit ErrorTrap(const X11Display &display);
        ~ErrorTrap();
        ErrorTrap(const ErrorTrap &) = delete;
        ErrorTrap &operator=(const ErrorTrap &) = delete;

        // Waits until the server has handled every request made so far (XSync) and returns
        // the first error among the requests made since the trap opened.
        std::optional<X11Error> check();
        // The first error seen so far, without a round trip.
        std::optional<X11Error> firstError() const;

        // What the process-wide error handler records for one trap.
        struct State;

    private:
        _XDisplay *m_display;
        std::shared_ptr<State> m_state;
    };

private:
    void close();

    _XDisplay *m_display = nullptr;
};

} // namespace talmora
