#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace talmora {

// A window of the desktop that can be captured: its id, where it is on the screen in
// device-independent pixels, its title and the application that owns it, where the window
// says so.
struct ShareableWindow
{
    quint64 windowID = 0;
    QRect frame;
    std::optional<QString> title;
    std::optional<qint64> processID;
    std::optional<QString> applicationName;

    friend bool operator==(const ShareableWindow &, const ShareableWindow &) = default;
};

// Still pictures of other applications' windows: the list of the windows on the screen and a
// capture of one of them. Both answer later, on the calling thread's event loop, never within
// the call; the completion runs exactly once.
class WindowCapture
{
public:
    enum class Failure
    {
        // This session offers no window capture at all (a Wayland session without X).
        unavailable,
        // The desktop refused or failed the request.
        failed
    };

    using Listing = std::expected<QList<ShareableWindow>, Failure>;
    using Capture = std::expected<QImage, Failure>;

    virtual ~WindowCapture() = default;

    // The application windows shown on the screen now, desktop and panel windows left out,
    // in the window manager's order.
    virtual void shareableWindows(std::function<void(Listing)> completion) = 0;
    // The window's own contents, at the size given in device-independent pixels; never what
    // covers the window on the screen.
    virtual void captureWindow(quint64 windowID, QSize size,
                               std::function<void(Capture)> completion) = 0;

    // The installed seam, else the desktop's.
    static WindowCapture &shared();
    // Replaces the process's seam (tests install a fake; nullptr restores the desktop's); the
    // caller keeps ownership.
    static void install(WindowCapture *capture);
};

} // namespace talmora
