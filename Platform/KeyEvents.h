#pragma once

#include "Modifier.h"

#include <QtGlobal>

#include <optional>

namespace talmora {

// Synthesised key presses into whatever has the keyboard focus, the modifier keys the user
// holds, and whether another program keeps the keyboard to itself (secure input).
class KeyEvents
{
public:
    enum class Key
    {
        paste,          // the paste shortcut (Ctrl+V on Linux)
        deleteBackward, // deletes the selection
    };

    struct SecureInput
    {
        bool enabled = false;
        // The process that holds it, when known.
        std::optional<qint64> ownerProcessIdentifier;
    };

    virtual ~KeyEvents() = default;

    // The modifier keys held down now, as a combination of Modifier flags.
    virtual quint32 modifierFlags() = 0;
    // Presses and releases the key. Modifiers still held down are let go first, so the key
    // arrives as itself and not as another shortcut. False when the events cannot be made.
    virtual bool post(Key key) = 0;
    virtual SecureInput secureInput() = 0;

    // The process's key events: the installed ones, else the desktop's (XTest).
    static KeyEvents &shared();
    // Replaces the process's key events (tests install a fake); the caller keeps ownership.
    static void install(KeyEvents *keyEvents);
};

} // namespace talmora
