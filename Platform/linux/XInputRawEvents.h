#pragma once

#include "linux/X11Display.h"

#include <QObject>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace talmora {

// XInput 2 raw events of the whole desktop, read on an X connection of their own. Raw events
// come from the devices, not from a window: they reach the root's listeners whichever window
// has the focus, and that window still gets its key or click.
class XInputRawEvents final : public QObject
{
    Q_OBJECT

public:
    struct Event
    {
        int type = 0;        // XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, ...
        int detail = 0;      // the key code or the button
        bool repeat = false; // a key held down that the server repeats
    };

    enum class Failure
    {
        noDisplay,
        noXInput
    };
    // For the log: "no X display" or "no XInput 2.2 on the display".
    static const char *describe(Failure failure);

    // Opens the display DISPLAY names and selects the raw event `types` (XI_Raw...) of every
    // master device on its root window.
    explicit XInputRawEvents(std::initializer_list<int> types, QObject *parent = nullptr);
    ~XInputRawEvents() override;

    // Why no events come: no display, or no XInput 2.2 on it; none while listening.
    std::optional<Failure> failure() const { return m_failure; }
    bool isListening() const { return !m_failure; }
    // The connection, also for requests of the caller's own; null without a display.
    _XDisplay *display() const { return m_display.get(); }

    // The raw events that arrived since the last call, in order; other events are dropped.
    // Reads everything first, so that a caller may end this object while it handles them.
    std::vector<Event> takePending();

Q_SIGNALS:
    // Events wait on the connection: read them with takePending.
    void pending();

private:
    void announce();

    X11Display m_display;
    std::optional<Failure> m_failure;
    int m_opcode = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace talmora
