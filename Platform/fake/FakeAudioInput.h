#pragma once

#include "AudioInput.h"

#include <mutex>

namespace talmora {

// Input devices held in memory. A test pushes buffers into the running recording with
// deliver, from whichever thread plays the platform's audio thread.
class FakeAudioInput final : public AudioInput
{
public:
    FakeAudioInput();

    QList<Device> inputDevices() override;
    std::expected<std::unique_ptr<Recording>, StartError>
    start(const std::optional<QByteArray> &deviceId, qsizetype framesPerBuffer,
          BufferHandler onBuffer, LossHandler onLoss) override;

    // The first device is the default input; no devices means no input at all.
    void setDevices(QList<Device> devices);
    void setFormat(AudioFormat format);
    // The next start fails with error (once).
    void failNextStart(StartError error);

    // Hands buffer to the running recording on the calling thread; false when none runs.
    bool deliver(const SharedAudioBuffer &buffer);
    // The running recording's device goes away; false when none runs.
    bool loseDevice();

    int runningRecordings() const;
    int startCount() const;
    std::optional<QByteArray> lastDeviceId() const;
    qsizetype lastFramesPerBuffer() const;

private:
    class FakeRecording;
    friend class FakeRecording;

    mutable std::recursive_mutex m_mutex;
    QList<Device> m_devices;
    AudioFormat m_format{48000, 1};
    std::optional<StartError> m_nextError;
    FakeRecording *m_running = nullptr;
    int m_runningCount = 0;
    int m_startCount = 0;
    std::optional<QByteArray> m_lastDeviceId;
    qsizetype m_lastFramesPerBuffer = 0;
};

} // namespace talmora
