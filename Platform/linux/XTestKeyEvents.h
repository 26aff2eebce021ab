#pragma once

#include "KeyEvents.h"
#include "linux/X11Display.h"

namespace talmora {

// Key presses through the XTest extension on X11; the modifier state from the keyboard's
// key map, so keys held on any device count. Secure input is a keyboard grab another client
// holds (a screen locker, a password prompt): keys we post would go to it, not the target.
class XTestKeyEvents final : public KeyEvents
{
public:
    XTestKeyEvents();

    quint32 modifierFlags() override;
    bool post(Key key) override;
    SecureInput secureInput() override;

private:
    X11Display m_display;
    bool m_hasXTest = false;
};

} // namespace talmora
