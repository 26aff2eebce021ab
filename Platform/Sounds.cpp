/*
 * Returns the installed sounds when there are any, else a desktop audio output that is built on
 * first use and then kept.
 */
#include "Sounds.h"

#include "linux/AudioSinkSounds.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Sounds *> installedSounds{nullptr};
}

Sounds &Sounds::shared()
{
    if (Sounds *sounds = installedSounds.load())
        return *sounds;
    static AudioSinkSounds desktopSounds;
    return desktopSounds;
}

void Sounds::install(Sounds *sounds)
{
    installedSounds.store(sounds);
}

} // namespace talmora
