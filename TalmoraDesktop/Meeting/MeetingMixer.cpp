/*
 * Adds machine audio to microphone audio, sample by sample, and converts the sum for the
 * recogniser. appendSystem fills a queue in the mono format and mix takes from its front, so both
 * sides are resampled to one rate before they meet. Resampling is done outside the lock.
 */
#include "Meeting/MeetingMixer.h"

#include <algorithm>
#include <cmath>

namespace talmora {

std::unique_ptr<MeetingMixer> MeetingMixer::make(AudioFormat recognizerFormat)
{
    // NaN is not less than 1, so the range check alone would let it through.
    if (!std::isfinite(recognizerFormat.sampleRate) || recognizerFormat.sampleRate < 1)
        return nullptr;
    return std::unique_ptr<MeetingMixer>(new MeetingMixer(recognizerFormat));
}

MeetingMixer::MeetingMixer(AudioFormat recognizerFormat)
    : m_mono{recognizerFormat.sampleRate, 1}, m_microphone(m_mono), m_systemAudio(m_mono),
      m_recognizer(recognizerFormat)
{
}

void MeetingMixer::appendSystem(const SharedAudioBuffer &buffer)
{
    const SharedAudioBuffer converted = m_systemAudio.convert(buffer);
    if (!converted || converted->format().channelCount < 1)
        return;
    const auto samples = converted->channel(0);

    const std::lock_guard guard(m_lock);
    if (!m_heard) {
        m_heard = std::ranges::any_of(samples,
                                      [](float sample) { return std::abs(sample) > audibleLevel; });
    }
    m_system.insert(m_system.end(), samples.begin(), samples.end());
    // Without a microphone to drain it, the queue keeps at most two seconds and then only
    // the newest half second.
    const auto rate = static_cast<qsizetype>(m_mono.sampleRate);
    // At a rate of 16,000, a queue of more than 32,000 samples is cut to its last 8,000.
    if (std::ssize(m_system) > 2 * rate)
        m_system.erase(m_system.begin(), m_system.end() - rate / 2);
}

SharedAudioBuffer MeetingMixer::mix(const SharedAudioBuffer &buffer)
{
    const SharedAudioBuffer microphone = m_microphone.convert(buffer);
    if (!microphone || microphone->format().channelCount < 1)
        return nullptr;
    const auto input = microphone->channel(0);
    const auto frames = std::ssize(input);
    auto mixed = std::make_shared<AudioBuffer>(m_mono, frames);
    const auto output = mixed->channel(0);
    {
        const std::lock_guard guard(m_lock);
        // With 480 microphone frames and 300 samples waiting, the first 300 frames are summed and
        // the other 180 carry the microphone alone.
        const qsizetype waiting = std::min(frames, std::ssize(m_system));
        for (qsizetype frame = 0; frame < frames; ++frame) {
            const float sum =
                frame < waiting ? m_system[std::size_t(frame)] + input[frame] : input[frame];
            // Two loud signals can add up past full scale: 0.8 and 0.5 give 1.3, which is held at
            // 1.0.
            output[frame] = std::max(std::min(sum, 1.0f), -1.0f);
        }
        m_system.erase(m_system.begin(), m_system.begin() + waiting);
    }
    return m_recognizer.convert(mixed);
}

bool MeetingMixer::heard() const
{
    const std::lock_guard guard(m_lock);
    return m_heard;
}

qsizetype MeetingMixer::waitingSamples() const
{
    const std::lock_guard guard(m_lock);
    return std::ssize(m_system);
}

} // namespace talmora
