/*
 * Chooses the clipboard on each call: the installed one if set, else a desktop clipboard built the
 * first time it is needed.
 */
#include "Pasteboard.h"

#include "linux/QtPasteboard.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Pasteboard *> installedPasteboard{nullptr};
}

Pasteboard &Pasteboard::general()
{
    if (Pasteboard *installed = installedPasteboard.load())
        return *installed;
    static QtPasteboard desktopPasteboard;
    return desktopPasteboard;
}

void Pasteboard::install(Pasteboard *pasteboard)
{
    installedPasteboard.store(pasteboard);
}

} // namespace talmora
