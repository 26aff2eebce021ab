#pragma once

#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

namespace talmora {

// The shape of float audio: frames per second and channels per frame.
struct AudioFormat
{
    double sampleRate = 0;
    int channelCount = 0;

    friend bool operator==(const AudioFormat &, const AudioFormat &) = default;
};

// A block of float samples (nominally -1 to 1), one contiguous run per channel. Buffers are
// handed between threads through SharedAudioBuffer and are not changed once handed out.
class AudioBuffer
{
public:
    // frameLength frames of silence.
    AudioBuffer(AudioFormat format, qsizetype frameLength);

    // A buffer from frames whose channels are interleaved (the layout of most audio APIs); a
    // trailing partial frame is left out.
    static std::shared_ptr<AudioBuffer> fromInterleaved(AudioFormat format,
                                                        std::span<const float> samples);

    const AudioFormat &format() const { return m_format; }
    qsizetype frameLength() const { return m_frameLength; }

    std::span<float> channel(int index);
    std::span<const float> channel(int index) const;

    // The channels averaged into one, frame by frame.
    std::vector<float> mixedDown() const;

    // Samples as 16-bit integers, each limited to -1 to 1 first.
    static std::vector<qint16> toInt16(std::span<const float> samples);

private:
    AudioFormat m_format;
    qsizetype m_frameLength = 0;
    std::vector<float> m_samples;
};

using SharedAudioBuffer = std::shared_ptr<const AudioBuffer>;

} // namespace talmora
