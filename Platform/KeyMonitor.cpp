#include "KeyMonitor.h"

#include "linux/XInputKeyMonitor.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<KeyMonitor *> installedMonitor{nullptr};
}

KeyMonitor &KeyMonitor::shared()
{
    if (KeyMonitor *monitor = installedMonitor.load())
        return *monitor;
    static XInputKeyMonitor desktopMonitor;
    return desktopMonitor;
}

void KeyMonitor::install(KeyMonitor *monitor)
{
    installedMonitor.store(monitor);
}

} // namespace talmora
