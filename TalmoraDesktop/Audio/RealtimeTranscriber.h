#pragma once

#include "Shared/AISharingConsent.h"
#include "Shared/ServiceTransport.h"
#include "Writing/TranscriptAssembler.h"
#include "Writing/TranscriptRecovery.h"
#include "Writing/VoiceRecovery.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QWebSocket;

namespace talmora {

class SharedStore;

// How a realtime recognition went wrong, as the user is told it.
struct TranscriberError
{
    enum class Kind
    {
        server,
        notConnected,
        closed,
    };

    static TranscriberError server(QString message);
    static TranscriberError notConnected() { return {Kind::notConnected, {}}; }
    static TranscriberError closed() { return {Kind::closed, {}}; }

    Kind kind = Kind::server;
    // server only: what the service or the socket reported. Never shown to the user.
    QString serverMessage;

    friend bool operator==(const TranscriberError &, const TranscriberError &) = default;
};
// "listening failed.", "couldn't start listening." or "the connection dropped.".
QString message(const TranscriberError &error);

// What waiting on the realtime client can end with.
using TranscriberFailure =
    std::variant<TranscriberError, TranscriptionTimeoutError, AIConsentError, CancellationError>;

namespace detail {
template <typename Result> struct OneShotWaiter;
}

// The client of the provider's realtime transcription WebSocket for one online dictation: it
// connects with a short-lived token, waits until the service answers, sends the audio events
// it is handed straight to the socket, and on finish commits the audio and waits for the final
// transcript. Every way the connection goes wrong ends in one TranscriberError. Lives on the
// thread that created it; the socket's signals arrive there too. Never reconnected.
class RealtimeTranscriber : public QObject
{
    Q_OBJECT
public:
    using PartialHandler = std::function<void(const QString &)>;

    // Bytes of events handed to the socket and not yet written out, at most.
    static constexpr qint64 maxOutgoingBytes = 0x200000;
    static constexpr std::chrono::seconds handshakeTimeout{15};
    // What a send over the limit fails with.
    static constexpr QLatin1StringView deliveryFellBehind{"audio delivery fell behind"};
    // The "event_id" of the commit that finish sends, which the service's error names.
    static constexpr QLatin1StringView finishCommitId{"talmora_finish_commit"};

    // The provider's realtime address: "wss://" + the API host + "/v1/realtime" with the
    // query "intent=transcription".
    static QUrl endpoint();
    // The same path and query on another origin, such as a local stand-in service.
    static QUrl endpoint(const QUrl &origin);

    // The category of the client's log lines; they never carry the token, audio or words.
    static const QLoggingCategory &logger();

    RealtimeTranscriber(std::shared_ptr<SharedStore> consentStore, PartialHandler onPartial,
                        bool strictCompletion, QUrl endpoint = RealtimeTranscriber::endpoint(),
                        QObject *parent = nullptr);
    ~RealtimeTranscriber() override;

    const std::shared_ptr<SharedStore> &consentStore() const { return m_consentStore; }
    // Given by the creator; the finish rule here is strict whatever it says.
    bool strictCompletion() const { return m_strictCompletion; }
    // The socket is open or opening: between connect and close.
    bool hasTask() const { return m_task != nullptr; }
    // The service has answered.
    bool isOpen() const { return m_isOpen; }
    bool stopping() const { return m_stopping; }
    bool commitSettled() const { return m_commitSettled; }
    const std::optional<TranscriberError> &failure() const { return m_failure; }
    // Audio seconds the provider billed, over every completed item.
    double providerAudio() const { return m_providerAudio; }
    qint64 outgoingBytes() const { return m_outgoingBytes; }
    const TranscriptAssembler &assembler() const { return m_assembler; }

    // Opens the socket with the token as the bearer credential. Needs the AI-sharing consent.
    std::expected<void, AIConsentError> connect(const QString &token);
    // Returns once the service sent its first event; fails with notConnected when none came
    // within the time-out, with the recorded failure, or with the cancellation error when
    // cancel is requested (which records nothing). One wait at a time.
    QCoro::Task<std::expected<void, TranscriberFailure>>
    waitUntilReady(std::chrono::duration<double> timeout, std::stop_token cancel = {});
    // Commits the audio and returns the whole transcript once the service acknowledged that
    // commit and completed every item; fails with TranscriptionTimeoutError at the time-out.
    QCoro::Task<std::expected<TranscriptFinish, TranscriberFailure>>
    finish(std::chrono::duration<double> timeout);
    // Closes the socket normally and releases the waiters; records no failure.
    void close();
    // Hands one event to the socket at once; never fails to its caller. Over the limit of
    // bytes in flight the event is not sent and the recognition fails.
    void send(const QJsonObject &event);

private:
    using ReadyResult = std::expected<void, TranscriberFailure>;
    using FinishResult = std::expected<TranscriptFinish, TranscriberFailure>;
    // One sent event whose bytes are not all written: its place in the socket's output and
    // its size.
    struct PendingSend
    {
        qint64 endOfFrame = 0;
        qint64 size = 0;
    };

    bool hasConsent() const;
    void receiveMessage(const QByteArray &bytes);
    void receiveFailure(const QString &description);
    void cancelReadyWait();
    void resolveFinish(FinishResult result);
    void handleEvent(const QByteArray &bytes);
    // Returns false when the event ended handling (a failure).
    bool applyEvent(const QString &type, const QJsonObject &event);
    void addBilledSeconds(const QJsonObject &event);
    void fail(const TranscriberError &error);
    void sendFinished(qint64 size, const std::optional<QString> &error);
    void confirmWritten();

    const QUrl m_endpoint;
    const std::shared_ptr<SharedStore> m_consentStore;
    const PartialHandler m_onPartial;
    const bool m_strictCompletion;

    QWebSocket *m_task = nullptr;
    // Frames are handled only while receiving is armed: from connect to the first failure.
    bool m_receiving = false;
    bool m_isOpen = false;
    TranscriptAssembler m_assembler;
    // Items the service committed by itself at the end of speech it heard.
    QSet<QString> m_serviceCommits;
    // The assembler's revision last handed out as partial text. A copy of the text kept here
    // would share it, and the assembler's next append would copy the whole dictation.
    quint64 m_shownRevision = 0;
    bool m_stopping = false;
    bool m_commitSettled = false;
    std::optional<TranscriberError> m_failure;
    std::shared_ptr<detail::OneShotWaiter<FinishResult>> m_finishContinuation;
    std::shared_ptr<detail::OneShotWaiter<ReadyResult>> m_readyContinuation;
    double m_providerAudio = 0;
    qint64 m_outgoingBytes = 0;

    // Bytes ever queued on the socket by send, and the sends not yet written out.
    qint64 m_queuedFrameBytes = 0;
    std::deque<PendingSend> m_pendingSends;
};

} // namespace talmora
