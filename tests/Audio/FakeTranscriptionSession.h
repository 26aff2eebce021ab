#pragma once

#include "Audio/AudioCapture.h"
#include "Audio/TranscriptionSession.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <optional>

namespace talmora::test {

// An engine under the test's control. start and finish answer at once with what the test set,
// or wait until the test answers them; partial words are spoken by the test, from any thread.
class FakeTranscriptionSession final : public QObject, public TranscriptionSession
{
    Q_OBJECT

public:
    using Partial = std::function<void(const QString &text)>;
    using StartResult = std::expected<void, TranscriptionError>;
    using FinishResult = std::expected<TranscriptFinish, TranscriptionError>;

    FakeTranscriptionSession(QString engineName, Partial partial, bool needsPCM);

    QString engineName() const override { return m_engineName; }
    std::optional<QString> usageAdmissionId() const override { return admissionId; }
    QCoro::Task<std::optional<double>> providerAudioSeconds() override;
    QCoro::Task<std::optional<QString>> failureDescription() override;
    QCoro::Task<StartResult> start() override;
    void attach(AudioCapture &capture) override;
    void detach(AudioCapture &capture) override;
    QCoro::Task<FinishResult> finish(std::chrono::duration<double> timeout) override;
    QCoro::Task<> cancel() override;

    // Says partial words as the recogniser would, from the calling thread.
    void speak(const QString &text) const { m_partial(text); }
    void answerStart(StartResult result);
    void answerFinish(FinishResult result);

    // Set by the test before the calls they answer; none means the call waits.
    std::optional<StartResult> startResult = StartResult{};
    std::optional<FinishResult> finishResult;
    std::optional<QString> failure;
    std::optional<QString> admissionId;
    std::optional<double> providerSeconds;

    bool attached = false;
    int detachCount = 0;
    int cancelCount = 0;
    bool finishCalled = false;
    // Audio that reached the engine through the capture.
    std::atomic<qint64> receivedFrames = 0;

Q_SIGNALS:
    void startAnswered();
    void finishAnswered();

private:
    QString m_engineName;
    Partial m_partial;
    bool m_needsPCM;
    std::atomic<bool> m_detached = false;
};

} // namespace talmora::test
