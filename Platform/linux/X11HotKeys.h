#pragma once

#include "HotKeys.h"

#include <memory>

namespace talmora {

// Hot keys as passive key grabs on the X root window, one per lock state (Caps Lock, Num Lock)
// so that a lock left on does not change the combination.
class X11HotKeys final : public HotKeys
{
    Q_OBJECT

public:
    // Opens a connection of its own to the display DISPLAY names.
    explicit X11HotKeys(QObject *parent = nullptr);
    ~X11HotKeys() override;

    std::expected<Ref, Error> registerHotKey(quint16 key, quint32 modifiers, Id id) override;
    void unregisterHotKey(Ref ref) override;

    // Whether a hot key of this process is held down: the X server then keeps the keyboard
    // grabbed for us until its release, and another client's grab is refused meanwhile.
    static bool holdsKeyboard();
    // Ends the keyboard grab that a held hot key of this process keeps (the server routes
    // every key to the grabbing connection until the key comes up, keys posted with XTest
    // included), so that keys posted now reach the focused window. The held keys count as
    // released from then on: their release goes to that window. Main thread only.
    static void endHeldGrabs();

private:
    struct Private;
    void readEvents();
    void endHeldGrab();

    std::unique_ptr<Private> d;
};

} // namespace talmora
