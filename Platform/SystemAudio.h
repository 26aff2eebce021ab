#pragma once

#include "AudioBuffer.h"

#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace talmora {

// What the machine plays: a recording of the current default output, and notice when the
// default output changes to another device.
class SystemAudio
{
public:
    // Why the output could not be recorded, in the platform's words (for the log only).
    struct Error
    {
        QString description;
    };

    // Called on the platform's audio thread, one buffer at a time and never after the
    // recording or the watch is destroyed.
    using BufferHandler = std::function<void(const SharedAudioBuffer &buffer)>;
    using ChangeHandler = std::function<void()>;

    // Destroying a handle stops it and waits for a handler that is running.
    class Handle
    {
    public:
        virtual ~Handle() = default;
    };

    virtual ~SystemAudio() = default;

    // Records the default output as it is now, mixed down to one channel.
    virtual std::expected<std::unique_ptr<Handle>, Error>
    recordDefaultOutput(BufferHandler onBuffer) = 0;

    // Calls onChange whenever the default output becomes another device.
    virtual std::expected<std::unique_ptr<Handle>, Error>
    watchDefaultOutput(ChangeHandler onChange) = 0;

    // The process's system audio: the installed one, else the desktop's audio server.
    static SystemAudio &shared();
    // Replaces the process's system audio (tests install a fake); the caller keeps ownership.
    static void install(SystemAudio *audio);
};

} // namespace talmora
