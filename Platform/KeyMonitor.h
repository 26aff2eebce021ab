#pragma once

#include "Modifier.h"

#include <QString>

#include <functional>
#include <optional>

namespace talmora {

// A key event as the shortcut code sees it, in the numbering the bindings are stored in.
struct KeyEvent
{
    enum class Type
    {
        keyDown,
        // A modifier key (Shift, Ctrl, Alt, Super, Caps Lock) went down or up.
        flagsChanged,
        // A pointer button went down; each step of the wheel counts as one. Global only.
        buttonDown,
    };

    // A key that has no number in that numbering.
    static constexpr quint16 unknownKey = 0xFFFF;

    Type type = Type::keyDown;
    quint16 keyCode = 0;
    // Modifiers held by keys other than this event's own key, as Modifier flags.
    quint64 modifierFlags = 0;
    // flagsChanged: whether the key went down.
    bool isDown = true;
    // What the key types without modifiers; empty for keys that type nothing.
    QString characters;
    // The key as a shortcut shows it ("K", "Space", "F1", "Ins"); empty for an unknown key.
    QString name;
};

// Watches keys without taking them from whoever receives them: global monitors see every key
// of the desktop, local monitors only the keys of this application's own windows, which they
// may consume.
class KeyMonitor
{
public:
    enum Mask
    {
        keyDown = 1,
        flagsChanged = 2,
        buttonDown = 4
    };

    // The mask that takes the event.
    static int maskOf(const KeyEvent &event);
    using Token = quint64;

    virtual ~KeyMonitor() = default;

    // Absent when the desktop's keys cannot be watched.
    virtual std::optional<Token>
    addGlobalMonitor(int mask, std::function<void(const KeyEvent &)> handler) = 0;
    // The handler returns true to consume the event.
    virtual Token addLocalMonitor(int mask, std::function<bool(const KeyEvent &)> handler) = 0;
    virtual void removeMonitor(Token token) = 0;

    // Whether global monitors can see the desktop's keys now.
    virtual bool canListen() const = 0;
    // Asks for that access where the desktop has a way to grant it; answers whether it is
    // granted.
    virtual bool requestListenAccess() = 0;

    // The desktop's key monitor, unless a test installed its own.
    static KeyMonitor &shared();
    static void install(KeyMonitor *monitor);
};

} // namespace talmora
