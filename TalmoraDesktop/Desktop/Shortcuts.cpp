/*
 * Turns key events into press and release callbacks for the app's actions and keeps the key
 * bindings behind them. `load` merges stored bindings over the defaults, and `start` hooks up two
 * input paths: ordinary chords come in as registered hot keys, lone right-hand modifiers as
 * modifier events from the key monitor. Both paths meet in `deliver`, which uses `m_pressed` to
 * pair a release with its press. While `m_recording` is set, action hot keys are dropped and the
 * local monitor feeds the recorder, whose result must pass `refusal` before it is stored and
 * registered.
 */
#include "Desktop/Shortcuts.h"

#include "Codec/JsonCodec.h"
#include "ShortcutsLog.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <iterator>

namespace talmora {

namespace {

using Action = Shortcuts::Action;
using Binding = Shortcuts::Binding;

const QString shortcutsKey = QStringLiteral("mac.shortcuts");
const QString versionKey = QStringLiteral("mac.shortcuts.gestureVersion");
const QString requestedKey = QStringLiteral("mac.shortcuts.requestedInputMonitoring");

// The modifiers as a Linux keyboard names them, in the order Qt writes them, with the word a
// screen reader says.
struct ModifierName
{
    quint64 flag;
    QString cap;
    QString spoken;
};

// `spokenKeyCaps` looks these entries up by cap, so the caps must stay unique.
const ModifierName modifierNames[] = {
    {Modifier::ctrl, QStringLiteral("Ctrl"), QStringLiteral("control")},
    {Modifier::alt, QStringLiteral("Alt"), QStringLiteral("alt")},
    {Modifier::shift, QStringLiteral("Shift"), QStringLiteral("shift")},
    {Modifier::super, QStringLiteral("Super"), QStringLiteral("super")},
};

QStringList modifierCaps(quint64 modifiers)
{
    QStringList caps;
    for (const ModifierName &name : modifierNames)
        if (modifiers & name.flag)
            caps.append(name.cap);
    return caps;
}

// The signature splits ids into two spaces: `handleHotKeyEvent` reads an id under the first as an
// action index plus one, and under the second as a key code plus one.
constexpr quint32 actionSignature = HotKeys::Id::fourCharacterCode("TLMH");
constexpr quint32 claimedSignature = HotKeys::Id::fourCharacterCode("TLMK");
constexpr quint16 escapeKey = 53;
constexpr quint16 spaceKey = 49;
constexpr quint16 insertKey = 114;

const Binding ctrlAltSpace{spaceKey, Modifier::ctrl | Modifier::alt, QStringLiteral("Space")};
const Binding ctrlShiftSpace{spaceKey, Modifier::ctrl | Modifier::shift, QStringLiteral("Space")};

struct RoleKey
{
    quint16 key;
    quint64 flag;
    const char *name;
};

// The right-hand modifier keys that can take the Fn role, each with the flag it holds itself.
constexpr RoleKey roleKeys[] = {
    {62, Modifier::ctrl, "Right Ctrl"},
    {61, Modifier::alt, "Right Alt"},
    {60, Modifier::shift, "Right Shift"},
    {54, Modifier::super, "Right Super"},
};

// Gives 0 for a key outside the table, so masking with its complement removes nothing.
quint64 ownFlag(quint16 key)
{
    for (const RoleKey &role : roleKeys) {
        if (role.key == key)
            return role.flag;
    }
    return 0;
}

// Hot key ids carry this number and `handleHotKeyEvent` indexes `allActions` with it, so
// `allActions` must list the actions in enum order.
int indexOf(Action action)
{
    return int(action);
}

// A binding stored with the Fn key, which Linux never reports, takes the Fn role's key instead.
void replaceFnKey(Shortcuts::Bindings &bindings)
{
    for (auto &[_, binding] : bindings) {
        if (binding.key == Shortcuts::fnKey)
            binding = Shortcuts::fnRoleBinding();
    }
}

} // namespace

QString Shortcuts::toRaw(Action action)
{
    switch (action) {
    case Action::dictate:
        return QStringLiteral("dictate");
    case Action::hold:
        return QStringLiteral("hold");
    case Action::transform:
        return QStringLiteral("transform");
    case Action::command:
        return QStringLiteral("command");
    case Action::insertLast:
        return QStringLiteral("insertLast");
    case Action::cancel:
        return QStringLiteral("cancel");
    }
    return {};
}

// Compares with `toRaw`, so the stored names are spelled in one place. An unknown name gives
// nullopt, which makes `decodeBindings` reject the whole value.
std::optional<Action> Shortcuts::fromRaw(QStringView raw)
{
    for (const Action action : allActions) {
        if (toRaw(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString Shortcuts::title(Action action)
{
    switch (action) {
    case Action::dictate:
        return QStringLiteral("hold to talk · double-press for hands-free");
    case Action::hold:
        return QStringLiteral("hold to talk");
    case Action::transform:
        return QStringLiteral("rewrite selected text");
    case Action::command:
        return QStringLiteral("hold for a voice command");
    case Action::insertLast:
        return QStringLiteral("insert again");
    case Action::cancel:
        return QStringLiteral("cancel");
    }
    return {};
}

bool Shortcuts::isConfigurable(Action action)
{
    return action != Action::hold;
}

Shortcuts::Bindings Shortcuts::defaultBindings()
{
    const quint64 ctrlAlt = Modifier::ctrl | Modifier::alt;
    return {
        {Action::dictate, fnRoleBinding()},
        {Action::transform, {17, ctrlAlt, QStringLiteral("T")}},
        {Action::command, {8, ctrlAlt, QStringLiteral("C")}},
        {Action::insertLast, {9, ctrlAlt, QStringLiteral("V")}},
        {Action::cancel, {escapeKey, 0, QStringLiteral("Esc")}},
    };
}

Shortcuts::Binding Shortcuts::fnRoleBinding()
{
    return {rightControlKey, 0, QStringLiteral("Right Ctrl")};
}

std::optional<QString> Shortcuts::fnRoleKeyName(quint16 key)
{
    for (const RoleKey &role : roleKeys) {
        if (role.key == key)
            return QString::fromLatin1(role.name);
    }
    return std::nullopt;
}

// Only the key counts here, not the modifiers; `refusal` checks for zero modifiers on its own.
bool Shortcuts::usesFnRole(const Binding &binding)
{
    return fnRoleKeyName(binding.key).has_value();
}

// Writes one flat array in which an action's name is followed by its binding object, for example
// "transform" and then key 17 with its modifiers and "T". `decodeBindings` relies on that pairing.
QByteArray Shortcuts::encodeBindings(const Bindings &bindings)
{
    QJsonArray array;
    for (const auto &[action, binding] : bindings) {
        array.append(toRaw(action));
        array.append(QJsonObject{
            {QStringLiteral("key"), int(binding.key)},
            {QStringLiteral("modifiers"), qint64(binding.modifiers)},
            {QStringLiteral("character"), binding.character},
        });
    }
    return json::encode(QJsonValue(array));
}

// All or nothing: an odd length, an unknown action, a failed field read or a key outside 0 to
// 65535 gives nullopt, and `load` then starts from the defaults. When an action appears twice, the
// later pair wins.
std::optional<Shortcuts::Bindings> Shortcuts::decodeBindings(QByteArrayView data)
{
    const std::optional<QJsonValue> value = json::decode(data);
    if (!value || !value->isArray())
        return std::nullopt;
    const QJsonArray array = value->toArray();
    if (array.size() % 2 != 0)
        return std::nullopt;
    Bindings bindings;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        if (!array[i].isString() || !array[i + 1].isObject())
            return std::nullopt;
        const std::optional<Action> action = fromRaw(array[i].toString());
        json::ObjectReader reader(array[i + 1].toObject());
        const qint64 key = reader.integer(QLatin1StringView("key"));
        const qint64 modifiers = reader.integer(QLatin1StringView("modifiers"));
        const QString character = reader.string(QLatin1StringView("character"));
        if (!action || !reader.ok() || key < 0 || key > 0xFFFF || modifiers < 0)
            return std::nullopt;
        bindings[*action] = Binding{quint16(key), quint64(modifiers), character};
    }
    return bindings;
}

// Ctrl and Alt with "Space" give "Ctrl+Alt+Space"; without modifiers the character stands alone.
QString Shortcuts::displayText(quint64 modifiers, const QString &character)
{
    return (modifierCaps(modifiers) << character).join(u'+');
}

Shortcuts::Shortcuts(std::shared_ptr<Defaults> defaults, HotKeys &hotKeys, KeyMonitor &keyMonitor,
                     QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_hotKeys(hotKeys), m_keyMonitor(keyMonitor)
{
    load();
}

Shortcuts::~Shortcuts()
{
    // Nobody listens any more: stopping only gives the keys and monitors back.
    onAction = nullptr;
    onReset = nullptr;
    onClaimedKey = nullptr;
    stop();
}

void Shortcuts::load()
{
    Bindings stored;
    if (const std::optional<QByteArray> data = m_defaults->data(shortcutsKey)) {
        if (std::optional<Bindings> decoded = decodeBindings(*data))
            stored = std::move(*decoded);
    }
    // Done before the merge, so that the version checks below already compare the key Linux can
    // report.
    replaceFnKey(stored);
    // Stored bindings overlay the defaults, so an action absent from the store still gets a
    // binding.
    Bindings bindings = defaultBindings();
    for (const auto &[action, binding] : stored)
        bindings[action] = binding;

    const qint64 version = m_defaults->integer(versionKey).value_or(0);
    // A stored dictation binding is kept unless it is Ctrl+Alt+Space; next in line is a stored
    // hold binding unless it is Ctrl+Shift+Space. With neither, dictation takes Right Ctrl, or
    // Ctrl+Shift+Space when the voice command already sits on a right-hand modifier, so the two do
    // not compete for the Fn role.
    if (version < 1) {
        // Bindings from before the hold and double-press gesture.
        const auto storedDictate = stored.find(Action::dictate);
        const auto storedHold = stored.find(Action::hold);
        if (storedDictate != stored.end() && storedDictate->second != ctrlAltSpace)
            bindings[Action::dictate] = storedDictate->second;
        else if (storedHold != stored.end() && storedHold->second != ctrlShiftSpace)
            bindings[Action::dictate] = storedHold->second;
        else if (usesFnRole(bindings[Action::command]))
            bindings[Action::dictate] = ctrlShiftSpace;
        else
            bindings[Action::dictate] = fnRoleBinding();
    }
    // Hold has no binding of its own; an entry left in the map would still be matched by
    // `fnRoleAction` and by the duplicate check in `refusal`.
    bindings.erase(Action::hold);
    // At version 1, Ctrl+Shift+Space moves to Right Ctrl. Below version 1 the same chord may just
    // have been chosen as the fallback above, so it is left alone.
    if (version == 1 && bindings[Action::dictate] == ctrlShiftSpace &&
        !usesFnRole(bindings[Action::command]))
        bindings[Action::dictate] = fnRoleBinding();

    m_bindings = std::move(bindings);
    storeBindings();
}

void Shortcuts::storeBindings()
{
    m_defaults->setValue(shortcutsKey, encodeBindings(m_bindings));
    m_defaults->setValue(versionKey, qint64(gestureVersion));
}

// Changes the bindings in memory and signals it; storing them and renewing the hot keys is left to
// the caller, as `validateBinding` does for a recorded one.
void Shortcuts::setBindings(Bindings bindings)
{
    if (bindings == m_bindings)
        return;
    m_bindings = std::move(bindings);
    Q_EMIT bindingsChanged();
}

void Shortcuts::setProblem(std::optional<QString> problem)
{
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

// Starting to record drops presses in progress, because their releases are not delivered while
// `m_recording` is set. Ending it does not reset, so `validateBinding` calls `reset` itself.
void Shortcuts::setRecording(std::optional<Action> action)
{
    if (action == m_recording)
        return;
    if (action)
        reset();
    m_recordingRoleKey.reset();
    m_recording = action;
    Q_EMIT recordingChanged();
}

void Shortcuts::start()
{
    // The connection doubles as the mark of being started, so a second call adds no further
    // monitors.
    if (m_handler)
        return;
    // Access is requested only when a binding needs key events. The flag is stored first, so later
    // starts with the same settings do not ask again; recording a right-hand modifier still can,
    // through `refusal`.
    if (usesFn() && !m_keyMonitor.canListen() &&
        !m_defaults->boolean(requestedKey).value_or(false)) {
        m_defaults->setValue(requestedKey, true);
        m_keyMonitor.requestListenAccess();
    }
    m_handler = connect(&m_hotKeys, &HotKeys::hotKeyEvent, this, &Shortcuts::handleHotKeyEvent);
    registerHotKeys(true);
    m_global = m_keyMonitor.addGlobalMonitor(
        KeyMonitor::flagsChanged, [this](const KeyEvent &event) { handleFlagsChanged(event); });
    if (!m_global)
        qCWarning(shortcutsLog) << "the desktop's keys cannot be watched";
    m_local = m_keyMonitor.addLocalMonitor(
        KeyMonitor::flagsChanged | KeyMonitor::keyDown,
        [this](const KeyEvent &event) { return handleLocalEvent(event); });
}

void Shortcuts::stop()
{
    // Runs first, so a press in progress is withdrawn through `onReset` before the monitors and
    // hot keys that would report its release are given back.
    reset();
    releaseClaimed();
    unregisterAllHotKeys();
    if (m_handler) {
        disconnect(m_handler);
        m_handler = {};
    }
    for (std::optional<KeyMonitor::Token> *monitor : {&m_global, &m_local}) {
        if (*monitor)
            m_keyMonitor.removeMonitor(**monitor);
        monitor->reset();
    }
}

// A key may still be held at this point: with `m_pressed` and `m_fnDown` cleared, its later
// release matches no press and delivers nothing.
void Shortcuts::reset()
{
    if (onReset)
        onReset();
    removeFnChordMonitor();
    m_pressed.clear();
    m_fnDown = false;
}

// `validateBinding` passes false because it has already reset; resetting here too would call
// `onReset` twice.
void Shortcuts::registerHotKeys(bool withReset)
{
    if (withReset)
        reset();
    unregisterAllHotKeys();
    for (const Action action : configurableActions)
        registerHotKey(action);
}

void Shortcuts::registerHotKey(Action action)
{
    // Cancel is bare Escape by default, so it is registered only while active and other programs
    // keep the key the rest of the time.
    if (action == Action::cancel && !m_active)
        return;
    const auto found = m_bindings.find(action);
    // Right-hand modifiers are followed by `handleFlagsChanged` and are not registered as hot
    // keys.
    if (found == m_bindings.end() || usesFnRole(found->second))
        return;
    const Binding &binding = found->second;
    // The id is the index plus one: index 2 becomes id 3, and `handleHotKeyEvent` takes the one
    // off again.
    const HotKeys::Id id{actionSignature, quint32(indexOf(action) + 1)};
    const auto ref =
        m_hotKeys.registerHotKey(binding.key, quint32(binding.modifiers & chordModifierMask), id);
    if (ref) {
        m_keys[action] = *ref;
        return;
    }
    qCWarning(shortcutsLog) << "hot key of" << toRaw(action) << "not registered, error"
                            << int(ref.error());
    // The binding stays in `m_bindings` after a failure, so the next `registerHotKeys` tries it
    // again.
    setProblem(displayText(binding.modifiers, binding.character) +
               QStringLiteral(" is in use. choose another shortcut for ") + title(action) +
               QStringLiteral(", or use the menu."));
}

void Shortcuts::unregisterHotKey(Action action)
{
    if (const auto found = m_keys.find(action); found != m_keys.end()) {
        m_hotKeys.unregisterHotKey(found->second);
        m_keys.erase(found);
    }
}

void Shortcuts::unregisterAllHotKeys()
{
    for (const auto &[_, ref] : m_keys)
        m_hotKeys.unregisterHotKey(ref);
    m_keys.clear();
}

// A change in either direction forgets a held cancel key, so its release is not delivered.
// `m_active` has to be set before `registerHotKey`, which skips cancel without it.
void Shortcuts::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    unregisterHotKey(Action::cancel);
    m_pressed.erase(Action::cancel);
    if (active)
        registerHotKey(Action::cancel);
}

// Registers bare keys in place of the previously claimed set; before `start` it only releases the
// old ones. A key that fails does not stop the rest. Key 53 gets id 54, which `handleHotKeyEvent`
// turns back into 53.
void Shortcuts::claim(const QList<quint16> &keys)
{
    releaseClaimed();
    if (!isStarted())
        return;
    for (const quint16 key : keys) {
        const auto ref = m_hotKeys.registerHotKey(key, 0, {claimedSignature, quint32(key) + 1});
        if (!ref) {
            // The key then reaches the application under the panel: say which one.
            qCWarning(shortcutsLog) << "key" << key << "not claimed, error" << int(ref.error());
            continue;
        }
        m_claimed.append(*ref);
    }
}

void Shortcuts::releaseClaimed()
{
    for (const HotKeys::Ref ref : std::as_const(m_claimed))
        m_hotKeys.unregisterHotKey(ref);
    m_claimed.clear();
}

// Claimed keys report presses only, and do so even while recording; action hot keys are dropped
// then. An id of 0 gives index -1 and is ignored.
void Shortcuts::handleHotKeyEvent(HotKeys::Id id, bool pressed)
{
    if (id.signature == claimedSignature) {
        if (pressed && onClaimedKey)
            onClaimedKey(quint16(id.id - 1));
        return;
    }
    const qint64 index = qint64(id.id) - 1;
    if (index < 0 || index >= qint64(allActions.size()) || m_recording)
        return;
    deliver(allActions[index], pressed);
}

// Makes presses and releases alternate for the listener: a press already in `m_pressed` is not
// reported again, and a release without a press is dropped, as happens after `reset` or a
// withdrawn dictation.
void Shortcuts::deliver(Action action, bool isDown)
{
    if (!isConfigurable(action) || m_recording)
        return;
    if (isDown) {
        if (!m_pressed.insert(action).second)
            return;
    } else if (m_pressed.erase(action) == 0) {
        return;
    }
    if (onAction)
        onAction(action, isDown);
}

// Returns the first match in the map; `refusal` keeps a newly recorded binding off a key that
// another action already holds alone.
std::optional<Action> Shortcuts::fnRoleAction(quint16 key) const
{
    for (const auto &[action, binding] : m_bindings) {
        if (binding.key == key && usesFnRole(binding))
            return action;
    }
    return std::nullopt;
}

// Receives modifier events from the global monitor, modifier and key events from the local one
// and, while the dictation key is held, key presses from the chord monitor. Only modifier events
// can name a role key; the rest serve to detect a chord.
void Shortcuts::handleFlagsChanged(const KeyEvent &event)
{
    if (m_recording)
        return;
    const std::optional<Action> roleAction =
        event.type == KeyEvent::Type::flagsChanged ? fnRoleAction(event.keyCode) : std::nullopt;
    if (roleAction) {
        // `m_fnDown` keeps the last state seen, so an event that repeats it changes nothing.
        if (event.isDown == m_fnDown)
            return;
        m_fnDown = event.isDown;
        if (!m_fnDown)
            removeFnChordMonitor();
        // The key's own modifier does not count: only another one makes a chord.
        const quint64 others = event.modifierFlags & chordModifierMask & ~ownFlag(event.keyCode);
        // Right Ctrl pressed with Alt already down leaves Alt in `others`: nothing is delivered,
        // but `m_fnDown` is already true. The release then reaches `deliver`, which drops it for
        // want of a press.
        if (m_fnDown && others != 0)
            return;
        // Key presses across the desktop are watched only while the dictation key is down; its
        // release, a withdrawal or `reset` removes the monitor again.
        if (m_fnDown && *roleAction == Action::dictate && m_handler && !m_fnChordMonitor)
            m_fnChordMonitor = m_keyMonitor.addGlobalMonitor(
                KeyMonitor::keyDown, [this](const KeyEvent &chord) { handleFlagsChanged(chord); });
        deliver(*roleAction, m_fnDown);
        return;
    }
    if (!m_fnDown)
        return;
    const auto dictate = m_bindings.find(Action::dictate);
    const quint64 held = event.modifierFlags & chordModifierMask;
    const quint64 roleFlag = dictate != m_bindings.end() ? ownFlag(dictate->second.key) : 0;
    // A modifier event showing only the dictation key's own flag is no chord: with Right Ctrl
    // held, Ctrl alone gives 0 here, while Ctrl and Shift leave Shift.
    if (event.type != KeyEvent::Type::keyDown && (held & ~roleFlag) == 0)
        return;
    // Typing a key or adding a modifier while the Fn role is held withdraws the dictation press.
    if (dictate != m_bindings.end() && usesFnRole(dictate->second) &&
        m_pressed.erase(Action::dictate) > 0) {
        // With the press already erased, this runs once per hold and the later release delivers
        // nothing: the listener gets `onReset` in place of a release.
        removeFnChordMonitor();
        if (onReset)
            onReset();
    }
}

bool Shortcuts::handleLocalEvent(const KeyEvent &event)
{
    if (!m_recording) {
        handleFlagsChanged(event);
        return false;
    }
    const Action action = *m_recording;
    // Tested before recording and whatever modifiers are held, so Escape ends the recording and
    // cannot be recorded itself.
    if (event.type == KeyEvent::Type::keyDown && event.keyCode == escapeKey) {
        setRecording(std::nullopt);
        return true;
    }
    recordEvent(action, event);
    return true;
}

// Right Ctrl going down sets `m_recordingRoleKey`, and released alone it becomes the binding. If T
// is pressed in between, the role key is forgotten and Ctrl+T is validated instead, so the later
// release yields nothing.
void Shortcuts::recordEvent(Action action, const KeyEvent &event)
{
    if (event.type == KeyEvent::Type::flagsChanged) {
        // A right-hand modifier takes the Fn role when it is pressed and released alone, so
        // that it can still start a chord while recording.
        const std::optional<QString> roleName = fnRoleKeyName(event.keyCode);
        const quint64 others = event.modifierFlags & chordModifierMask & ~ownFlag(event.keyCode);
        if (roleName && event.isDown && others == 0) {
            m_recordingRoleKey = event.keyCode;
        } else if (roleName && !event.isDown && m_recordingRoleKey == event.keyCode) {
            m_recordingRoleKey.reset();
            validateBinding(action, {event.keyCode, 0, *roleName});
        } else {
            m_recordingRoleKey.reset();
        }
        return;
    }
    m_recordingRoleKey.reset();
    validateBinding(action, {event.keyCode, event.modifierFlags & chordModifierMask, event.name});
}

// Gives the message to show, or nullopt to accept. The first check that fails decides the message,
// so their order matters.
std::optional<QString> Shortcuts::refusal(Action action, const Binding &binding)
{
    const bool role = usesFnRole(binding) && binding.modifiers == 0;
    const QString keyName = fnRoleKeyName(binding.key).value_or(binding.character);
    const quint64 modifiers = binding.modifiers & chordModifierMask;
    if (!isConfigurable(action))
        return QStringLiteral("hold and hands-free use the dictation shortcut.");
    // A key the keyboard map gives no number or name could be stored but never grabbed.
    if (binding.key == KeyEvent::unknownKey || binding.character.isEmpty())
        return QStringLiteral("that key can't be used in a shortcut here. pick another.");
    // Shift alone is not enough, since Shift+T is ordinary typing. A right-hand modifier on its
    // own is exempt here and judged further down.
    if (!role && (modifiers == 0 || modifiers == Modifier::shift))
        return QStringLiteral("include Ctrl, Alt or Super. press Escape to stop recording.");
    // Linux copies and pastes with Ctrl (Ctrl+Insert too), terminals with Ctrl+Shift: a grab
    // of Ctrl+V would take the paste from every program (ours included). The Super forms stay
    // refused as well.
    static constexpr quint16 editingKeys[] = {0, 6, 7, 8, 9, 12, 13, 48, 49, insertKey};
    static constexpr quint16 terminalKeys[] = {8, 9};
    // The modifier set must match exactly: Ctrl+C (key 8) is refused, while Ctrl+Alt+C passes and
    // is the voice command's default.
    const bool editing = (modifiers == Modifier::super || modifiers == Modifier::ctrl) &&
                         std::ranges::find(editingKeys, binding.key) != std::end(editingKeys);
    const bool terminal = (modifiers == (Modifier::ctrl | Modifier::shift) ||
                           modifiers == (Modifier::super | Modifier::shift)) &&
                          std::ranges::find(terminalKeys, binding.key) != std::end(terminalKeys);
    if (!role && (editing || terminal))
        return QStringLiteral("that one belongs to copy, paste and friends. pick another.");
    if (role && action != Action::dictate && action != Action::command)
        return keyName + QStringLiteral(" works for dictation or a voice command.");
    // The action's own entry is skipped, so recording the shortcut it already has is accepted.
    for (const auto &[other, otherBinding] : m_bindings) {
        if (other != action && otherBinding.key == binding.key &&
            otherBinding.modifiers == binding.modifiers)
            return QStringLiteral("another talmora shortcut already uses that.");
    }
    // Comes last, so that access is requested only for a binding that passed the checks above.
    if (role && !m_keyMonitor.canListen() && !m_keyMonitor.requestListenAccess())
        return keyName +
               QStringLiteral(" needs key events, which a Wayland session without X takes away: "
                              "try again in an X session. if your desktop's dictation also "
                              "starts, turn off its ") +
               keyName + QStringLiteral(" shortcut.");
    return std::nullopt;
}

// A refusal keeps the old binding and leaves recording on, so another key can be tried at once.
void Shortcuts::validateBinding(Action action, const Binding &binding)
{
    if (std::optional<QString> message = refusal(action, binding)) {
        setProblem(std::move(message));
        return;
    }
    reset();
    m_bindings[action] = binding;
    Q_EMIT bindingsChanged();
    setRecording(std::nullopt);
    // The old problem is cleared before registering, because `registerHotKeys` may set a new one
    // that has to remain. Storing also comes first, so the choice is kept even when registration
    // fails.
    setProblem(std::nullopt);
    storeBindings();
    registerHotKeys(false);
}

// Does nothing without a chord monitor, so release, withdrawal and `reset` can all call it. A
// withdrawal may run inside that monitor's own callback, so removal from there has to keep
// working.
void Shortcuts::removeFnChordMonitor()
{
    if (m_fnChordMonitor)
        m_keyMonitor.removeMonitor(*m_fnChordMonitor);
    m_fnChordMonitor.reset();
}

QString Shortcuts::label(Action action) const
{
    const auto found = m_bindings.find(action);
    if (found == m_bindings.end())
        return {};
    return displayText(found->second.modifiers, found->second.character);
}

QStringList Shortcuts::keyCaps(Action action) const
{
    const auto found = m_bindings.find(action);
    if (found == m_bindings.end())
        return {};
    const QString &character = found->second.character;
    // The key that holds the Fn role keeps the desktop's name for it ("Right Ctrl"), the one
    // every other text shows.
    const bool lowerCase = character.size() > 1 && !usesFnRole(found->second);
    // Longer names are lowered, so "Space" shows as "space" while the single letter "T" keeps its
    // capital.
    return modifierCaps(found->second.modifiers) << (lowerCase ? character.toLower() : character);
}

// Only modifier caps are replaced: Ctrl+Alt+Space reads "control alt space", while "Right Ctrl"
// has no entry in the table and stays as it is.
QString Shortcuts::spokenKeyCaps(Action action) const
{
    QStringList words;
    for (const QString &cap : keyCaps(action)) {
        const auto *name = std::ranges::find(modifierNames, cap, &ModifierName::cap);
        words.append(name != std::end(modifierNames) ? name->spoken : cap);
    }
    return words.join(QLatin1Char(' '));
}

bool Shortcuts::usesFn() const
{
    return std::ranges::any_of(m_bindings,
                               [](const auto &entry) { return usesFnRole(entry.second); });
}

} // namespace talmora
