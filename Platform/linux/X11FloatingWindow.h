#pragma once

#include "linux/X11Display.h"

#include <QByteArrayList>
#include <QRegion>
#include <QWindow>

namespace talmora {

// The X side of a window of ours that floats over other applications (the pill, the quick
// panel): a connection of its own for the hints the window manager reads when the window is
// mapped, and for the region that takes the pointer.
class X11FloatingWindow
{
public:
    // Opens the display DISPLAY names; isOpen() is false without one.
    X11FloatingWindow();

    bool isOpen() const { return m_display.isOpen(); }

    // On every workspace, whichever is current when the window shows.
    void showOnAllDesktops(WId window) const;
    // Replaces the window's _NET_WM_STATE with the named atoms ("_NET_WM_STATE_STICKY", ...).
    void setStates(WId window, const QByteArrayList &states) const;
    // Only `region` (device pixels) takes the pointer; the rest of the window lets it through.
    void setInputRegion(WId window, const QRegion &region) const;
    // Whether a compositing manager draws the screen (translucent canvases show then).
    bool composited() const;

private:
    X11Display m_display;
};

} // namespace talmora
