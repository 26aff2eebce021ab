/*
 * Resolves the process's hot keys; the desktop object is built on first use, and not at all while
 * another is installed.
 */
#include "HotKeys.h"

#include "linux/X11HotKeys.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<HotKeys *> installedHotKeys{nullptr};
}

HotKeys &HotKeys::shared()
{
    if (HotKeys *hotKeys = installedHotKeys.load())
        return *hotKeys;
    static X11HotKeys desktopHotKeys;
    return desktopHotKeys;
}

void HotKeys::install(HotKeys *hotKeys)
{
    installedHotKeys.store(hotKeys);
}

} // namespace talmora
