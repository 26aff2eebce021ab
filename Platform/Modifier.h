#pragma once

#include <QtGlobal>

namespace talmora {

// The modifier keys, named after the Linux keys, as the flags that the key events, the key
// monitor and the hot keys share. Shortcut bindings are stored in this encoding (a saved
// shortcut is a number), so the values never change. Linux never reports `fn`: a keyboard's Fn
// key stays inside the keyboard.
struct Modifier
{
    enum Flag : quint32
    {
        shift = 0x20000,
        ctrl = 0x40000,
        alt = 0x80000,
        super = 0x100000,
        fn = 0x800000,
    };
};

} // namespace talmora
