#include "AudioBuffer.h"

#include <algorithm>

namespace talmora {

AudioBuffer::AudioBuffer(AudioFormat format, qsizetype frameLength)
    : m_format(format), m_frameLength(std::max<qsizetype>(frameLength, 0)),
      m_samples(static_cast<std::size_t>(m_frameLength) *
                    static_cast<std::size_t>(std::max(format.channelCount, 0)),
                0.0f)
{
}

std::shared_ptr<AudioBuffer> AudioBuffer::fromInterleaved(AudioFormat format,
                                                          std::span<const float> samples)
{
    const int channels = std::max(format.channelCount, 1);
    const auto frames = static_cast<qsizetype>(samples.size()) / channels;
    auto buffer = std::make_shared<AudioBuffer>(format, frames);
    for (int c = 0; c < format.channelCount; ++c) {
        float *out = buffer->channel(c).data();
        for (qsizetype f = 0; f < frames; ++f)
            out[f] = samples[static_cast<std::size_t>(f * channels + c)];
    }
    return buffer;
}

std::span<float> AudioBuffer::channel(int index)
{
    return std::span<float>(m_samples).subspan(static_cast<std::size_t>(index * m_frameLength),
                                               static_cast<std::size_t>(m_frameLength));
}

std::span<const float> AudioBuffer::channel(int index) const
{
    return std::span<const float>(m_samples).subspan(
        static_cast<std::size_t>(index * m_frameLength), static_cast<std::size_t>(m_frameLength));
}

} // namespace talmora
