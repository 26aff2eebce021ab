#include "linux/XTestKeyEvents.h"

#include "linux/X11HotKeys.h"

#include <QList>

#include <array>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace talmora {

namespace {

struct ModifierKey
{
    KeySym symbol;
    quint32 flag;
};

// AltGr and Meta count as Alt: held, either changes a posted key as Alt does.
constexpr std::array kModifierKeys{
    ModifierKey{XK_Shift_L, Modifier::shift},
    ModifierKey{XK_Shift_R, Modifier::shift},
    ModifierKey{XK_Control_L, Modifier::ctrl},
    ModifierKey{XK_Control_R, Modifier::ctrl},
    ModifierKey{XK_Alt_L, Modifier::alt},
    ModifierKey{XK_Alt_R, Modifier::alt},
    ModifierKey{XK_ISO_Level3_Shift, Modifier::alt},
    ModifierKey{XK_Meta_L, Modifier::alt},
    ModifierKey{XK_Meta_R, Modifier::alt},
    ModifierKey{XK_Super_L, Modifier::super},
    ModifierKey{XK_Super_R, Modifier::super},
};

bool isDown(const std::array<char, 32> &keys, KeyCode code)
{
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace

XTestKeyEvents::XTestKeyEvents()
{
    if (!m_display.isOpen())
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_display.get(), &event, &error, &major, &minor);
}

quint32 XTestKeyEvents::modifierFlags()
{
    if (!m_display.isOpen())
        return 0;
    std::array<char, 32> keys{};
    XQueryKeymap(m_display.get(), keys.data());
    quint32 flags = 0;
    for (const ModifierKey &modifier : kModifierKeys)
        if (isDown(keys, XKeysymToKeycode(m_display.get(), modifier.symbol)))
            flags |= modifier.flag;
    return flags;
}

bool XTestKeyEvents::post(Key key)
{
    if (!m_hasXTest)
        return false;
    Display *display = m_display.get();
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode target = XKeysymToKeycode(display, key == Key::paste ? XK_v : XK_BackSpace);
    if (target == 0 || (key == Key::paste && control == 0))
        return false;

    // A claimed key still held (Return that chose "replace") would take the posted keys.
    X11HotKeys::endHeldGrabs();
    X11Display::ErrorTrap trap(m_display);
    // A modifier the user still holds from the shortcut would turn Ctrl+V into Ctrl+Alt+V:
    // let the server see it released first.
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    for (const ModifierKey &modifier : kModifierKeys) {
        const KeyCode code = XKeysymToKeycode(display, modifier.symbol);
        if (isDown(keys, code))
            XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    if (key == Key::paste)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, target, True, CurrentTime);
    XTestFakeKeyEvent(display, target, False, CurrentTime);
    if (key == Key::paste)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    return !trap.check().has_value();
}

KeyEvents::SecureInput XTestKeyEvents::secureInput()
{
    if (!m_display.isOpen())
        return {};
    Display *display = m_display.get();
    // X has no query for a keyboard grab: try to take one. Another client's grab answers
    // AlreadyGrabbed (or GrabFrozen); ours is let go at once.
    const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
        return {};
    }
    // While one of our own hot keys is held, the grab that refused is ours (the server keeps
    // a pressed hot key's grab until its release), and no other program can hold one.
    if (X11HotKeys::holdsKeyboard())
        return {};
    return {true, std::nullopt};
}

} // namespace talmora
