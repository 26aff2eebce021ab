#pragma once

#include "WindowCapture.h"
#include "linux/X11Display.h"

#include <QObject>
#include <QRegion>

#include <optional>

namespace talmora {

// Window capture on X11: the window manager's client list (_NET_CLIENT_LIST) with each
// window's title (_NET_WM_NAME, else WM_NAME), process (_NET_WM_PID) and class (WM_CLASS) as
// the application's name, and the window's own contents for the picture through the Composite
// extension, so a window covering it is never in the picture. A window redirected for the
// capture is read once it has drawn what was covered (the Damage extension), or at a bound.
// Without the xcb platform (a Wayland session) both report the capture unavailable; without
// Composite the capture fails.
class X11WindowCapture final : public WindowCapture
{
public:
    void shareableWindows(std::function<void(Listing)> completion) override;
    void captureWindow(quint64 windowID, QSize size,
                       std::function<void(Capture)> completion) override;

private:
    Listing listWindows();
    Capture grab(quint64 windowID, QSize size);
    // The part of a window that redirecting it now would expose (what the screen does not show
    // of it); none for a window that cannot be asked.
    std::optional<QRegion> exposedPart(unsigned long window);
    std::optional<ShareableWindow> describe(unsigned long window, double scale);
    unsigned long atom(const char *name);
    enum class Redirection
    {
        started,
        before,
        refused
    };
    Redirection redirect(unsigned long window);
    bool available();
    bool compositeAvailable();

    X11Display m_display;
    // Answers still to come end with the capture.
    QObject m_context;
};

} // namespace talmora
