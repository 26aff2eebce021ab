#pragma once

#include "Audio/AudioCapture.h"
#include "Audio/SystemAudioTap.h"
#include "Meeting/MeetingAnalyzer.h"
#include "Meeting/MeetingMixer.h"
#include "Meeting/MeetingRecording.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace talmora {

class AudioInput;
class SpeechRecognizer;
class SystemAudio;

// Records one meeting and recognises it on the device: the microphone and the machine's own
// audio, mixed, into the meeting analyzer. Reports every result with all final segments so far
// and the current volatile text. Its operations belong to the owner's thread; audio and
// results run on threads of their own and never take the recorder's lock for long.
class MeetingRecorder final : public MeetingRecording,
                              public std::enable_shared_from_this<MeetingRecorder>
{
public:
    // The longest finish waits for the last results before it cancels recognition.
    static constexpr std::chrono::seconds finishTimeout{15};

    // How the sources are started, and the platform pieces the recorder works with.
    struct Environment
    {
        std::function<std::expected<void, AudioCapture::Error>(AudioCapture &)> startMicrophone;
        std::function<std::expected<void, SystemAudioTap::Unavailable>(SystemAudioTap &,
                                                                       SystemAudioTap::Sink)>
            startSystemAudio;
        AudioInput *audioInput = nullptr;
        SystemAudio *systemAudio = nullptr;
        SpeechRecognizer *recognizer = nullptr;
        std::chrono::milliseconds finishBound = finishTimeout;

        static Environment live();
    };

    static std::shared_ptr<MeetingRecorder> make(Environment environment, UpdateHandler onUpdate,
                                                 EndHandler onEnded);
    ~MeetingRecorder() override;

    AudioCapture &microphone() override { return m_microphone; }
    bool hearsSystemAudio() const override;
    QCoro::Task<std::expected<void, MeetingFailure>>
    start(SpokenLanguage language, std::optional<QByteArray> microphone) override;
    void stopCapture() override;
    QCoro::Task<QList<MeetingSegment>> finish() override;
    QCoro::Task<> cancel() override;

private:
    MeetingRecorder(Environment environment, UpdateHandler onUpdate, EndHandler onEnded);

    bool isEnding() const;
    std::shared_ptr<MeetingAnalyzer> stopAndTake();
    void handleResult(const MeetingAnalyzer::Result &result);
    void resultsEnded();

    const Environment m_environment;
    const UpdateHandler m_onUpdate;
    const EndHandler m_onEnded;
    AudioCapture m_microphone;
    SystemAudioTap m_systemAudio;

    mutable std::mutex m_lock;
    std::shared_ptr<MeetingMixer> m_mixer;
    std::shared_ptr<MeetingAnalyzer> m_analyzer;
    // The analyzer's input is open: the raw sink may still yield to it.
    bool m_input = false;
    QList<MeetingSegment> m_segments;
    MeetingSegment m_volatile;
    bool m_ending = false;
};

} // namespace talmora
