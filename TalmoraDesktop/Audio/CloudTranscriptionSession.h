#pragma once

#include "Audio/RealtimeTranscriber.h"
#include "Audio/TranscriptionSession.h"
#include "Shared/OrderedPump.h"
#include "Vocabulary/SpokenLanguage.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace talmora {

class ProxyClient;
class SharedStore;

// The online recogniser of one dictation: a realtime credential from the product's service,
// admitted for usage accounting, then the provider's realtime socket fed with the capture's
// converted audio, one append event per chunk and in capture order.
class CloudTranscriptionSession final : public TranscriptionSession
{
public:
    // How long start waits for the service's first answer.
    static constexpr std::chrono::duration<double> readyTimeout{8.0};

    // The client is strict: an unfinished recognition never yields recovered words.
    CloudTranscriptionSession(ProxyClient &proxy, SpokenLanguage language, QString dictionaryHint,
                              std::shared_ptr<SharedStore> consentStore,
                              RealtimeTranscriber::PartialHandler onPartial,
                              QUrl endpoint = RealtimeTranscriber::endpoint());
    ~CloudTranscriptionSession() override;

    QString engineName() const override;
    std::optional<QString> usageAdmissionId() const override { return m_usageAdmissionId; }
    QCoro::Task<std::optional<double>> providerAudioSeconds() override;
    QCoro::Task<std::optional<QString>> failureDescription() override;
    QCoro::Task<std::expected<void, TranscriptionError>> start() override;
    void attach(AudioCapture &capture) override;
    void detach(AudioCapture &capture) override;
    QCoro::Task<std::expected<TranscriptFinish, TranscriptionError>>
    finish(std::chrono::duration<double> timeout) override;
    QCoro::Task<> cancel() override;

    const RealtimeTranscriber &transcriber() const { return *m_transcriber; }

    // The pump's handler: one chunk as one append event, unless the client has begun stopping,
    // failed or closed (audio never follows the commit), or the consent is gone, which closes
    // the client.
    static void sendChunk(const QByteArray &chunk, RealtimeTranscriber *client);

private:
    // Steps of start before the socket: the credential for this attempt, its admission, and
    // the token's value.
    QCoro::Task<std::expected<QString, TranscriptionError>> credential(QString attemptId);

    const QPointer<ProxyClient> m_proxy;
    const SpokenLanguage m_language;
    const QString m_dictionaryHint;
    const std::unique_ptr<RealtimeTranscriber> m_transcriber;
    OrderedPump<QByteArray> m_audio;
    std::optional<QString> m_usageAdmissionId;
    // Requested by cancel: a start still running stops before it connects.
    std::stop_source m_cancel;
};

} // namespace talmora
