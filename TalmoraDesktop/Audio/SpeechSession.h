#pragma once

#include "Audio/AudioCapture.h"
#include "Audio/CaptureError.h"
#include "Audio/TranscriptionSession.h"
#include "Shared/AISharingConsent.h"
#include "Shared/ServiceTransport.h"
#include "Vocabulary/SpeechEngine.h"
#include "Vocabulary/SpokenLanguage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace talmora {

class ProxyClient;
class SharedStore;
class SpeechCapture;
class SpeechJob;
class SpeechRecognizer;
class Workspace;

// Why a speech session could not start: its own refusal, the consent check, a cancellation
// while starting, or the asset installation's or the capture's error, each as it came.
struct SpeechStartError
{
    std::variant<CaptureError, AIConsentError, CancellationError, TranscriptionError,
                 AudioCapture::Error>
        reason;

    QString description() const;

    friend bool operator==(const SpeechStartError &, const SpeechStartError &) = default;
};

// The speech source of one dictation as the operation pipeline drives it: three callbacks set
// before start, then finish or cancel. Every callback comes on the main thread.
class SpeechSource
{
public:
    using PartialHandler = std::function<void(const QString &text)>;
    using FinishHandler =
        std::function<void(const QString &text, const std::optional<QString> &notice)>;
    using LevelHandler = std::function<void(float level)>;

    virtual ~SpeechSource() = default;

    PartialHandler onPartial;
    FinishHandler onFinish;
    LevelHandler onLevel;

    // Returns once the microphone records (the engine may still be connecting).
    virtual QCoro::Task<std::expected<void, SpeechStartError>> start() = 0;
    // The user stopped speaking; the final words come through onFinish.
    virtual void finish() = 0;
    // Abandons the run; onFinish is not called afterwards.
    virtual void cancel() = 0;
};

// Runs the speech recognition of one dictation: permission and consent, the engine choice,
// language assets, the microphone with its preroll while the engine connects, partial words
// and the level, a finish bounded by its deadline, and every other ending keeps the words
// heard so far. Lives on the main thread; engine and capture callbacks are moved there.
class SpeechSession final : public QObject, public SpeechSource
{
    Q_OBJECT

public:
    using EnginePartialHandler = std::function<void(const QString &text)>;

    // What the session asks of the system, replaceable in tests.
    struct Environment
    {
        std::function<QCoro::Task<bool>()> requestMicrophone;
        std::function<QCoro::Task<bool>(SpokenLanguage)> onDeviceAvailable;
        std::function<bool(const SpokenLanguage &)> assetsReady;
        std::function<QCoro::Task<std::expected<void, TranscriptionError>>(SpokenLanguage)>
            installAssets;
        std::function<std::expected<void, AudioCapture::Error>(AudioCapture &)> startCapture;
        // Waits for the finish deadline; false when stopped before it came.
        std::function<QCoro::Task<bool>(std::stop_token)> waitForFinishDeadline;
        // Absent: the session's own engine factory. The partial handler may be called from
        // any thread.
        std::function<std::shared_ptr<TranscriptionSession>(SpeechEngine, EnginePartialHandler)>
            makeSession;
        // Tells of the machine going to sleep (willSleep); none watches nothing.
        Workspace *workspace = nullptr;
        // Serve the capture, the on-device engine and the older recogniser.
        AudioInput *input = nullptr;
        SpeechRecognizer *recognizer = nullptr;
    };

    // How long a finish may wait for the engine, counted from finish().
    static constexpr std::chrono::seconds finishTimeout{10};
    static constexpr std::chrono::milliseconds tickInterval{60};

    static constexpr QLatin1StringView microphoneDeniedText{
        "allow microphone access in your desktop's sound settings."};
    static constexpr QLatin1StringView languageNeedsCloudText{
        "this computer mode supports English. choose cloud speech explicitly for this language."};
    static constexpr QLatin1StringView unavailableText{"speech is unavailable on this computer."};
    static constexpr QLatin1StringView reviewSuffix{
        " review the recovered words before inserting."};
    static constexpr QLatin1StringView timedOutNotice{
        "speech recognition timed out. review the recovered words before inserting."};
    static constexpr QLatin1StringView interruptedNotice{
        "audio was interrupted. review the recovered words before inserting."};
    static constexpr QLatin1StringView stoppedEarlyPrefix{"speech stopped early. "};

    // The system's own operations: permission, on-device availability and assets, the
    // capture's start, the 10-second deadline and the desktop's sleep notice; the session's own
    // engine factory; the desktop's microphone and recogniser.
    static Environment live();

    // realtimeEndpoint is the online engine's socket address (empty: the provider's own).
    SpeechSession(bool cloud, SpokenLanguage language, std::optional<QByteArray> device,
                  ProxyClient *proxy, std::shared_ptr<SharedStore> store, QString hint,
                  Environment environment, QUrl realtimeEndpoint = {}, QObject *parent = nullptr);
    ~SpeechSession() override;

    QCoro::Task<std::expected<void, SpeechStartError>> start() override;
    void finish() override;
    void cancel() override;

    AudioCapture &capture() { return *m_capture; }

private:
    using Job = SpeechJob;

    std::shared_ptr<TranscriptionSession> makeSession(SpeechEngine engine, QUuid runEpoch);
    QCoro::Task<std::expected<void, SpeechStartError>> startLegacy(QUuid runEpoch);
    std::optional<SpeechStartError> stillRunning(QUuid runEpoch) const;
    void handlePartial(const QString &text, QUuid runEpoch);
    void endWith(const QString &text, const std::optional<QString> &notice);
    void interrupt(QUuid runEpoch);
    void addObservers();
    void removeObservers();
    std::optional<qint64> elapsedMs() const;

    static QCoro::Task<> connectEngine(QPointer<SpeechSession> self,
                                       std::shared_ptr<TranscriptionSession> engine, QUuid runEpoch,
                                       std::shared_ptr<Job> job);
    static QCoro::Task<> tick(QPointer<SpeechSession> self,
                              std::shared_ptr<TranscriptionSession> engine, QUuid runEpoch,
                              std::shared_ptr<Job> job);
    static QCoro::Task<> awaitDeadline(QPointer<SpeechSession> self, QUuid runEpoch,
                                       std::shared_ptr<Job> job);
    static QCoro::Task<> awaitFinish(QPointer<SpeechSession> self,
                                     std::shared_ptr<TranscriptionSession> engine, QUuid runEpoch,
                                     std::shared_ptr<Job> connecting, std::shared_ptr<Job> job);
    static QCoro::Task<> reportAndCancel(QPointer<SpeechSession> self,
                                         std::shared_ptr<TranscriptionSession> engine);
    QCoro::Task<> reportUsage(std::shared_ptr<TranscriptionSession> engine);

    const bool m_cloud;
    const SpokenLanguage m_language;
    const std::optional<QByteArray> m_device;
    QPointer<ProxyClient> m_proxy;
    const std::shared_ptr<SharedStore> m_store;
    const QString m_hint;
    const Environment m_environment;
    AudioInput &m_input;
    SpeechRecognizer &m_recognizer;
    const QUrl m_realtimeEndpoint;
    QPointer<SpeechCapture> m_legacy;
    AudioCapture *m_capture;
    std::shared_ptr<TranscriptionSession> m_session;
    std::shared_ptr<Job> m_ticker;
    std::shared_ptr<Job> m_connecting;
    std::shared_ptr<Job> m_finishing;
    std::shared_ptr<Job> m_finishDeadline;
    QString m_lastText;
    std::optional<QDateTime> m_started;
    std::optional<qint64> m_durationMs;
    bool m_reported = false;
    QUuid m_epoch = QUuid::createUuid();
    QList<QMetaObject::Connection> m_observers;
};

} // namespace talmora
