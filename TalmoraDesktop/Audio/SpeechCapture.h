#pragma once

#include "Audio/CaptureError.h"
#include "AudioInput.h"
#include "SpeechRecognizer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talmora {

class OnDeviceTranscriptionSession;

// The older on-device path: recognises English dictation from a recording of its own (not
// through AudioCapture), reports partial words and a level, and ends with the final words or,
// two seconds after finish without them, with the last partial words and a notice. Lives on
// the main thread; every callback is called there.
class SpeechCapture final : public QObject
{
    Q_OBJECT

public:
    using PartialHandler = std::function<void(const QString &text)>;
    using LevelHandler = std::function<void(float level)>;
    using FinishHandler =
        std::function<void(const QString &text, const std::optional<QString> &notice)>;

    // How long finish waits for the final words.
    static constexpr std::chrono::seconds finalWait{2};

    SpeechCapture(AudioInput &input, SpeechRecognizer &recognizer, QObject *parent = nullptr);
    ~SpeechCapture() override;

    // The input device; none means the system default. Set before start.
    std::optional<QByteArray> deviceID;
    PartialHandler onPartial;
    LevelHandler onLevel;
    FinishHandler onFinish;

    // Returns once recording and recognition run. A start while running cancels the old run.
    QCoro::Task<std::expected<void, CaptureError>> start();
    // The user stopped speaking; the result arrives through onFinish.
    void finish();
    // Stops everything without a result; callbacks of the run so far are ignored.
    void cancel();

Q_SIGNALS:
    // The running recording lost its device; emitted on this object's thread.
    void deviceLost();

private:
    QCoro::Task<> awaitFinal(QUuid runID);
    void handleResult(const std::optional<QString> &text, bool done,
                      const std::optional<QString> &problem, QUuid runID);
    void finishTimedOut(QUuid runID);

    AudioInput &m_input;
    SpeechRecognizer &m_recognizer;
    std::unique_ptr<AudioInput::Recording> m_engine;
    std::shared_ptr<OnDeviceTranscriptionSession> m_recognition;
    QUuid m_run = QUuid::createUuid();
    QString m_lastText;
    QTimer m_finishTimer;
    bool m_finishing = false;
};

} // namespace talmora
