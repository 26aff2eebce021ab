/*
 * Supplies the process's key events. Installing nullptr makes `shared` fall back to the desktop's
 * object, which is created once and then reused.
 */
#include "KeyEvents.h"

#include "linux/XTestKeyEvents.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<KeyEvents *> installedKeyEvents{nullptr};
}

KeyEvents &KeyEvents::shared()
{
    if (KeyEvents *installed = installedKeyEvents.load())
        return *installed;
    static XTestKeyEvents desktopKeyEvents;
    return desktopKeyEvents;
}

void KeyEvents::install(KeyEvents *keyEvents)
{
    installedKeyEvents.store(keyEvents);
}

} // namespace talmora
