#pragma once

#include "Workspace.h"
#include "linux/X11Display.h"

#include <QDBusConnection>

class QSocketNotifier;

namespace talmora {

// The desktop's applications on X11 through the window manager's EWMH properties: the active
// window (_NET_ACTIVE_WINDOW), its process (_NET_WM_PID) and its class (WM_CLASS) as the
// application's id and name. Sleep and wake come from logind's PrepareForSleep signal.
class X11Workspace final : public Workspace
{
    Q_OBJECT

public:
    explicit X11Workspace(const QDBusConnection &systemBus = QDBusConnection::systemBus(),
                          QObject *parent = nullptr);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<quint64> activeWindow() override;
    void activate(const RunningApplication &application) override;
    bool isTerminated(const RunningApplication &application) override;
    qint64 currentProcessIdentifier() const override;

    // The application that owns a top-level window.
    std::optional<RunningApplication> applicationOf(quint64 window);

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    void readEvents();
    void readQueuedEventsLater();
    unsigned long atom(const char *name);

    X11Display m_display;
    QSocketNotifier *m_notifier = nullptr;
    qint64 m_lastActive = 0;
};

} // namespace talmora
