#include "linux/X11HotKeys.h"

#include "ShortcutsLog.h"
#include "linux/KeyCodes.h"
#include "linux/X11Display.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace talmora {

namespace {

unsigned int xModifiers(quint32 modifiers)
{
    unsigned int mask = 0;
    if (modifiers & Modifier::ctrl)
        mask |= ControlMask;
    if (modifiers & Modifier::shift)
        mask |= ShiftMask;
    if (modifiers & Modifier::alt)
        mask |= Mod1Mask;
    if (modifiers & Modifier::super)
        mask |= Mod4Mask;
    return mask;
}

// The modifier bit that Num Lock sets: usually Mod2, but the keymap decides.
unsigned int numLockMask(Display *display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(display);
    unsigned int mask = 0;
    for (int modifier = 0; map && numLock != 0 && modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
        }
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

// The hot keys held down across this process's objects; read by the secure-input check.
std::atomic<int> heldHotKeys{0};

// The hot keys of this process, so that posting keys can end the grab of any of them.
std::set<X11HotKeys *> &liveHotKeys()
{
    static std::set<X11HotKeys *> live;
    return live;
}

} // namespace

struct X11HotKeys::Private
{
    struct Grab
    {
        int keycode = 0;
        unsigned int modifiers = 0;
        Id id;
    };

    X11Display display;
    Window root = 0;
    unsigned int numLock = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<Ref, Grab> grabs;
    // The grabs whose key is down, by key code, so a release matches its press even when a
    // modifier came up first. A grab given up while its key is down has no id left: the server
    // keeps the keyboard grabbed for us until that key's release all the same.
    using Held = std::map<int, std::optional<Id>>;
    Held down;

    void press(int keycode, Id id)
    {
        if (down.insert_or_assign(keycode, id).second)
            ++heldHotKeys;
    }
    void releaseWhere(const std::function<bool(const Held::value_type &)> &which)
    {
        heldHotKeys -= int(std::erase_if(down, which));
    }
    Ref next = 1;

    std::array<unsigned int, 4> lockVariants() const
    {
        return {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock};
    }

    void ungrab(const Grab &grab)
    {
        for (const unsigned int locks : lockVariants())
            XUngrabKey(display.get(), grab.keycode, grab.modifiers | locks, root);
    }
};

X11HotKeys::X11HotKeys(QObject *parent) : HotKeys(parent), d(std::make_unique<Private>())
{
    if (!d->display.isOpen()) {
        qCWarning(shortcutsLog) << "no X display: global shortcuts are unavailable";
        return;
    }
    Display *display = d->display.get();
    liveHotKeys().insert(this);
    d->root = DefaultRootWindow(display);
    d->numLock = numLockMask(display);
    // Key repeat then sends presses only, not a release before each of them.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    d->notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &X11HotKeys::readEvents);
}

X11HotKeys::~X11HotKeys()
{
    liveHotKeys().erase(this);
    for (const auto &[_, grab] : d->grabs)
        d->ungrab(grab);
    d->releaseWhere([](const auto &) { return true; });
}

bool X11HotKeys::holdsKeyboard()
{
    return heldHotKeys.load() > 0;
}

void X11HotKeys::endHeldGrabs()
{
    for (X11HotKeys *hotKeys : liveHotKeys())
        hotKeys->endHeldGrab();
}

void X11HotKeys::endHeldGrab()
{
    if (d->down.empty())
        return;
    XUngrabKeyboard(d->display.get(), CurrentTime);
    XSync(d->display.get(), False);
    std::vector<Id> released;
    for (const auto &[_, id] : d->down) {
        if (id)
            released.push_back(*id);
    }
    d->releaseWhere([](const auto &) { return true; });
    // Told after the caller's posting, not in the middle of it.
    QTimer::singleShot(0, this, [this, released] {
        for (const Id &id : released)
            Q_EMIT hotKeyEvent(id, false);
    });
}

std::expected<HotKeys::Ref, HotKeys::Error> X11HotKeys::registerHotKey(quint16 key,
                                                                       quint32 modifiers, Id id)
{
    if (!d->display.isOpen())
        return std::unexpected(Error::unavailable);
    Display *display = d->display.get();
    const std::optional<quint32> keysym = KeyCodes::keysym(key);
    const KeyCode keycode = keysym ? XKeysymToKeycode(display, *keysym) : 0;
    if (keycode == 0)
        return std::unexpected(Error::noSuchKey);
    const Private::Grab grab{keycode, xModifiers(modifiers), id};
    for (const auto &[_, held] : d->grabs) {
        if (held.keycode == grab.keycode && held.modifiers == grab.modifiers)
            return std::unexpected(Error::inUse);
    }
    std::optional<X11Error> error;
    {
        X11Display::ErrorTrap trap(d->display);
        for (const unsigned int locks : d->lockVariants())
            XGrabKey(display, keycode, grab.modifiers | locks, d->root, False, GrabModeAsync,
                     GrabModeAsync);
        error = trap.check();
    }
    // The round trip may have queued events that the socket will not announce again.
    QTimer::singleShot(0, this, &X11HotKeys::readEvents);
    if (error) {
        // Another client holds at least one lock variant (BadAccess): give back the others.
        d->ungrab(grab);
        XFlush(display);
        return std::unexpected(Error::inUse);
    }
    const Ref ref = d->next++;
    d->grabs.emplace(ref, grab);
    return ref;
}

void X11HotKeys::unregisterHotKey(Ref ref)
{
    const auto found = d->grabs.find(ref);
    if (found == d->grabs.end())
        return;
    d->ungrab(found->second);
    // Once given back, the chord is free for any program: the server has taken the ungrab.
    XSync(d->display.get(), False);
    QTimer::singleShot(0, this, &X11HotKeys::readEvents);
    for (auto &[_, id] : d->down) {
        if (id == found->second.id)
            id.reset();
    }
    d->grabs.erase(found);
}

void X11HotKeys::readEvents()
{
    Display *display = d->display.get();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        const int keycode = int(event.xkey.keycode);
        if (event.type == KeyRelease) {
            const auto pressed = d->down.find(keycode);
            if (pressed == d->down.end())
                continue;
            const std::optional<Id> id = pressed->second;
            d->releaseWhere([&](const auto &entry) { return entry.first == keycode; });
            if (id)
                Q_EMIT hotKeyEvent(*id, false);
            continue;
        }
        const unsigned int modifiers =
            event.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        for (const auto &[_, grab] : d->grabs) {
            if (grab.keycode == keycode && grab.modifiers == modifiers) {
                d->press(keycode, grab.id);
                Q_EMIT hotKeyEvent(grab.id, true);
                break;
            }
        }
    }
}

} // namespace talmora
