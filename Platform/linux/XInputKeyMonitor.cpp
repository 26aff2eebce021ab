#include "linux/XInputKeyMonitor.h"

#include "ShortcutsLog.h"
#include "linux/KeyCodes.h"
#include "linux/XInputRawEvents.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <map>
#include <set>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

// Xlib's core event names would shadow QEvent's; this file reads raw events only.
#undef KeyPress
#undef KeyRelease

namespace talmora {

namespace {

// The event flag a modifier keysym holds; 0 for Caps Lock (a modifier key without one of the
// four flags) and absent for keys that are no modifier.
std::optional<quint64> modifierFlag(KeySym keysym)
{
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
        return Modifier::shift;
    case XK_Control_L:
    case XK_Control_R:
        return Modifier::ctrl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return Modifier::alt;
    case XK_Super_L:
    case XK_Super_R:
        return Modifier::super;
    case XK_Caps_Lock:
        return 0;
    default:
        return std::nullopt;
    }
}

// The keysym a shortcut knows the key by: its first layout's, or where that layout is not Latin
// (Cyrillic, Greek), the first Latin layout's on the same key, as the desktop's own shortcuts
// read it.
KeySym shortcutKeysym(Display *display, int keycode)
{
    const KeySym first = XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0);
    if (first < 0x100 || KeyCodes::key(quint32(first)))
        return first;
    for (int group = 1; group < XkbNumKbdGroups; ++group) {
        const KeySym latin = XkbKeycodeToKeysym(display, KeyCode(keycode), group, 0);
        if (latin != NoSymbol && latin < 0x100 && KeyCodes::key(quint32(latin)))
            return latin;
    }
    return first;
}

} // namespace

struct XInputKeyMonitor::Private
{
    struct Global
    {
        int mask;
        std::function<void(const KeyEvent &)> handler;
    };
    struct Local
    {
        int mask;
        std::function<bool(const KeyEvent &)> handler;
    };

    XInputRawEvents raw{{XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress}};
    std::map<Token, Global> global;
    std::map<Token, Local> local;
    Token next = 1;
    // Modifier keys down on the desktop (raw events) and in our own windows (Qt's events).
    std::map<int, quint64> heldRaw;
    std::map<int, quint64> heldLocal;
    // The key press a shortcut override already handed to the local monitors.
    std::optional<std::pair<quint32, quint64>> dispatched;
    bool dispatchedConsumed = false;

    bool listening() const { return raw.isListening(); }

    // A key event from an X key code: its key number, characters and the modifiers held
    // after it (mac-style: a modifier going down counts itself).
    std::optional<KeyEvent> translate(int keycode, bool isDown, std::map<int, quint64> &held)
    {
        const KeySym keysym = shortcutKeysym(raw.display(), keycode);
        const std::optional<quint64> flag = modifierFlag(keysym);
        if (flag) {
            if (isDown)
                held[keycode] = *flag;
            else
                held.erase(keycode);
        } else if (!isDown) {
            return std::nullopt;
        }
        KeyEvent event;
        event.type = flag ? KeyEvent::Type::flagsChanged : KeyEvent::Type::keyDown;
        event.keyCode = KeyCodes::key(quint32(keysym)).value_or(KeyEvent::unknownKey);
        event.isDown = isDown;
        event.characters = KeyCodes::characters(event.keyCode);
        event.name = KeyCodes::name(event.keyCode);
        for (const auto &[_, heldFlag] : held)
            event.modifierFlags |= heldFlag;
        return event;
    }

    // A pointer button (or a wheel step) with the modifiers held on the desktop.
    KeyEvent button() const
    {
        KeyEvent event;
        event.type = KeyEvent::Type::buttonDown;
        event.keyCode = KeyEvent::unknownKey;
        for (const auto &[_, heldFlag] : heldRaw)
            event.modifierFlags |= heldFlag;
        return event;
    }

    void deliverGlobal(const KeyEvent &event)
    {
        // A handler may add or remove monitors: deliver to the ones present now.
        std::vector<Token> tokens;
        for (const auto &[token, monitor] : global) {
            if (monitor.mask & KeyMonitor::maskOf(event))
                tokens.push_back(token);
        }
        for (const Token token : tokens) {
            if (const auto found = global.find(token); found != global.end())
                found->second.handler(event);
        }
    }

    bool deliverLocal(const KeyEvent &event)
    {
        std::vector<Token> tokens;
        for (const auto &[token, monitor] : local) {
            if (monitor.mask & KeyMonitor::maskOf(event))
                tokens.push_back(token);
        }
        for (const Token token : tokens) {
            const auto found = local.find(token);
            if (found != local.end() && found->second.handler(event))
                return true;
        }
        return false;
    }
};

XInputKeyMonitor::XInputKeyMonitor(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    if (const std::optional<XInputRawEvents::Failure> failure = d->raw.failure())
        qCWarning(shortcutsLog, "%s: keys cannot be watched", XInputRawEvents::describe(*failure));
    connect(&d->raw, &XInputRawEvents::pending, this, &XInputKeyMonitor::readEvents);
}

XInputKeyMonitor::~XInputKeyMonitor() = default;

bool XInputKeyMonitor::canListen() const
{
    return d->listening();
}

std::optional<KeyMonitor::Token>
XInputKeyMonitor::addGlobalMonitor(int mask, std::function<void(const KeyEvent &)> handler)
{
    if (!d->listening())
        return std::nullopt;
    d->global.emplace(d->next, Private::Global{mask, std::move(handler)});
    return d->next++;
}

KeyMonitor::Token XInputKeyMonitor::addLocalMonitor(int mask,
                                                    std::function<bool(const KeyEvent &)> handler)
{
    if (d->local.empty() && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    d->local.emplace(d->next, Private::Local{mask, std::move(handler)});
    return d->next++;
}

void XInputKeyMonitor::removeMonitor(Token token)
{
    d->global.erase(token);
    if (d->local.erase(token) > 0 && d->local.empty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void XInputKeyMonitor::readEvents()
{
    for (const XInputRawEvents::Event &event : d->raw.takePending()) {
        if (event.type == XI_RawButtonPress) {
            d->deliverGlobal(d->button());
            continue;
        }
        if (event.type != XI_RawKeyPress && event.type != XI_RawKeyRelease)
            continue;
        const std::optional<KeyEvent> key =
            d->translate(event.detail, event.type == XI_RawKeyPress, d->heldRaw);
        if (key && !(event.repeat && key->type == KeyEvent::Type::flagsChanged))
            d->deliverGlobal(*key);
    }
}

bool XInputKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const std::pair<quint32, quint64> identity{keyEvent->nativeScanCode(), keyEvent->timestamp()};
    // Qt offers a press first to the focus object as a shortcut override (so a menu shortcut
    // does not swallow it) and then to the window: hand each press to the monitors once.
    if (type == QEvent::KeyPress && watched->isWindowType() && d->dispatched == identity)
        return d->dispatchedConsumed;
    if (type != QEvent::ShortcutOverride && !watched->isWindowType())
        return false;
    if (keyEvent->nativeScanCode() == 0 || keyEvent->isAutoRepeat())
        return false;
    const bool isDown = type != QEvent::KeyRelease;
    const std::optional<KeyEvent> key =
        d->translate(int(keyEvent->nativeScanCode()), isDown, d->heldLocal);
    const bool consumed = key && d->deliverLocal(*key);
    if (type == QEvent::ShortcutOverride) {
        d->dispatched = identity;
        d->dispatchedConsumed = consumed;
        if (consumed)
            event->accept();
        return consumed;
    }
    return consumed;
}

} // namespace talmora
