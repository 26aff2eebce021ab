#pragma once

#include "SystemTray.h"
#include "linux/X11Display.h"

class QDBusServiceWatcher;
class QSocketNotifier;

namespace talmora {

// The desktop's tray hosts: a StatusNotifierWatcher name on the session bus, and the XEmbed
// system tray that owns the _NET_SYSTEM_TRAY_S<screen> selection. The tray announces a new
// owner with a MANAGER message on the root window; its window's destruction ends it.
class DesktopSystemTray final : public SystemTray
{
    Q_OBJECT

public:
    explicit DesktopSystemTray(QObject *parent = nullptr);
    ~DesktopSystemTray() override;

    bool isAvailable() const override { return m_statusNotifier || m_embedOwner != 0; }

private:
    void followStatusNotifier(bool registered);
    void findEmbedOwner();
    void readEvents();
    void report(bool wasAvailable);

    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_statusNotifier = false;
    X11Display m_display;
    QSocketNotifier *m_notifier = nullptr;
    unsigned long m_selection = 0;
    unsigned long m_manager = 0;
    unsigned long m_embedOwner = 0;
};

} // namespace talmora
