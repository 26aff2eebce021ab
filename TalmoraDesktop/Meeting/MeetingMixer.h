#pragma once

#include "AudioBuffer.h"
#include "Meeting/MeetingResampler.h"

#include <deque>
#include <memory>
#include <mutex>

namespace talmora {

// Mixes the microphone with the machine's own audio into the recogniser's format. The
// microphone drives the timeline: each microphone buffer yields one mixed buffer of its
// length, to which the machine audio waiting in a short queue is added.
//
// appendSystem runs on the system-audio tap's queue and mix on the microphone's recording
// thread; each resampler belongs to one of them, and the lock guards only the queue and heard.
class MeetingMixer
{
public:
    // A sample louder than this counts as audible machine audio.
    static constexpr float audibleLevel = 0.001f;

    // None when the recogniser's format has no usable sample rate.
    static std::unique_ptr<MeetingMixer> make(AudioFormat recognizerFormat);

    void appendSystem(const SharedAudioBuffer &buffer);
    // The mixed buffer in the recogniser's format, or nothing when the buffer could not be
    // converted.
    SharedAudioBuffer mix(const SharedAudioBuffer &buffer);

    // Whether audible machine audio has arrived; never goes back to false.
    bool heard() const;
    // Machine-audio samples waiting for the microphone.
    qsizetype waitingSamples() const;

private:
    explicit MeetingMixer(AudioFormat recognizerFormat);

    const AudioFormat m_mono;
    MeetingResampler m_microphone;
    MeetingResampler m_systemAudio;
    MeetingResampler m_recognizer;
    mutable std::mutex m_lock;
    std::deque<float> m_system;
    bool m_heard = false;
};

} // namespace talmora
