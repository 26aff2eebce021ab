#pragma once

#include "Audio/TranscriptionSession.h"
#include "AudioBuffer.h"
#include "SpeechRecognizer.h"
#include "Vocabulary/SpokenLanguage.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talmora {

// Recognises a dictation on this device with the platform's speech recogniser. The capture's
// raw buffers are converted to the recogniser's format and queued for a decoding thread of the
// session's own; partial words replace each other until the end of the utterance confirms the
// final words.
class OnDeviceTranscriptionSession final : public TranscriptionSession
{
public:
    // Receives the whole current transcript after every result, on the decoding thread.
    using PartialHandler = std::function<void(const QString &text)>;

    // The most buffers that may wait for the decoder; one more means it fell behind.
    static constexpr qsizetype inputLimit = 1000;

    OnDeviceTranscriptionSession(SpokenLanguage language, bool strictCompletion,
                                 PartialHandler onPartial, SpeechRecognizer &recognizer);
    ~OnDeviceTranscriptionSession() override;

    const SpokenLanguage &language() const { return m_language; }
    bool strictCompletion() const { return m_strictCompletion; }

    QString engineName() const override;
    std::optional<QString> usageAdmissionId() const override;
    QCoro::Task<std::optional<double>> providerAudioSeconds() override;
    QCoro::Task<std::optional<QString>> failureDescription() override;
    QCoro::Task<std::expected<void, TranscriptionError>> start() override;
    void attach(AudioCapture &capture) override;
    void detach(AudioCapture &capture) override;
    QCoro::Task<std::expected<TranscriptFinish, TranscriptionError>>
    finish(std::chrono::duration<double> timeout) override;
    QCoro::Task<> cancel() override;

    // One raw buffer from the capture, on its thread: converted and queued, or dropped when
    // the session takes no input.
    void feed(const SharedAudioBuffer &buffer);

    // The final segments and the volatile text, each trimmed, the empty ones left out, joined
    // with one space.
    static QString joinSegments(const QStringList &segments, const QString &volatileText);

    // Which of the recogniser's locales serves the spoken language; absent when none does.
    static QCoro::Task<std::optional<QString>> locale(const SpokenLanguage &language,
                                                      SpeechRecognizer &recognizer);
    // Records the language as installed when its locale's model is on disk; never fails.
    static QCoro::Task<> refreshInstalled(const SpokenLanguage &language,
                                          SpeechRecognizer &recognizer);
    // Makes sure the language's model is installed.
    static QCoro::Task<std::expected<void, TranscriptionError>>
    installAssets(const SpokenLanguage &language, SpeechRecognizer &recognizer);
    // Reserves the locale and installs what its model lacks; records its language as installed.
    static QCoro::Task<std::expected<void, TranscriptionError>>
    ensureAssets(const QString &locale, SpeechRecognizer &recognizer);
    // Whether the language's model is known to be installed: the readiness check of the
    // speech session, without waiting.
    static bool assetsReady(const SpokenLanguage &language, const SpeechRecognizer &recognizer);

    // The language codes whose models are known to be installed, for the whole process. Codes
    // are only ever added.
    class InstalledLanguages
    {
    public:
        bool contains(const QString &code) const;
        void insert(const QString &code);

    private:
        mutable std::mutex m_lock;
        QStringList m_codes;
    };
    static InstalledLanguages &installedLanguages();

private:
    struct State;

    QCoro::Task<bool> raceResults(std::chrono::duration<double> timeout);

    const QString m_engineName;
    const SpokenLanguage m_language;
    const bool m_strictCompletion;
    SpeechRecognizer &m_recognizer;
    const std::shared_ptr<State> m_state;
};

} // namespace talmora
