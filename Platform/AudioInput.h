#pragma once

#include "AudioBuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talmora {

// The microphones of the machine and recordings from one of them, as float buffers of a fixed
// frame count in the device's own rate and channel count.
class AudioInput
{
public:
    // An input device. The id is stable across reboots and hot-plugs (on PulseAudio the source
    // name), so a choice is stored and found by it, never by a position in the list.
    struct Device
    {
        QByteArray id;
        QString name;

        friend bool operator==(const Device &, const Device &) = default;
    };

    struct StartError
    {
        enum class Kind
        {
            // The requested device is not present (unplugged, renamed, never existed).
            deviceUnavailable,
            // No input device at all, or one without a usable format.
            noInput,
            // The platform refused to record; code and description are its own.
            failed,
        };

        Kind kind = Kind::failed;
        int code = 0;
        QString description;
    };

    // Called on the recording's own thread, one buffer at a time and never after the
    // recording is destroyed.
    using BufferHandler = std::function<void(const SharedAudioBuffer &buffer)>;
    // The recorded device went away, or the default input moved to another device while the
    // default is being recorded. Called at most once per recording, on any thread; no buffer
    // is handed out after it.
    using LossHandler = std::function<void()>;

    // A running recording; destroying it stops the recording and waits for a handler that
    // is running.
    class Recording
    {
    public:
        virtual ~Recording() = default;
        virtual AudioFormat format() const = 0;
    };

    virtual ~AudioInput() = default;

    // The input devices in the platform's order; empty when the list cannot be read.
    virtual QList<Device> inputDevices() = 0;

    // Records from the device with deviceId, or from the default input when none is given,
    // never from another device. Each buffer holds framesPerBuffer frames.
    virtual std::expected<std::unique_ptr<Recording>, StartError>
    start(const std::optional<QByteArray> &deviceId, qsizetype framesPerBuffer,
          BufferHandler onBuffer, LossHandler onLoss) = 0;

    // The process's audio input: the installed one, else the desktop's audio server.
    static AudioInput &shared();
    // Replaces the process's audio input (tests install a fake); the caller keeps ownership.
    static void install(AudioInput *input);
};

} // namespace talmora
