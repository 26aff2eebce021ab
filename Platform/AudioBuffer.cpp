/*
 * Keeps float audio in one vector, channel after channel, and converts it from interleaved input,
 * to mono and to 16-bit integers. The other methods reach the samples through `channel`, so the
 * layout is decided there and in the constructor.
 */
#include "AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace talmora {

// Negative counts become zero before the cast to an unsigned size, which would otherwise turn them
// into huge ones. The vector's size reads m_frameLength, so that member must stay declared before
// m_samples.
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
    // At least 1, so that the division below is defined for a format without channels.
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
    // With 480 frames, channel 1 covers samples 480 to 959. The index must be below the channel
    // count, as subspan does not check it.
    return std::span<float>(m_samples).subspan(static_cast<std::size_t>(index * m_frameLength),
                                               static_cast<std::size_t>(m_frameLength));
}

std::span<const float> AudioBuffer::channel(int index) const
{
    return std::span<const float>(m_samples).subspan(
        static_cast<std::size_t>(index * m_frameLength), static_cast<std::size_t>(m_frameLength));
}

std::vector<float> AudioBuffer::mixedDown() const
{
    if (m_format.channelCount <= 0)
        return std::vector<float>(static_cast<std::size_t>(m_frameLength), 0.0f);
    const auto first = channel(0);
    std::vector<float> mono(first.begin(), first.end());
    for (int index = 1; index < m_format.channelCount; ++index) {
        const auto samples = channel(index);
        for (std::size_t frame = 0; frame < mono.size(); ++frame)
            mono[frame] += samples[frame];
    }
    if (m_format.channelCount > 1) {
        const auto channels = static_cast<float>(m_format.channelCount);
        for (float &sample : mono)
            sample /= channels;
    }
    return mono;
}

std::vector<qint16> AudioBuffer::toInt16(std::span<const float> samples)
{
    std::vector<qint16> converted(samples.size());
    std::ranges::transform(samples, converted.begin(), [](float sample) {
        // Full scale is 32767 on both sides, so -32768 never occurs; 0.5 scales to 16383.5 and
        // rounds to 16384.
        return static_cast<qint16>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });
    return converted;
}

} // namespace talmora
