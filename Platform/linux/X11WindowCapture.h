#pragma once

#include "WindowCapture.h"
#include "linux/X11Display.h"

namespace talmora {

// Window capture on X11: the window manager's client list (_NET_CLIENT_LIST) with each
// window's title (_NET_WM_NAME, else WM_NAME), process (_NET_WM_PID) and class (WM_CLASS) as
// the application's name, and QScreen::grabWindow for the picture, which takes what the screen
// shows in the window's place: a window covered by another captures the cover. Without the
// xcb platform (a Wayland session) both report the capture unavailable.
class X11WindowCapture final : public WindowCapture
{
public:
    void shareableWindows(std::function<void(Listing)> completion) override;
    void captureWindow(quint64 windowID, QSize size,
                       std::function<void(Capture)> completion) override;

private:
    Listing listWindows();
    Capture grab(quint64 windowID, QSize size);
    std::optional<ShareableWindow> describe(unsigned long window, double scale);
    unsigned long atom(const char *name);
    bool available();

    X11Display m_display;
};

} // namespace talmora
