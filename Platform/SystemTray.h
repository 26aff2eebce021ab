#pragma once

#include <QObject>

namespace talmora {

// Whether the desktop shows tray icons now: a tray host is there (a StatusNotifierWatcher on the
// session bus, or an XEmbed system tray on the display), followed as one comes or goes.
class SystemTray : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;

    // The desktop's tray, unless a test installed its own; only while the application object
    // lives.
    static SystemTray &shared();
    // Replaces the process's tray (tests install a fake); the caller keeps ownership.
    static void install(SystemTray *tray);

Q_SIGNALS:
    // A tray host came or went.
    void availabilityChanged(bool available);
};

} // namespace talmora
