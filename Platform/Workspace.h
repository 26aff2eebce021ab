#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace talmora {

// A running application as the desktop shows it: its process, the id of the application
// (the window class on X11), its name for people, and the top-level window it was found by.
struct RunningApplication
{
    qint64 processIdentifier = 0;
    QString bundleIdentifier;
    std::optional<QString> localizedName;
    quint64 window = 0;

    // The same application: the same process.
    friend bool operator==(const RunningApplication &a, const RunningApplication &b)
    {
        return a.processIdentifier == b.processIdentifier;
    }
};

// The applications of the desktop: which one is in front, bringing one forward, whether one
// still runs, and the system's sleep and wake.
class Workspace : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The window in front alone, without its application: one question where the caller
    // already knows the window it expects. The frontmost application's window by default.
    virtual std::optional<quint64> activeWindow();
    // Asks the window manager to bring the application's window forward; returns at once.
    virtual void activate(const RunningApplication &application) = 0;
    virtual bool isTerminated(const RunningApplication &application) = 0;
    // This process as a running application.
    virtual qint64 currentProcessIdentifier() const = 0;

    // The process's workspace: the installed one, else the desktop's.
    static Workspace &shared();
    // Replaces the process's workspace (tests install a fake); the caller keeps ownership.
    static void install(Workspace *workspace);

Q_SIGNALS:
    // Another application came to the front.
    void applicationActivated(const talmora::RunningApplication &application);
    // The system is about to sleep, or has woken up.
    void willSleep();
    void didWake();
};

} // namespace talmora
