#pragma once

#include "Modifier.h"

#include <QObject>

#include <expected>

namespace talmora {

// System-wide hot keys: a key with modifiers that reaches this application whichever window
// has the keyboard focus, and is taken from that window.
class HotKeys : public QObject
{
    Q_OBJECT

public:
    // Tells the application's hot keys apart: a four-character signature and a number.
    struct Id
    {
        quint32 signature = 0;
        quint32 id = 0;

        static constexpr quint32 fourCharacterCode(const char (&text)[5])
        {
            return quint32(quint8(text[0])) << 24 | quint32(quint8(text[1])) << 16 |
                   quint32(quint8(text[2])) << 8 | quint32(quint8(text[3]));
        }

        friend bool operator==(const Id &, const Id &) = default;
    };

    enum class Error
    {
        // Another program holds the combination.
        inUse,
        // The key does not exist on this keyboard.
        noSuchKey,
        // No display to register on.
        unavailable,
    };

    using Ref = quint64;

    using QObject::QObject;

    // `key` is a virtual key code in the numbering the bindings are stored in (Space 49,
    // Escape 53); `modifiers` a combination of Modifier flags (Fn is ignored).
    virtual std::expected<Ref, Error> registerHotKey(quint16 key, quint32 modifiers, Id id) = 0;
    virtual void unregisterHotKey(Ref ref) = 0;

    // The desktop's hot keys, unless a test installed its own.
    static HotKeys &shared();
    static void install(HotKeys *hotKeys);

Q_SIGNALS:
    // A registered hot key went down (again for each key repeat) or came up.
    void hotKeyEvent(talmora::HotKeys::Id id, bool pressed);
};

} // namespace talmora
