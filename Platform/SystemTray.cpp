#include "SystemTray.h"

#include "linux/DesktopSystemTray.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>

namespace talmora {

namespace {
std::atomic<SystemTray *> installedSystemTray{nullptr};
}

// Asked only while the application object lives, which owns the desktop's tray so that its bus
// and display connections close while Qt is still there.
SystemTray &SystemTray::shared()
{
    if (SystemTray *installed = installedSystemTray.load())
        return *installed;
    static const QPointer<DesktopSystemTray> desktopTray =
        new DesktopSystemTray(QCoreApplication::instance());
    return *desktopTray;
}

void SystemTray::install(SystemTray *tray)
{
    installedSystemTray.store(tray);
}

} // namespace talmora
