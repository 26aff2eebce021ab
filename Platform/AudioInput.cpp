/*
 * Hands out the process's audio input; the pointer is atomic, so `install` and `shared` may run on
 * different threads.
 */
#include "AudioInput.h"

#include "linux/QtAudioInput.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<AudioInput *> installedInput{nullptr};
}

AudioInput &AudioInput::shared()
{
    if (AudioInput *input = installedInput.load())
        return *input;
    static QtAudioInput desktopInput;
    return desktopInput;
}

void AudioInput::install(AudioInput *input)
{
    installedInput.store(input);
}

} // namespace talmora
