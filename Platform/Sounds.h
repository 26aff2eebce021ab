#pragma once

#include <QByteArray>

#include <memory>

namespace talmora {

// Short sounds made from WAV bytes in memory and played on the desktop's audio output.
class Sounds
{
public:
    class Sound
    {
    public:
        virtual ~Sound() = default;
        // Plays from the start; a sound still playing starts over.
        virtual void play() = 0;
        virtual void stop() = 0;
        // Whether the output is playing the sound now.
        virtual bool isPlaying() const = 0;
    };

    virtual ~Sounds() = default;

    // Absent when the bytes are not a PCM WAV file or there is no audio output to play on.
    virtual std::unique_ptr<Sound> make(const QByteArray &wav) = 0;

    // The desktop's sounds, unless a test installed its own.
    static Sounds &shared();
    static void install(Sounds *sounds);
};

} // namespace talmora
