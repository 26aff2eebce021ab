#pragma once

#include "AudioInput.h"

namespace talmora {

// Microphones through Qt Multimedia (QMediaDevices, QAudioSource), which talks to PulseAudio
// or PipeWire's PulseAudio server. Each recording runs on its own thread.
class QtAudioInput final : public AudioInput
{
public:
    QList<Device> inputDevices() override;
    std::expected<std::unique_ptr<Recording>, StartError>
    start(const std::optional<QByteArray> &deviceId, qsizetype framesPerBuffer,
          BufferHandler onBuffer, LossHandler onLoss) override;
};

} // namespace talmora
