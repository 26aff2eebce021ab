/*
 * Runs one speech recognition through a realtime service. start obtains a credential from the
 * proxy, connects the transcriber and waits until it is ready; attach routes converted audio into
 * the m_audio queue, whose jobs call sendChunk. finish drains that queue before asking the
 * transcriber for the transcript, while cancel drops it and stops whatever is pending. Failures on
 * the way are turned into a TranscriptionError by describedAs.
 */
#include "Audio/CloudTranscriptionSession.h"

#include "Audio/AudioCapture.h"
#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"

#include <QJsonObject>
#include <QUuid>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

template <typename Failure> TranscriptionError describedAs(const Failure &failure)
{
    return TranscriptionError{VoiceRecovery::describe(failure)};
}

// The client is reached weakly: chunks still queued when the session goes are dropped.
QCoro::Task<> sendChunkJob(QByteArray chunk, QPointer<RealtimeTranscriber> client)
{
    if (client)
        CloudTranscriptionSession::sendChunk(chunk, client);
    co_return;
}

} // namespace

CloudTranscriptionSession::CloudTranscriptionSession(ProxyClient &proxy, SpokenLanguage language,
                                                     QString dictionaryHint,
                                                     std::shared_ptr<SharedStore> consentStore,
                                                     RealtimeTranscriber::PartialHandler onPartial,
                                                     QUrl endpoint)
    : m_proxy(&proxy), m_language(std::move(language)), m_dictionaryHint(std::move(dictionaryHint)),
      m_transcriber(std::make_unique<RealtimeTranscriber>(
          std::move(consentStore), std::move(onPartial), true, std::move(endpoint))),
      m_audio([client = QPointer<RealtimeTranscriber>(m_transcriber.get())](QByteArray chunk) {
          return sendChunkJob(std::move(chunk), client);
      })
{
}

CloudTranscriptionSession::~CloudTranscriptionSession()
{
    m_audio.cancel();
}

QString CloudTranscriptionSession::engineName() const
{
    return u"cloud"_s;
}

QCoro::Task<std::optional<double>> CloudTranscriptionSession::providerAudioSeconds()
{
    const double seconds = m_transcriber->providerAudio();
    // Zero means that no duration is known, and is passed on as no value rather than as a length
    // of nothing.
    co_return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

QCoro::Task<std::optional<QString>> CloudTranscriptionSession::failureDescription()
{
    const std::optional<TranscriberError> &failure = m_transcriber->failure();
    co_return failure ? std::optional<QString>(message(*failure)) : std::nullopt;
}

QCoro::Task<std::expected<void, TranscriptionError>> CloudTranscriptionSession::start()
{
    // One id serves the whole attempt, for the token request as well as for a separate admission.
    const QString attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::expected<QString, TranscriptionError> token = co_await credential(attemptId);
    if (!token)
        co_return std::unexpected(token.error());
    const std::stop_token cancel = m_cancel.get_token();
    // cancel may have run while credential was suspended, and has then already closed the
    // transcriber; connecting now would open it again.
    if (cancel.stop_requested())
        co_return std::unexpected(describedAs(CancellationError{}));

    const std::expected<void, AIConsentError> connected = m_transcriber->connect(*token);
    if (!connected)
        co_return std::unexpected(describedAs(connected.error()));
    const std::expected<void, TranscriberFailure> ready =
        co_await m_transcriber->waitUntilReady(readyTimeout, cancel);
    if (!ready)
        co_return std::unexpected(describedAs(ready.error()));
    co_return std::expected<void, TranscriptionError>{};
}

QCoro::Task<std::expected<QString, TranscriptionError>>
CloudTranscriptionSession::credential(QString attemptId)
{
    const std::stop_token cancel = m_cancel.get_token();
    // Tested here and once more after the token arrives, because the proxy client may go away
    // while this coroutine is suspended.
    if (!m_proxy)
        co_return std::unexpected(describedAs(CancellationError{}));
    const std::expected<RealtimeTokenKey, ProxyFailure> request =
        m_proxy->tokenKey(m_language, m_dictionaryHint, cancel);
    if (!request)
        co_return std::unexpected(describedAs(request.error()));

    std::expected<RealtimeToken, ProxyFailure> token =
        co_await m_proxy->realtimeToken(*request, attemptId, cancel);
    if (!token)
        co_return std::unexpected(describedAs(token.error()));
    if (!m_proxy)
        co_return std::unexpected(describedAs(CancellationError{}));

    // Only the first recognition to use a freshly minted credential owns its admission.
    if (!m_proxy->spendAdmission(request->key)) {
        // A credential whose admission is already spent is marked as not fresh, which sends it
        // into the branch below to be admitted under this attempt's id.
        token->fresh = false;
        token->attemptId = attemptId;
    }
    // A separate admission needs a lease to refer to. A fresh token, or one without a lease, keeps
    // the admission id it came with.
    if (token->leaseId && !token->fresh) {
        const std::expected<QString, ProxyFailure> admission =
            co_await m_proxy->admitRealtime(*token->leaseId, attemptId, cancel);
        if (!admission)
            co_return std::unexpected(describedAs(admission.error()));
        m_usageAdmissionId = *admission;
    } else {
        m_usageAdmissionId = token->admissionId;
    }
    co_return token->value;
}

void CloudTranscriptionSession::attach(AudioCapture &capture)
{
    // Called on the recording's thread, and for the preroll under the capture's state lock, so it
    // only queues the chunk. It holds a plain this: the session has to outlive the attachment.
    capture.attachSink([this](const QByteArray &pcm) { m_audio.enqueue(pcm); });
}

void CloudTranscriptionSession::detach(AudioCapture &capture)
{
    // The empty function replaces the sink, after attachSink has waited for commits in flight.
    capture.attachSink({});
}

QCoro::Task<std::expected<TranscriptFinish, TranscriptionError>>
CloudTranscriptionSession::finish(std::chrono::duration<double> timeout)
{
    // The queue has to be empty first, or the last words spoken would reach the transcriber after
    // its request to finish.
    co_await m_audio.finish();
    const std::expected<TranscriptFinish, TranscriberFailure> result =
        co_await m_transcriber->finish(timeout);
    if (!result)
        co_return std::unexpected(describedAs(result.error()));
    co_return *result;
}

QCoro::Task<> CloudTranscriptionSession::cancel()
{
    // The queue stops first, so that no further chunk is started for a closing transcriber; the
    // stop request then reaches the proxy calls and the wait for readiness.
    m_audio.cancel();
    m_cancel.request_stop();
    m_transcriber->close();
    co_return;
}

void CloudTranscriptionSession::sendChunk(const QByteArray &chunk, RealtimeTranscriber *client)
{
    const std::shared_ptr<SharedStore> &store = client->consentStore();
    // Consent is read for each chunk, so withdrawing it in the middle of a dictation closes the
    // connection before more audio leaves. A missing store counts as no consent.
    if (!store || !store->hasAISharingConsent()) {
        client->close();
        return;
    }
    // The chunk is dropped without a report here; a failure held by the transcriber can be read
    // through failureDescription.
    if (!client->hasTask() || client->stopping() || client->failure())
        return;
    // JSON text cannot carry raw bytes, hence Base64, which adds a third: 2,048 bytes of audio
    // become 2,732 characters.
    client->send(QJsonObject{{"type"_L1, "input_audio_buffer.append"_L1},
                             {"audio"_L1, QString::fromLatin1(chunk.toBase64())}});
}

} // namespace talmora
