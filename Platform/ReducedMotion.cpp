/*
 * Answers whether motion is reduced and passes on changes, both through whichever setting is
 * current when called.
 */
#include "ReducedMotion.h"

#include "linux/GnomeReducedMotion.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<ReducedMotion *> installedMotion{nullptr};
}

ReducedMotion &ReducedMotion::shared()
{
    if (ReducedMotion *installed = installedMotion.load())
        return *installed;
    static GnomeReducedMotion desktopMotion;
    return desktopMotion;
}

void ReducedMotion::install(ReducedMotion *motion)
{
    installedMotion.store(motion);
}

bool ReducedMotion::keepsStill(bool asked)
{
    // A caller that asks for stillness gets it without the desktop's setting being consulted or
    // built.
    return asked || shared().isReduced();
}

void ReducedMotion::follow(QObject *receiver, const std::function<void()> &changed)
{
    // The connection stays with the object shared() returns now, and ends when the receiver is
    // destroyed.
    connect(&shared(), &ReducedMotion::reducedChanged, receiver, [changed] { changed(); });
}

} // namespace talmora
