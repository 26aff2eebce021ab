/*
 * Lets a test decide when and how a transcription session starts and finishes. A start or finish
 * that finds its result already set returns at once; otherwise it suspends on a signal, which the
 * matching answer method emits after storing the result. Audio arrives through a sink on the
 * capture and is only counted, in frames.
 */
#include "FakeTranscriptionSession.h"

#include <QCoro/QCoroSignal>

namespace talmora::test {

FakeTranscriptionSession::FakeTranscriptionSession(QString engineName, Partial partial,
                                                   bool needsPCM)
    : m_engineName(std::move(engineName)), m_partial(std::move(partial)), m_needsPCM(needsPCM)
{
}

QCoro::Task<std::optional<double>> FakeTranscriptionSession::providerAudioSeconds()
{
    co_return providerSeconds;
}

QCoro::Task<std::optional<QString>> FakeTranscriptionSession::failureDescription()
{
    co_return failure;
}

QCoro::Task<FakeTranscriptionSession::StartResult> FakeTranscriptionSession::start()
{
    if (!startResult)
        co_await qCoro(this, &FakeTranscriptionSession::startAnswered);
    co_return *startResult;
}

void FakeTranscriptionSession::answerStart(StartResult result)
{
    // The result must be in place before the signal goes out, because the resumed coroutine
    // dereferences it straight away.
    startResult = std::move(result);
    Q_EMIT startAnswered();
}

// The capture keeps its consumer; a detached engine just stops counting.
void FakeTranscriptionSession::attach(AudioCapture &capture)
{
    attached = true;
    if (m_needsPCM) {
        // PCM is counted as two bytes a frame, so 3200 bytes add 1600. Both sinks hold a bare
        // this, so the session must outlive the last delivery.
        capture.attachSink([this](const QByteArray &pcm) {
            if (!m_detached)
                receivedFrames += pcm.size() / 2;
        });
    } else {
        capture.attachRawSink([this](const SharedAudioBuffer &buffer) {
            if (!m_detached)
                receivedFrames += buffer->frameLength();
        });
    }
}

void FakeTranscriptionSession::detach(AudioCapture &)
{
    m_detached = true;
    ++detachCount;
}

QCoro::Task<FakeTranscriptionSession::FinishResult>
FakeTranscriptionSession::finish(std::chrono::duration<double>)
{
    finishCalled = true;
    if (!finishResult)
        co_await qCoro(this, &FakeTranscriptionSession::finishAnswered);
    co_return *finishResult;
}

void FakeTranscriptionSession::answerFinish(FinishResult result)
{
    finishResult = std::move(result);
    Q_EMIT finishAnswered();
}

QCoro::Task<> FakeTranscriptionSession::cancel()
{
    ++cancelCount;
    co_return;
}

} // namespace talmora::test
