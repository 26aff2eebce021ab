#include "ClickMonitor.h"

#include "linux/XInputClickMonitor.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<ClickMonitor *> installedMonitor{nullptr};
}

ClickMonitor &ClickMonitor::shared()
{
    if (ClickMonitor *monitor = installedMonitor.load())
        return *monitor;
    static XInputClickMonitor desktopMonitor;
    return desktopMonitor;
}

void ClickMonitor::install(ClickMonitor *monitor)
{
    installedMonitor.store(monitor);
}

} // namespace talmora
