/*
 * Selects the click monitor on each call to `shared`, so a reference obtained earlier keeps
 * pointing at the monitor that was current then.
 */
#include "ClickMonitor.h"

#include "linux/XInputClickMonitor.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<ClickMonitor *> installedClickMonitor{nullptr};
}

ClickMonitor &ClickMonitor::shared()
{
    if (ClickMonitor *monitor = installedClickMonitor.load())
        return *monitor;
    static XInputClickMonitor desktopMonitor;
    return desktopMonitor;
}

void ClickMonitor::install(ClickMonitor *monitor)
{
    installedClickMonitor.store(monitor);
}

} // namespace talmora
