/*
 * Selects the system audio on each call, so an install takes effect at the next shared() and null
 * brings the desktop's back.
 */
#include "SystemAudio.h"

#include "linux/PulseSystemAudio.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<SystemAudio *> installedAudio{nullptr};
}

SystemAudio &SystemAudio::shared()
{
    if (SystemAudio *audio = installedAudio.load())
        return *audio;
    static PulseSystemAudio desktopAudio;
    return desktopAudio;
}

void SystemAudio::install(SystemAudio *audio)
{
    installedAudio.store(audio);
}

} // namespace talmora
