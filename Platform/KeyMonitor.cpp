/*
 * Provides the process's key monitor and maps each event type to its mask bit.
 */
#include "KeyMonitor.h"

#include "linux/XInputKeyMonitor.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<KeyMonitor *> installedKeyMonitor{nullptr};
}

KeyMonitor &KeyMonitor::shared()
{
    if (KeyMonitor *monitor = installedKeyMonitor.load())
        return *monitor;
    static XInputKeyMonitor desktopMonitor;
    return desktopMonitor;
}

int KeyMonitor::maskOf(const KeyEvent &event)
{
    switch (event.type) {
    case KeyEvent::Type::keyDown:
        return keyDown;
    case KeyEvent::Type::flagsChanged:
        return flagsChanged;
    case KeyEvent::Type::buttonDown:
        return buttonDown;
    }
    // Reached only by a type outside the enum; 0 shares no bit with a mask, so such an event
    // matches no monitor.
    return 0;
}

void KeyMonitor::install(KeyMonitor *monitor)
{
    installedKeyMonitor.store(monitor);
}

} // namespace talmora
