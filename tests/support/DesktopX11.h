#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace talmora::test {

// A top-level or helper window as the X server describes it.
struct X11Window
{
    unsigned long id = 0;
    QString title;        // _NET_WM_NAME, else WM_NAME
    qint64 processId = 0; // _NET_WM_PID, 0 when the window does not carry it
};

bool x11ServerReachable();
bool x11WindowManagerRunning();
// Whether a system tray (an XEmbed tray manager) runs on the display.
bool x11TrayRunning();

// The window the window manager names in _NET_ACTIVE_WINDOW, if any.
std::optional<X11Window> activeWindow();

// The windows of a process (by _NET_WM_PID) that are mapped and viewable now, at any depth
// below the root (a window manager puts its clients into frames of its own).
std::vector<X11Window> viewableWindows(qint64 processId);

// The owner of the CLIPBOARD selection, if any. Toolkits own it with a hidden window of
// their own: Qt names it "Qt Selection Owner for <application>".
std::optional<X11Window> clipboardOwner();

// What the screen shows now, to save as a PNG and look at; a null image without a server.
QImage screenImage();

// Asks the window manager to activate the window, as a pager would.
bool requestActivation(unsigned long window);
// Asks the window manager to close the window, as its title bar's close button does.
bool requestClose(unsigned long window);
// Sends the window the close request a window manager sends it (WM_DELETE_WINDOW).
bool sendCloseRequest(unsigned long window);

// Presses or releases the key of a keysym through XTest, as the user's keyboard would.
bool sendKey(unsigned long keysym, bool isDown);
// Presses the keys in order and releases them in reverse, as the user types a chord (or taps
// one key).
bool sendKeys(std::initializer_list<unsigned long> chord);
// Clicks the pointer's first button at that point of the screen through XTest, as the user's
// mouse would.
bool sendClick(QPoint point);

} // namespace talmora::test
