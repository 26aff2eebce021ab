/*
 * Sets window manager hints and the input shape of a window through a separate X connection. The
 * setters do nothing without a display, and each runs inside an ErrorTrap so a bad window id
 * cannot end the process. The window is created on another connection, so its creation must have
 * reached the server before a setter names it.
 */
#include "linux/X11FloatingWindow.h"

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace talmora {

X11FloatingWindow::X11FloatingWindow() = default;

void X11FloatingWindow::showOnAllDesktops(WId window) const
{
    if (!isOpen())
        return;
    Display *display = m_display.get();
    X11Display::ErrorTrap trap(m_display);
    // Xlib reads 32-bit property items as C longs, so a narrower type here would be read past its
    // end.
    const long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char *>(&allDesktops), 1);
    // The round trip also sends the buffered request; an error is dropped.
    trap.check();
}

void X11FloatingWindow::setStates(WId window, const QByteArrayList &states) const
{
    if (!isOpen())
        return;
    Display *display = m_display.get();
    X11Display::ErrorTrap trap(m_display);
    std::vector<Atom> atoms;
    atoms.reserve(states.size());
    for (const QByteArray &state : states)
        atoms.push_back(XInternAtom(display, state.constData(), False));
    // An empty list still replaces the property, which clears all states.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(atoms.data()),
                    int(atoms.size()));
    trap.check();
}

void X11FloatingWindow::setInputRegion(WId window, const QRegion &region) const
{
    if (!isOpen())
        return;
    std::vector<XRectangle> rectangles;
    for (const QRect &rect : region)
        rectangles.push_back({static_cast<short>(rect.x()), static_cast<short>(rect.y()),
                              static_cast<unsigned short>(std::max(0, rect.width())),
                              static_cast<unsigned short>(std::max(0, rect.height()))});
    X11Display::ErrorTrap trap(m_display);
    // ShapeSet discards the earlier region; an empty one gives no rectangles, so the whole window
    // lets the pointer through.
    XShapeCombineRectangles(m_display.get(), window, ShapeInput, 0, 0, rectangles.data(),
                            int(rectangles.size()), ShapeSet, Unsorted);
    trap.check();
}

bool X11FloatingWindow::composited() const
{
    if (!isOpen())
        return false;
    Display *display = m_display.get();
    // A compositing manager announces itself by owning this selection.
    return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
}

} // namespace talmora
