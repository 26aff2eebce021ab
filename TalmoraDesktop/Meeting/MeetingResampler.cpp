/*
 * Converts a buffer in two steps: its channels are mixed down, then the mono samples go through a
 * converter if the rates differ. Before these steps prepare checks whether the setup made for
 * earlier buffers still fits, so the incoming format may change between calls.
 */
#include "Meeting/MeetingResampler.h"

#include "Audio/Resampler.h"

#include <cmath>

namespace talmora {

MeetingResampler::MeetingResampler(AudioFormat output) : m_output(output) {}

MeetingResampler::~MeetingResampler() = default;

SharedAudioBuffer MeetingResampler::convert(const SharedAudioBuffer &buffer)
{
    if (!buffer)
        return nullptr;
    if (buffer->format() == m_output)
        return buffer;
    if (!prepare(buffer->format()))
        return nullptr;

    const std::vector<float> mono = buffer->mixedDown();
    const std::vector<float> *samples = &mono;
    if (m_converter) {
        const double ratio = m_output.sampleRate / buffer->format().sampleRate;
        m_scratch.clear();
        // Room for the expected output plus 32 samples: 4800 samples from 48000 to 24000 reserve
        // 2400 + 32 = 2432. Clearing m_scratch keeps its memory for the next buffer.
        m_scratch.reserve(static_cast<std::size_t>(std::trunc(double(mono.size()) * ratio)) + 32);
        m_converter->process(mono, m_scratch);
        samples = &m_scratch;
    }
    if (samples->empty())
        return nullptr;
    return AudioBuffer::fromInterleaved(m_output, *samples);
}

// Makes a new converter whenever the incoming format differs from the one it was made for.
bool MeetingResampler::prepare(const AudioFormat &input)
{
    if (m_input == input)
        return true;
    // Forgotten first and set again only at the end, so after a failure the next buffer starts a
    // new attempt.
    m_input.reset();
    m_converter.reset();
    const bool usable = m_output.channelCount == 1 && input.channelCount > 0 &&
                        input.sampleRate >= 1 && m_output.sampleRate >= 1;
    if (!usable)
        return false;
    const auto inputRate = static_cast<quint32>(input.sampleRate);
    const auto outputRate = static_cast<quint32>(m_output.sampleRate);
    if (inputRate != outputRate) {
        auto converter = std::make_unique<Resampler>(inputRate, outputRate);
        if (!converter->isValid())
            return false;
        m_converter = std::move(converter);
    }
    m_input = input;
    return true;
}

} // namespace talmora
