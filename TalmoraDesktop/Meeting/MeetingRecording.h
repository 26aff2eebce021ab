#pragma once

#include "Meeting/MeetingFailure.h"
#include "Notes/MeetingSegment.h"
#include "Vocabulary/SpokenLanguage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace talmora {

class AudioCapture;

// How the meeting session reaches the recorder of a running meeting. Every operation belongs
// to the session's thread; the recorder reports from a thread of its own.
class MeetingRecording
{
public:
    // All final segments so far and the current volatile text; any thread.
    using UpdateHandler =
        std::function<void(const QList<MeetingSegment> &segments, const QString &volatileText)>;
    // Recognition ended on its own while recording; any thread, once.
    using EndHandler = std::function<void()>;

    virtual ~MeetingRecording() = default;

    // The microphone source; the session restarts it when the audio configuration changes.
    virtual AudioCapture &microphone() = 0;
    // Whether audible machine audio has arrived.
    virtual bool hearsSystemAudio() const = 0;

    // Starts recording with the chosen microphone (its stable id; none is the default input).
    // A recorder that was stopped or cancelled meanwhile fails with a cancellation.
    virtual QCoro::Task<std::expected<void, MeetingFailure>>
    start(SpokenLanguage language, std::optional<QByteArray> microphone) = 0;
    // Stops both sources and ends the recogniser's input.
    virtual void stopCapture() = 0;
    // The final segments of the whole recording.
    virtual QCoro::Task<QList<MeetingSegment>> finish() = 0;
    // Abandons the recording.
    virtual QCoro::Task<> cancel() = 0;
};

} // namespace talmora
