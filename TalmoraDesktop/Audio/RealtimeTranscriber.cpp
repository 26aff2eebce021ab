/*
 * Runs one realtime transcription over a web socket: connect opens it, waitUntilReady suspends
 * until the first usable event, send queues outgoing events, and finish commits the audio and
 * waits for the last words. Incoming events feed an assembler whose text is shown as partials and
 * becomes the final transcript. Each of the two waits is a one-shot waiter held in a field, which
 * an event, a time-out, a failure, a close or the destructor takes out and resumes. A resumed
 * caller or a partial handler may destroy the client, so code that goes on afterwards checks a
 * QPointer first. Consent is checked again for every message received and every event sent.
 */
#include "Audio/RealtimeTranscriber.h"

#include "Shared/SharedStore.h"
#include "Shared/UsageMetrics.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <cmath>
#include <coroutine>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(realtimeLog, "com.kelvanor.talmora.realtime")

namespace detail {

// A caller suspended until one result arrives. Whoever delivers takes the waiter out of its
// field first, so the caller is resumed exactly once.
template <typename Result> struct OneShotWaiter
{
    std::optional<Result> result;
    std::coroutine_handle<> caller;

    void resume(Result value)
    {
        // The result is stored before the caller resumes, because await_resume reads it at once.
        // With no caller suspended yet, the stored result makes await_ready true and the wait ends
        // without suspending.
        result = std::move(value);
        if (std::coroutine_handle<> handle = std::exchange(caller, {}))
            handle.resume();
    }
};

} // namespace detail

namespace {

constexpr QLatin1StringView providerHost{"api.openai.com"};

// Holds the waiter by plain pointer, the caller keeping it alive: GCC 12 destroys the
// temporary of a co_await twice, which a shared pointer here would not survive.
template <typename Result> struct Suspend
{
    detail::OneShotWaiter<Result> *waiter;

    bool await_ready() const { return waiter->result.has_value(); }
    void await_suspend(std::coroutine_handle<> caller) { waiter->caller = caller; }
    // Moves the result out, so a waiter can be awaited only once.
    Result await_resume() { return std::move(*waiter->result); }
};

template <typename Result>
std::shared_ptr<detail::OneShotWaiter<Result>>
take(std::shared_ptr<detail::OneShotWaiter<Result>> &field)
{
    // Empties the field before anyone is resumed, so a second delivery from within the resumed
    // caller finds nothing to resume.
    return std::exchange(field, nullptr);
}

std::chrono::milliseconds milliseconds(std::chrono::duration<double> timeout)
{
    // Rounds up so that a short wait does not become zero: 0.0004 s gives 1 ms. A negative
    // time-out counts as zero.
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(timeout, {}));
}

const char *kindName(TranscriberError::Kind kind)
{
    switch (kind) {
    case TranscriberError::Kind::server:
        return "server";
    case TranscriberError::Kind::notConnected:
        return "notConnected";
    case TranscriberError::Kind::closed:
        return "closed";
    }
    return "unknown";
}

} // namespace

TranscriberError TranscriberError::server(QString message)
{
    return {Kind::server, std::move(message)};
}

QString message(const TranscriberError &error)
{
    // The wording depends on the kind alone; the text carried by a server error is not shown here.
    switch (error.kind) {
    case TranscriberError::Kind::server:
        return u"listening failed."_s;
    case TranscriberError::Kind::notConnected:
        return u"couldn't start listening."_s;
    case TranscriberError::Kind::closed:
        return u"the connection dropped."_s;
    }
    return u"listening failed."_s;
}

QUrl RealtimeTranscriber::endpoint()
{
    static const QUrl url = endpoint(QUrl(u"wss://"_s + providerHost));
    return url;
}

QUrl RealtimeTranscriber::endpoint(const QUrl &origin)
{
    QUrl url = origin;
    url.setPath(u"/v1/realtime"_s);
    url.setQuery(u"intent=transcription"_s);
    return url;
}

const QLoggingCategory &RealtimeTranscriber::logger()
{
    return realtimeLog();
}

RealtimeTranscriber::RealtimeTranscriber(std::shared_ptr<SharedStore> consentStore,
                                         PartialHandler onPartial, bool strictCompletion,
                                         QUrl endpoint, QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_consentStore(std::move(consentStore)),
      m_onPartial(std::move(onPartial)), m_strictCompletion(strictCompletion)
{
}

// A caller still waiting would otherwise never resume; the results it gets do not touch the
// client.
RealtimeTranscriber::~RealtimeTranscriber()
{
    // The client may go inside one of the socket's own signals: the socket goes later.
    if (m_task) {
        m_task->disconnect(this);
        m_task->setParent(nullptr);
        m_task->deleteLater();
    }
    if (const auto ready = take(m_readyContinuation))
        ready->resume(std::unexpected(TranscriberError::closed()));
    if (const auto finishing = take(m_finishContinuation))
        finishing->resume(std::unexpected(TranscriptionTimeoutError{}));
}

bool RealtimeTranscriber::hasConsent() const
{
    // A missing store counts as no consent.
    return m_consentStore && m_consentStore->hasAISharingConsent();
}

std::expected<void, AIConsentError> RealtimeTranscriber::connect(const QString &token)
{
    // Consent is settled before a socket exists, so a refusal leaves the client unconnected and
    // sends nothing.
    if (!m_consentStore)
        return std::unexpected(AIConsentError{AIConsentError::Kind::sharingRequired});
    const std::expected<void, AIConsentError> allowed = m_consentStore->requireAIConsent(false);
    if (!allowed)
        return allowed;

    QNetworkRequest request(m_endpoint);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    m_task = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *task = m_task;
    // QObject::connect is written out because this class's own connect hides it. The client is the
    // context of each connection, which lets one disconnect(this) cut them all.
    QObject::connect(task, &QWebSocket::textMessageReceived, this,
                     [this](const QString &text) { receiveMessage(text.toUtf8()); });
    QObject::connect(task, &QWebSocket::binaryMessageReceived, this,
                     &RealtimeTranscriber::receiveMessage);
    QObject::connect(task, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, task](QAbstractSocket::SocketError code) {
                         qCWarning(realtimeLog, "socket error=%d", int(code));
                         receiveFailure(task->errorString());
                     });
    // The service ending the connection is a failure of the receive as well.
    QObject::connect(task, &QWebSocket::disconnected, this, [this, task] {
        receiveFailure(u"the service closed the connection (%1)"_s.arg(int(task->closeCode())));
    });
    QObject::connect(task, &QWebSocket::bytesWritten, this, &RealtimeTranscriber::confirmWritten);
    // The timer belongs to the socket and lapses with it, even when the client has already let the
    // socket go.
    QTimer::singleShot(handshakeTimeout, task, [task] {
        if (task->state() != QAbstractSocket::ConnectedState)
            task->abort();
    });
    // Set before open, since receiveFailure ignores whatever arrives while this is false.
    m_receiving = true;
    qCInfo(realtimeLog, "connecting host=%s", qUtf8Printable(m_endpoint.host()));
    task->open(request);
    return {};
}

void RealtimeTranscriber::receiveMessage(const QByteArray &bytes)
{
    if (!m_receiving)
        return;
    // Consent may be withdrawn during a dictation; the message is then dropped unread and the
    // connection closed. Nothing follows close here, as it may resume a caller that destroys the
    // client.
    if (!hasConsent()) {
        m_receiving = false;
        close();
        return;
    }
    handleEvent(bytes);
}

void RealtimeTranscriber::receiveFailure(const QString &description)
{
    if (!m_receiving)
        return;
    // Cleared first because a broken connection may report both an error and a disconnect; only
    // the first of them is handled.
    m_receiving = false;
    if (!hasConsent()) {
        close();
        return;
    }
    // Once the commit is answered and the assembler is complete, the end of the connection is
    // recorded as closed and not as a server error.
    if (m_stopping && m_commitSettled && m_assembler.isComplete())
        fail(TranscriberError::closed());
    else
        fail(TranscriberError::server(description));
}

void RealtimeTranscriber::handleEvent(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue type = document.object().value("type"_L1);
    // Anything that is not a JSON object with a string type is ignored and does not count as the
    // service's first answer.
    if (!document.isObject() || !type.isString())
        return;
    // On false, fail has already resumed the waiting callers and the client may be gone, so no
    // member is touched after it.
    if (!applyEvent(type.toString(), document.object()))
        return;

    const QPointer<RealtimeTranscriber> self(this);
    // The first event that passes applyEvent opens the session, whatever its type, including types
    // that applyEvent does not recognise.
    if (!m_isOpen) {
        m_isOpen = true;
        if (const auto ready = take(m_readyContinuation))
            ready->resume({});
        if (!self)
            return;
    }
    if (m_assembler.revision() != m_shownRevision) {
        // Recorded before the handler runs, so the same revision is not shown twice. Events that
        // leave the assembler's revision alone produce no partial.
        m_shownRevision = m_assembler.revision();
        if (m_onPartial)
            m_onPartial(m_assembler.text());
        if (!self)
            return;
    }
    // Both conditions are needed: the commit may be answered while transcripts are still due, and
    // the assembler may be complete before the last audio has been committed.
    if (m_stopping && m_commitSettled && m_assembler.isComplete()) {
        if (const auto finishing = take(m_finishContinuation))
            finishing->resume(TranscriptFinish{m_assembler.text(), true});
    }
}

bool RealtimeTranscriber::applyEvent(const QString &type, const QJsonObject &event)
{
    const QJsonValue itemId = event.value("item_id"_L1);
    if (type == "input_audio_buffer.speech_stopped"_L1) {
        // Remembers the item so that its later commit is known as the service's own. If speech
        // stops for item A, the commit of A does not settle finish, while a commit of an
        // unannounced item B does.
        if (itemId.isString())
            m_serviceCommits.insert(itemId.toString());
    } else if (type == "input_audio_buffer.committed"_L1) {
        // The service's own commits are announced by the end of speech it heard; only another
        // one answers the commit sent by finish.
        const bool serviceCommit =
            itemId.isString() && m_serviceCommits.contains(itemId.toString());
        // Registered before the commit is marked settled, so the completeness check in handleEvent
        // already takes this item into account.
        if (itemId.isString())
            m_assembler.commit(itemId.toString());
        if (m_stopping && !serviceCommit)
            m_commitSettled = true;
    } else if (type == "conversation.item.input_audio_transcription.delta"_L1) {
        const QJsonValue delta = event.value("delta"_L1);
        if (itemId.isString() && delta.isString())
            m_assembler.appendDelta(itemId.toString(), delta.toString());
    } else if (type == "conversation.item.input_audio_transcription.completed"_L1) {
        const QJsonValue transcript = event.value("transcript"_L1);
        if (itemId.isString() && transcript.isString())
            m_assembler.complete(itemId.toString(), transcript.toString());
        // Usage is counted even when the event carries no usable transcript.
        addBilledSeconds(event);
    } else if (type == "error"_L1) {
        const QJsonObject error = event.value("error"_L1).toObject();
        const QString code = error.value("code"_L1).toString();
        const QString message = error.value("message"_L1).toString(u"unknown error"_s);
        // Committing an empty buffer is an expected answer when no audio is left, so it is told
        // apart by its code or its message and does not fail the recognition.
        const bool emptyCommit =
            code.contains("commit_empty"_L1) || message.toLower().contains("buffer too small"_L1);
        if (!emptyCommit) {
            qCWarning(realtimeLog, "service error code=%s", qUtf8Printable(code));
            fail(TranscriberError::server(message));
            return false;
        }
        // Only the commit sent by finish is settled by its empty answer, which names it: an
        // earlier one (the service's own, or one it answers late) would end the finish before
        // its last words.
        if (m_stopping && error.value("event_id"_L1).toString() == finishCommitId)
            m_commitSettled = true;
    }
    return true;
}

// A total that would no longer be a finite number is not kept: it goes into the usage report.
void RealtimeTranscriber::addBilledSeconds(const QJsonObject &event)
{
    const std::optional<double> seconds = RealtimeTranscriptionUsage::seconds(event);
    if (seconds && std::isfinite(m_providerAudio + *seconds))
        m_providerAudio += *seconds;
}

QCoro::Task<std::expected<void, TranscriberFailure>>
RealtimeTranscriber::waitUntilReady(std::chrono::duration<double> timeout, std::stop_token cancel)
{
    // A failure from before the call is returned at once, since fail runs only for waiters present
    // at that moment.
    if (m_failure)
        co_return std::unexpected(*m_failure);
    if (m_isOpen)
        co_return ReadyResult{};

    // This coroutine's own reference keeps the waiter alive while Suspend holds a plain pointer to
    // it. The field has room for one waiter, so only one ready wait may run at a time.
    auto waiter = std::make_shared<detail::OneShotWaiter<ReadyResult>>();
    m_readyContinuation = waiter;
    QTimer::singleShot(milliseconds(timeout), this, [this, waiter] {
        // Comparing the waiter keeps a late timer from ending a wait that is over. A time-out here
        // fails the whole client, so later calls report notConnected as well.
        if (m_readyContinuation == waiter)
            fail(TranscriberError::notConnected());
    });
    // The stop may be requested on any thread; the wait ends on this one.
    const std::stop_callback onCancel(cancel, [this] {
        QMetaObject::invokeMethod(this, &RealtimeTranscriber::cancelReadyWait,
                                  Qt::QueuedConnection);
    });
    co_return co_await Suspend<ReadyResult>{waiter.get()};
}

void RealtimeTranscriber::cancelReadyWait()
{
    // Ends only the wait. No failure is recorded and the socket stays open, so closing it is left
    // to the caller.
    if (const auto ready = take(m_readyContinuation))
        ready->resume(std::unexpected(CancellationError{}));
}

QCoro::Task<std::expected<TranscriptFinish, TranscriberFailure>>
RealtimeTranscriber::finish(std::chrono::duration<double> timeout)
{
    if (!m_consentStore)
        co_return std::unexpected(AIConsentError{AIConsentError::Kind::sharingRequired});
    if (const auto allowed = m_consentStore->requireAIConsent(false); !allowed)
        co_return std::unexpected(allowed.error());
    if (m_failure)
        co_return std::unexpected(*m_failure);
    // The socket is absent before connect and again after close.
    if (!m_task)
        co_return std::unexpected(TranscriberError::notConnected());

    // Set before the commit goes out, because applyEvent lets an answer settle the commit only
    // while stopping.
    m_stopping = true;
    send(QJsonObject{{"type"_L1, "input_audio_buffer.commit"_L1}, {"event_id"_L1, finishCommitId}});
    // A commit that could not go out will never be answered.
    if (m_failure)
        co_return std::unexpected(*m_failure);
    // Answers settle a commit only while stopping, so this holds when an earlier finish already
    // had its answer.
    if (m_commitSettled && m_assembler.isComplete())
        co_return TranscriptFinish{m_assembler.text(), true};

    auto waiter = std::make_shared<detail::OneShotWaiter<FinishResult>>();
    m_finishContinuation = waiter;
    QTimer::singleShot(milliseconds(timeout), this, [this, waiter] {
        // Unlike the ready wait, a time-out here resolves only this call and records no failure.
        if (m_finishContinuation == waiter)
            resolveFinish(std::unexpected(TranscriptionTimeoutError{}));
    });
    co_return co_await Suspend<FinishResult>{waiter.get()};
}

void RealtimeTranscriber::resolveFinish(FinishResult result)
{
    if (const auto finishing = take(m_finishContinuation))
        finishing->resume(std::move(result));
}

// Nothing the service sends after the first failure is handled.
void RealtimeTranscriber::fail(const TranscriberError &error)
{
    m_receiving = false;
    // The first failure is kept and is what later calls to waitUntilReady and finish return. The
    // socket is not closed here.
    if (!m_failure) {
        m_failure = error;
        qCWarning(realtimeLog, "recognition failed kind=%s", kindName(error.kind));
    }
    const QPointer<RealtimeTranscriber> self(this);
    if (const auto ready = take(m_readyContinuation))
        ready->resume(std::unexpected(error));
    if (!self)
        return;
    // A finish cut short by a closed connection reports a time-out, the same result close and the
    // destructor give.
    if (error.kind == TranscriberError::Kind::closed)
        resolveFinish(std::unexpected(TranscriptionTimeoutError{}));
    else
        resolveFinish(std::unexpected(error));
}

void RealtimeTranscriber::close()
{
    // The field is emptied first, so a repeated close skips the socket and only ends waits that
    // are still open.
    if (QWebSocket *task = std::exchange(m_task, nullptr)) {
        // Without this the disconnect caused by closing would come back through receiveFailure.
        task->disconnect(this);
        // Lives on by itself until the closing handshake is done, which may outlast the client.
        task->setParent(nullptr);
        // An unconnected socket has no disconnect to wait for and is deleted directly. Otherwise
        // the deletion is connected before close is called, so the signal cannot be missed.
        if (task->state() == QAbstractSocket::UnconnectedState)
            task->deleteLater();
        else
            QObject::connect(task, &QWebSocket::disconnected, task, &QObject::deleteLater);
        task->close(QWebSocketProtocol::CloseCodeNormal);
        qCInfo(realtimeLog, "closed");
    }
    m_receiving = false;
    const QPointer<RealtimeTranscriber> self(this);
    if (const auto ready = take(m_readyContinuation))
        ready->resume(std::unexpected(TranscriberError::closed()));
    if (!self)
        return;
    resolveFinish(std::unexpected(TranscriptionTimeoutError{}));
}

void RealtimeTranscriber::send(const QJsonObject &event)
{
    if (!hasConsent()) {
        close();
        return;
    }
    // Without a socket the event is dropped silently.
    if (!m_task)
        return;
    const QByteArray bytes = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const qint64 size = bytes.size();
    // Limits the payload bytes accepted but not yet written out. An event that exactly reaches the
    // limit still goes; one that would pass it fails the client instead of letting the queue grow.
    if (m_outgoingBytes + size > maxOutgoingBytes) {
        fail(TranscriberError::server(deliveryFellBehind));
        return;
    }
    m_outgoingBytes += size;

    // The growth of the socket's queue gives the size of the event with its framing, which
    // sendTextMessage does not return.
    const qint64 queuedBefore = m_task->bytesToWrite();
    const qint64 written = m_task->sendTextMessage(QString::fromUtf8(bytes));
    if (written < size) {
        // Reported later, as a send that completed with an error.
        QMetaObject::invokeMethod(
            this, [this, size] { sendFinished(size, u"the event could not be sent"_s); },
            Qt::QueuedConnection);
        return;
    }
    // A running total over the connection, so each pending send is marked by where its last byte
    // ends. Two events that each add 106 bytes end at 106 and 212.
    m_queuedFrameBytes += m_task->bytesToWrite() - queuedBefore;
    m_pendingSends.push_back({m_queuedFrameBytes, size});
    // Checked at once, without waiting for the next bytesWritten signal.
    confirmWritten();
}

// A send is done once the socket has written out every byte of its frames. Bytes the socket
// queues by itself (answers to pings) only delay the confirmation.
void RealtimeTranscriber::confirmWritten()
{
    if (!m_task)
        return;
    // With 212 bytes queued in total and 106 still waiting, 106 are out: the send ending at 106 is
    // confirmed and the one ending at 212 stays pending.
    const qint64 writtenOut = m_queuedFrameBytes - m_task->bytesToWrite();
    while (!m_pendingSends.empty() && m_pendingSends.front().endOfFrame <= writtenOut) {
        const qint64 size = m_pendingSends.front().size;
        m_pendingSends.pop_front();
        sendFinished(size, std::nullopt);
    }
}

void RealtimeTranscriber::sendFinished(qint64 size, const std::optional<QString> &error)
{
    // Gives back the payload size that send added, not the framed size, and never falls below
    // zero. A send that failed gives its bytes back too before the client fails.
    m_outgoingBytes = std::max<qint64>(m_outgoingBytes - size, 0);
    if (error)
        fail(TranscriberError::server(*error));
}

} // namespace talmora
