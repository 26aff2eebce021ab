/*
 * Converts interleaved float audio between two sample rates through one speexdsp state, which the
 * constructor creates and process feeds. The state stays null when the settings are refused, and
 * the methods that need it return early then. Buffers of one stream must arrive in order, because
 * the filter's memory runs on from one process call to the next until reset.
 */
#include "Audio/Resampler.h"

#include <speex/speex_resampler.h>

#include <cmath>

namespace talmora {

void Resampler::StateDeleter::operator()(SpeexResamplerState *state) const
{
    speex_resampler_destroy(state);
}

Resampler::Resampler(quint32 inputRate, quint32 outputRate, int channels, int quality)
    : m_inputRate(inputRate), m_outputRate(outputRate), m_channels(channels)
{
    if (inputRate == 0 || outputRate == 0 || channels < 1)
        return;
    int error = RESAMPLER_ERR_SUCCESS;
    SpeexResamplerState *state = speex_resampler_init(static_cast<spx_uint32_t>(channels),
                                                      inputRate, outputRate, quality, &error);
    if (!state || error != RESAMPLER_ERR_SUCCESS)
        return;
    speex_resampler_skip_zeros(state);
    m_state.reset(state);
}

Resampler::~Resampler() = default;
Resampler::Resampler(Resampler &&) noexcept = default;
Resampler &Resampler::operator=(Resampler &&) noexcept = default;

qsizetype Resampler::outputCapacity(qsizetype inputFrames) const
{
    if (m_inputRate == 0)
        return 0;
    // Rounds up and adds a spare frame: 1024 frames from 48000 to 16000 Hz give ceil(341.33) + 1 =
    // 343.
    const double frames = std::ceil(static_cast<double>(inputFrames) * m_outputRate / m_inputRate);
    return static_cast<qsizetype>(frames) + 1;
}

void Resampler::process(std::span<const float> input, std::vector<float> &output)
{
    if (!m_state)
        return;
    SpeexResamplerState *state = m_state.get();
    const auto channels = static_cast<std::size_t>(m_channels);
    // Whole frames only: 7 stereo samples count as 3 frames and the last sample is ignored.
    std::size_t inputFrames = input.size() / channels;
    const float *in = input.data();
    while (inputFrames > 0) {
        const std::size_t start = output.size();
        const auto room =
            static_cast<std::size_t>(outputCapacity(static_cast<qsizetype>(inputFrames))) + 16;
        // Grows for the largest result behind what output already holds; the second resize cuts it
        // back to the frames written.
        output.resize(start + room * channels);
        auto inLength = static_cast<spx_uint32_t>(inputFrames);
        auto outLength = static_cast<spx_uint32_t>(room);
        const int error = channels == 1
                              ? speex_resampler_process_float(state, 0, in, &inLength,
                                                              output.data() + start, &outLength)
                              : speex_resampler_process_interleaved_float(
                                    state, in, &inLength, output.data() + start, &outLength);
        output.resize(start + outLength * channels);
        // If the library takes no input, another pass would loop forever, so the remaining frames
        // are dropped.
        if (error != RESAMPLER_ERR_SUCCESS || inLength == 0)
            return;
        in += inLength * channels;
        inputFrames -= inLength;
    }
}

void Resampler::reset()
{
    if (!m_state)
        return;
    SpeexResamplerState *state = m_state.get();
    speex_resampler_reset_mem(state);
    // Clearing the memory brings the start-up delay back, so it is skipped again.
    speex_resampler_skip_zeros(state);
}

} // namespace talmora
