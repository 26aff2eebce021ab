#pragma once

#include "Audio/AudioCapture.h"
#include "Meeting/MeetingRecording.h"
#include "fake/FakeAudioInput.h"

#include <QList>

#include <optional>

namespace talmora {

// A recorder that reports what the test tells it to: updates and the end of recognition
// through the session's own callbacks, a scripted start and the final segments of finish.
class FakeMeetingRecording final : public MeetingRecording
{
public:
    FakeMeetingRecording(UpdateHandler onUpdate, EndHandler onEnded);

    AudioCapture &microphone() override { return m_microphone; }
    bool hearsSystemAudio() const override { return hears; }
    QCoro::Task<std::expected<void, MeetingFailure>>
    start(SpokenLanguage language, std::optional<QByteArray> microphone) override;
    void stopCapture() override { ++stops; }
    QCoro::Task<QList<MeetingSegment>> finish() override;
    QCoro::Task<> cancel() override;

    void update(const QList<MeetingSegment> &segments, const QString &volatileText)
    {
        m_onUpdate(segments, volatileText);
    }
    void end() { m_onEnded(); }

    std::optional<MeetingFailure> startFailure;
    // Unset: finish gives no segments, so the session keeps those it heard live.
    std::optional<QList<MeetingSegment>> finalSegments;
    bool hears = false;
    // What the last start was given.
    std::optional<SpokenLanguage> language;
    std::optional<QByteArray> startedMicrophone;
    int starts = 0;
    int stops = 0;
    int cancels = 0;
    int finishes = 0;

private:
    UpdateHandler m_onUpdate;
    EndHandler m_onEnded;
    FakeAudioInput m_input;
    AudioCapture m_microphone{m_input};
};

} // namespace talmora
