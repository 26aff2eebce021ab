/*
 * Plays a speech source whose words and levels come from the test and reach the listener through
 * callbacks, where these are set.
 */
#include "FakeSpeechSource.h"

#include <QMetaObject>
#include <QPointer>

namespace talmora::test {

QCoro::Task<std::expected<void, SpeechStartError>> FakeSpeechSource::start()
{
    ++starts;
    if (startFailure)
        co_return std::unexpected(*startFailure);
    co_return {};
}

void FakeSpeechSource::finish()
{
    ++finishes;
    if (!finalWords)
        return;
    // Queued, so the words arrive from the event loop after finish has returned. They are copied
    // now, and the call is dropped if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, words = *finalWords] { deliver(words); }, Qt::QueuedConnection);
}

void FakeSpeechSource::cancel()
{
    ++cancels;
}

void FakeSpeechSource::speak(const QString &text)
{
    if (onPartial)
        onPartial(text);
}

void FakeSpeechSource::level(float value)
{
    if (onLevel)
        onLevel(value);
}

void FakeSpeechSource::deliver(const QString &text, const std::optional<QString> &notice)
{
    if (onFinish)
        onFinish(text, notice);
}

} // namespace talmora::test
