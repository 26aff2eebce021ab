/*
 * Scripted answers for a meeting recorder: calls are counted, and start and finish complete
 * without suspending, with results the test set beforehand.
 */
#include "FakeMeetingRecording.h"

namespace talmora {

FakeMeetingRecording::FakeMeetingRecording(UpdateHandler onUpdate, EndHandler onEnded)
    : m_onUpdate(std::move(onUpdate)), m_onEnded(std::move(onEnded))
{
}

QCoro::Task<std::expected<void, MeetingFailure>>
FakeMeetingRecording::start(SpokenLanguage spoken, std::optional<QByteArray> microphone)
{
    // Counted and recorded before the failure check, so a refused start can be inspected too.
    ++starts;
    language = spoken;
    startedMicrophone = std::move(microphone);
    if (startFailure)
        co_return std::unexpected(*startFailure);
    co_return {};
}

QCoro::Task<QList<MeetingSegment>> FakeMeetingRecording::finish()
{
    ++finishes;
    co_return finalSegments.value_or(QList<MeetingSegment>());
}

QCoro::Task<> FakeMeetingRecording::cancel()
{
    ++cancels;
    co_return;
}

} // namespace talmora
