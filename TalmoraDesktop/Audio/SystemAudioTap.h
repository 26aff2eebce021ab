#pragma once

#include "AudioBuffer.h"
#include "SystemAudio.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <expected>
#include <functional>
#include <memory>

namespace talmora {

// Captures everything the machine plays (the default output, mixed to one channel) for a
// meeting, and follows the user to another default output. Its work runs on its own serial
// queue; start and stop wait for the queue and must not be called from a consumer.
class SystemAudioTap final
{
public:
    // Called on the tap's queue, one buffer at a time.
    using Sink = std::function<void(const SharedAudioBuffer &buffer)>;

    struct Unavailable
    {
        QString message() const
        {
            return QStringLiteral(
                "this computer's audio could not be captured, so only the microphone is heard.");
        }
    };

    explicit SystemAudioTap(SystemAudio &audio);
    ~SystemAudioTap();
    SystemAudioTap(const SystemAudioTap &) = delete;
    SystemAudioTap &operator=(const SystemAudioTap &) = delete;

    std::expected<void, Unavailable> start(Sink sink);
    // Stops delivery and releases the recording; no buffer reaches the sink afterwards.
    void stop();

private:
    bool buildTap();
    void teardown();
    void restart();
    void deliver(const SharedAudioBuffer &buffer, quint64 tapGeneration);
    void runOnQueue(const std::function<void()> &work);

    SystemAudio &m_audio;
    QThread m_queue;
    // Lives on m_queue: the target of everything that runs there.
    std::unique_ptr<QObject> m_queueContext;
    Sink m_sink;
    std::unique_ptr<SystemAudio::Handle> m_tap;
    std::unique_ptr<SystemAudio::Handle> m_outputListener;
    // Buffers of a torn-down recording, still on their way to the queue, are dropped.
    quint64 m_tapGeneration = 0;
};

} // namespace talmora
