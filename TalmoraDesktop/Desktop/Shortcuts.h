#pragma once

#include "Defaults.h"
#include "HotKeys.h"
#include "KeyMonitor.h"
#include "Modifier.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace talmora {

// The application's system-wide shortcuts: the bindings and their stored form, hot keys for
// chords, watched keys for the Fn role, recording new shortcuts, the cancel key while there is
// something to cancel, and bare keys lent to the quick panel. Main thread only.
//
// Linux does not see the Fn key. Its role (a bare key watched rather than grabbed, which the
// focused application still receives) goes to a right-hand modifier key, Right Ctrl unless the
// user records another; a binding stored with the Fn key is read as Right Ctrl.
class Shortcuts : public QObject
{
    Q_OBJECT

public:
    enum class Action
    {
        dictate,
        hold,
        transform,
        command,
        insertLast,
        cancel
    };

    struct Binding
    {
        // Virtual key code (63 Fn, 49 Space, 53 Escape, 62 Right Ctrl).
        quint16 key = 0;
        // Modifier flags (Modifier::Flag), the encoding the bindings are stored in.
        quint64 modifiers = 0;
        // What the key cap shows: an upper-case letter or symbol, or a key name.
        QString character;

        friend bool operator==(const Binding &, const Binding &) = default;
    };

    using Bindings = std::map<Action, Binding>;

    static constexpr std::array<Action, 6> allActions{Action::dictate,    Action::hold,
                                                      Action::transform,  Action::command,
                                                      Action::insertLast, Action::cancel};
    static constexpr std::array<Action, 5> configurableActions{
        Action::dictate, Action::transform, Action::command, Action::insertLast, Action::cancel};

    static constexpr quint16 fnKey = 63;
    static constexpr quint16 rightControlKey = 62;
    static constexpr quint64 chordModifierMask =
        Modifier::shift | Modifier::ctrl | Modifier::alt | Modifier::super;
    static constexpr int gestureVersion = 2;

    static QString toRaw(Action action);
    static std::optional<Action> fromRaw(QStringView raw);
    static QString title(Action action);
    static bool isConfigurable(Action action);

    static Bindings defaultBindings();
    // The key that takes the Fn role by default: Right Ctrl.
    static Binding fnRoleBinding();
    // Whether the binding is a bare key watched in the Fn role rather than a hot key.
    static bool usesFnRole(const Binding &binding);
    // The name a right-hand modifier key shows in the Fn role; absent for other keys.
    static std::optional<QString> fnRoleKeyName(quint16 key);

    // The "mac.shortcuts" JSON; absent when the stored value is unreadable.
    static QByteArray encodeBindings(const Bindings &bindings);
    static std::optional<Bindings> decodeBindings(QByteArrayView data);

    static QString displayText(quint64 modifiers, const QString &character);

    // Loads, migrates and stores the bindings; registers nothing yet.
    Shortcuts(std::shared_ptr<Defaults> defaults, HotKeys &hotKeys, KeyMonitor &keyMonitor,
              QObject *parent = nullptr);
    ~Shortcuts() override;

    // The suite the bindings are stored in.
    Defaults &defaults() const { return *m_defaults; }
    const Bindings &bindings() const { return m_bindings; }
    void setBindings(Bindings bindings);
    const std::optional<QString> &problem() const { return m_problem; }
    void setProblem(std::optional<QString> problem);
    std::optional<Action> recording() const { return m_recording; }
    // Setting a different action than the one being recorded first resets the pressed keys.
    void setRecording(std::optional<Action> action);

    std::function<void(Action, bool isDown)> onAction;
    std::function<void()> onReset;
    std::function<void(quint16 key)> onClaimedKey;

    bool isStarted() const { return bool(m_handler); }
    bool isActive() const { return m_active; }
    const std::set<Action> &pressed() const { return m_pressed; }

    void start();
    void stop();
    void reset();
    void registerHotKeys(bool withReset);
    void setActive(bool active);
    void claim(const QList<quint16> &keys);
    void releaseClaimed();

    QString label(Action action) const;
    QStringList keyCaps(Action action) const;
    QString spokenKeyCaps(Action action) const;
    bool usesFn() const;

    // Stores the bindings under "mac.shortcuts" and the current version.
    void storeBindings();

Q_SIGNALS:
    void bindingsChanged();
    void problemChanged();
    void recordingChanged();

private:
    void load();
    void registerHotKey(Action action);
    void unregisterHotKey(Action action);
    void unregisterAllHotKeys();
    void handleHotKeyEvent(HotKeys::Id id, bool pressed);
    void deliver(Action action, bool isDown);
    void handleFlagsChanged(const KeyEvent &event);
    bool handleLocalEvent(const KeyEvent &event);
    void recordEvent(Action action, const KeyEvent &event);
    void validateBinding(Action action, const Binding &binding);
    std::optional<QString> refusal(Action action, const Binding &binding);
    std::optional<Action> fnRoleAction(quint16 key) const;
    void removeFnChordMonitor();

    std::shared_ptr<Defaults> m_defaults;
    HotKeys &m_hotKeys;
    KeyMonitor &m_keyMonitor;

    Bindings m_bindings;
    std::optional<QString> m_problem;
    std::optional<Action> m_recording;
    std::map<Action, HotKeys::Ref> m_keys;
    QMetaObject::Connection m_handler;
    std::optional<KeyMonitor::Token> m_global;
    std::optional<KeyMonitor::Token> m_fnChordMonitor;
    std::optional<KeyMonitor::Token> m_local;
    bool m_fnDown = false;
    bool m_active = false;
    std::set<Action> m_pressed;
    QList<HotKeys::Ref> m_claimed;
    // While recording: the Fn-role key that went down with nothing else pressed since.
    std::optional<quint16> m_recordingRoleKey;
};

} // namespace talmora
