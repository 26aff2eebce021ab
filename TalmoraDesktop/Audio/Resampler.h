#pragma once

#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

// libspeexdsp's resampler state; its header stays in the .cpp.
struct SpeexResamplerState_;

namespace talmora {

// A sample-rate converter for float audio with interleaved channels (libspeexdsp). It keeps
// its filter state between calls, so a stream cut into buffers converts exactly as in one
// piece; the filter's start-up delay is skipped, so output begins with the first input.
class Resampler
{
public:
    // Quality 0 to 10; 4 is speexdsp's default for voice.
    Resampler(quint32 inputRate, quint32 outputRate, int channels = 1, int quality = 4);
    ~Resampler();
    Resampler(Resampler &&) noexcept;
    Resampler &operator=(Resampler &&) noexcept;

    // False when the library refused the rates or channel count; process then gives nothing.
    bool isValid() const { return m_state != nullptr; }

    quint32 inputRate() const { return m_inputRate; }
    quint32 outputRate() const { return m_outputRate; }
    int channels() const { return m_channels; }

    // The most frames process can give for inputFrames frames of input.
    qsizetype outputCapacity(qsizetype inputFrames) const;

    // Converts every frame of input and appends the output to output.
    void process(std::span<const float> input, std::vector<float> &output);

    // Forgets the stream so far (the next input starts a new one).
    void reset();

private:
    struct StateDeleter
    {
        void operator()(SpeexResamplerState_ *state) const;
    };

    std::unique_ptr<SpeexResamplerState_, StateDeleter> m_state;
    quint32 m_inputRate = 0;
    quint32 m_outputRate = 0;
    int m_channels = 1;
};

} // namespace talmora
