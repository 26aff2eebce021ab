/*
 * Drives one dictation from the permission check to the delivered text, with coroutines that take
 * turns on the main thread. start() picks an engine, starts the recording and launches
 * connectEngine() and tick(); finish() stops the recording and lets awaitFinish() race
 * awaitDeadline(). They are tied together by m_epoch: a run remembers its value, cancel() and the
 * delivered endings replace it, and a coroutine that resumes with an old value leaves the session
 * alone. A failed connection, a failure seen by tick(), the deadline and an interruption end
 * through endWith(), which cancels first and then delivers. The older recogniser takes its own
 * route through startLegacy().
 */
#include "Audio/SpeechSession.h"

#include "Audio/CloudTranscriptionSession.h"
#include "Audio/OnDeviceTranscriptionSession.h"
#include "Audio/RealtimeTranscriber.h"
#include "Audio/SpeechCapture.h"
#include "SpeechRecognizer.h"

#include "Service/ProxyClient.h"
#include "Service/UsageSessionReport.h"
#include "Shared/SharedStore.h"
#include "Sync/ContinuousClock.h"
#include "Workspace.h"
#include "Writing/VoiceRecovery.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <QCoro/QCoroSignal>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(lcSpeechSession, "com.kelvanor.talmora.speech-session")

// One asynchronous job of a session: a stop request the job checks after every wait, and an
// end that another job can wait for.
class SpeechJob : public QObject
{
    Q_OBJECT

public:
    bool isCancelled() const { return m_stop.stop_requested(); }
    std::stop_token token() const { return m_stop.get_token(); }
    // Only a request: the coroutine goes on until it next checks the flag, so end() can come much
    // later than this call.
    void cancel() { m_stop.request_stop(); }

    void end()
    {
        // Set before the signal, so that a later waitForEnd() finds the job ended and does not
        // wait for a signal that has already gone out.
        m_ended = true;
        Q_EMIT ended();
    }
    // The job is passed in so that the coroutine frame owns it: the emitter has to outlive the
    // wait even if the session drops its own pointer meanwhile.
    QCoro::Task<> waitForEnd(std::shared_ptr<SpeechJob> self)
    {
        if (!m_ended)
            co_await qCoro(self.get(), &SpeechJob::ended);
    }

Q_SIGNALS:
    void ended();

private:
    std::stop_source m_stop;
    bool m_ended = false;
};

namespace {

// Ends a job when its coroutine returns, whichever way.
struct JobEnd
{
    std::shared_ptr<SpeechJob> job;
    ~JobEnd() { job->end(); }
};

// Clears only the session's pointer. The coroutine holds its own, so it still sees the stop
// request and still ends the job. Null is accepted because cancel() also calls this for jobs that
// were never started.
void cancelJob(std::shared_ptr<SpeechJob> &job)
{
    if (job)
        job->cancel();
    job.reset();
}

SpeechStartError cancelled()
{
    return {CancellationError{}};
}

} // namespace

// Two alternatives carry their own text, one through a method and one through a field; the
// consent, cancellation and transcription errors go through the message() overloads.
QString SpeechStartError::description() const
{
    return std::visit(
        [](const auto &error) -> QString {
            using Error = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<Error, CaptureError>)
                return error.description();
            else if constexpr (std::is_same_v<Error, AudioCapture::Error>)
                return error.description;
            else
                return message(error);
        },
        reason);
}

// Members are initialised in the order the class declares them: m_environment first, then m_input
// and m_recognizer, which bind to what its pointers refer to. Both pointers must therefore be
// non-null, and m_environment must stay declared above the two references. The workspace may be
// null.
SpeechSession::SpeechSession(bool cloud, SpokenLanguage language, std::optional<QByteArray> device,
                             ProxyClient *proxy, std::shared_ptr<SharedStore> store, QString hint,
                             Environment environment, QUrl realtimeEndpoint, QObject *parent)
    : QObject(parent), m_cloud(cloud), m_language(std::move(language)), m_device(std::move(device)),
      m_proxy(proxy), m_store(std::move(store)), m_hint(std::move(hint)),
      m_environment(std::move(environment)), m_input(*m_environment.input),
      m_recognizer(*m_environment.recognizer),
      m_realtimeEndpoint(realtimeEndpoint.isEmpty() ? RealtimeTranscriber::endpoint()
                                                    : std::move(realtimeEndpoint)),
      m_capture(new AudioCapture(m_input, this))
{
}

SpeechSession::~SpeechSession()
{
    // Cleared first, so that nothing cancel() sets off can deliver a result from a session being
    // destroyed. Coroutines still waiting keep their job alive and find their QPointer null when
    // they resume.
    onFinish = nullptr;
    cancel();
}

SpeechSession::Environment SpeechSession::live()
{
    Environment environment;
    environment.input = &AudioInput::shared();
    environment.recognizer = &SpeechRecognizer::shared();
    // The desktop's audio server asks for no permission; a missing or unusable input is the
    // capture's own failure, with its own text.
    environment.requestMicrophone = []() -> QCoro::Task<bool> { co_return true; };
    // The language comes by value because the coroutine frame must own it across the wait; a
    // reference could outlive the caller's object.
    environment.onDeviceAvailable = [](SpokenLanguage language) -> QCoro::Task<bool> {
        const std::optional<QString> locale =
            co_await OnDeviceTranscriptionSession::locale(language, SpeechRecognizer::shared());
        co_return locale.has_value();
    };
    environment.assetsReady = [](const SpokenLanguage &language) {
        return OnDeviceTranscriptionSession::assetsReady(language, SpeechRecognizer::shared());
    };
    environment.installAssets =
        [](SpokenLanguage language) -> QCoro::Task<std::expected<void, TranscriptionError>> {
        co_return co_await OnDeviceTranscriptionSession::installAssets(language,
                                                                       SpeechRecognizer::shared());
    };
    environment.startCapture = [](AudioCapture &capture) { return capture.start(); };
    environment.waitForFinishDeadline = [](std::stop_token stop) -> QCoro::Task<bool> {
        co_await ContinuousClock::sleep(finishTimeout, stop);
        // After the wait the token tells a reached deadline (true) from a cancelled one (false).
        co_return !stop.stop_requested();
    };
    environment.workspace = &Workspace::shared();
    return environment;
}

std::optional<SpeechStartError> SpeechSession::stillRunning(QUuid runEpoch) const
{
    if (m_epoch != runEpoch)
        return cancelled();
    return std::nullopt;
}

QCoro::Task<std::expected<void, SpeechStartError>> SpeechSession::start()
{
    const QPointer<SpeechSession> self = this;
    // Taken before the first wait, so that a cancel() during the permission request already counts
    // as a change. After a wait, self is tested before members are read, because the session may
    // have been deleted meanwhile.
    const QUuid runEpoch = m_epoch;

    const bool allowed = co_await m_environment.requestMicrophone();
    if (!self)
        co_return std::unexpected(cancelled());
    if (!allowed)
        co_return std::unexpected(SpeechStartError{CaptureError{microphoneDeniedText}});
    if (auto error = stillRunning(runEpoch))
        co_return std::unexpected(*error);

    // Readiness is asked only for English without cloud; otherwise both flags stay false and
    // decide() works from that. Ready assets also spare the installation below, while English that
    // is available without ready assets gives true and false and has to pass installAssets()
    // first.
    bool onDeviceReady = false;
    bool assetsKnownReady = false;
    if (m_cloud) {
        // Refused consent ends the start before the microphone opens. The store must be set when
        // m_cloud is true.
        if (auto consent = m_store->requireAIConsent(false); !consent)
            co_return std::unexpected(SpeechStartError{consent.error()});
    } else if (m_language.code == "en"_L1) {
        if (m_environment.assetsReady(m_language)) {
            onDeviceReady = true;
            assetsKnownReady = true;
        } else {
            onDeviceReady = co_await m_environment.onDeviceAvailable(m_language);
            if (!self)
                co_return std::unexpected(cancelled());
        }
    }
    if (auto error = stillRunning(runEpoch))
        co_return std::unexpected(*error);

    const SpeechEngineDecision decision =
        SpeechEngine::decide(m_cloud ? STTEnginePreference::cloud : STTEnginePreference::onDevice,
                             m_language, SpeechCapabilities{onDeviceReady, true}, m_cloud);
    const std::optional<SpeechEngine> engine = decision.engine();
    if (!engine) {
        const bool needsCloud =
            decision.unavailableReason() == SpeechUnavailable::languageNeedsCloud;
        co_return std::unexpected(
            SpeechStartError{CaptureError{needsCloud ? languageNeedsCloudText : unavailableText}});
    }

    if (*engine == SpeechEngine::legacyOnDevice)
        co_return co_await startLegacy(runEpoch);

    // Built before the recording starts, so that a missing proxy fails here with no capture to
    // undo.
    std::shared_ptr<TranscriptionSession> engineSession = makeSession(*engine, runEpoch);
    if (!engineSession)
        co_return std::unexpected(SpeechStartError{CaptureError{unavailableText}});

    if (*engine == SpeechEngine::onDevice && !assetsKnownReady) {
        const auto installed = co_await m_environment.installAssets(m_language);
        if (!self)
            co_return std::unexpected(cancelled());
        if (!installed)
            co_return std::unexpected(SpeechStartError{installed.error()});
        if (auto error = stillRunning(runEpoch))
            co_return std::unexpected(*error);
    }

    // The preroll is opened before the capture starts, so that words spoken while the engine still
    // connects are kept for it.
    m_capture->setInputDeviceID(m_device);
    {
        // The online engine takes converted audio, the on-device engine raw buffers.
        const auto lock = m_capture->lockState();
        m_capture->beginPreroll(lock, *engine == SpeechEngine::cloud);
    }
    if (auto captured = m_environment.startCapture(*m_capture); !captured) {
        const auto lock = m_capture->lockState();
        m_capture->discardPreroll(lock);
        co_return std::unexpected(SpeechStartError{captured.error()});
    }

    // Set only once the capture runs: after a failed first start, finish() returns at once and
    // cancel() has no engine to report or end.
    m_session = engineSession;
    m_started = QDateTime::currentDateTimeUtc();

    m_connecting = std::make_shared<Job>();
    // A QCoro task runs at the call, up to its first real wait. A connection that fails at once
    // has therefore already gone through endWith() here, and the changed epoch keeps the ticker
    // and the observers from being set up for an ended run.
    connectEngine(self, engineSession, runEpoch, m_connecting);
    if (m_epoch == runEpoch) {
        m_ticker = std::make_shared<Job>();
        tick(self, engineSession, runEpoch, m_ticker);
    }
    if (m_epoch == runEpoch)
        addObservers();
    co_return {};
}

std::shared_ptr<TranscriptionSession> SpeechSession::makeSession(SpeechEngine engine,
                                                                 QUuid runEpoch)
{
    const QPointer<SpeechSession> self = this;
    // The handler carries the epoch of its run, so words still queued when the run is cancelled
    // are dropped by handlePartial().
    EnginePartialHandler partial = [self, runEpoch](const QString &text) {
        // Posted to the application object, which outlives the session; the session is
        // looked up only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, runEpoch, text] {
                if (self)
                    self->handlePartial(text, runEpoch);
            },
            Qt::QueuedConnection);
    };
    if (m_environment.makeSession)
        return m_environment.makeSession(engine, std::move(partial));
    switch (engine) {
    case SpeechEngine::onDevice:
        return std::make_shared<OnDeviceTranscriptionSession>(m_language, true, std::move(partial),
                                                              m_recognizer);
    case SpeechEngine::cloud:
        // Strict as well: an unfinished online recognition yields no recovered words.
        if (!m_proxy)
            return nullptr;
        return std::make_shared<CloudTranscriptionSession>(*m_proxy, m_language, m_hint, m_store,
                                                           std::move(partial), m_realtimeEndpoint);
    case SpeechEngine::legacyOnDevice:
        // start() sends this engine to startLegacy() before it gets here; the case only completes
        // the switch.
        break;
    }
    return nullptr;
}

// The older recogniser records on its own and bounds its own finish; it calls back on the
// main thread. There is no preroll, ticker, deadline or usage report on this path.
QCoro::Task<std::expected<void, SpeechStartError>> SpeechSession::startLegacy(QUuid runEpoch)
{
    const QPointer<SpeechSession> self = this;
    auto *legacy = new SpeechCapture(m_input, m_recognizer, this);
    legacy->deviceID = m_device;
    legacy->onLevel = [self](float level) {
        if (self && self->onLevel)
            self->onLevel(level);
    };
    legacy->onPartial = [self, runEpoch](const QString &text) {
        if (self)
            self->handlePartial(text, runEpoch);
    };
    legacy->onFinish = [self, runEpoch](const QString &text, const std::optional<QString> &notice) {
        if (!self || self->m_epoch != runEpoch)
            return;
        // The run is over: an interruption already queued for it finds it ended.
        self->m_epoch = QUuid::createUuid();
        self->removeObservers();
        if (self->onFinish)
            self->onFinish(text, notice);
    };
    // Set before the wait, so that a finish() or cancel() during the start reaches this
    // recogniser.
    m_legacy = legacy;

    const auto started = co_await legacy->start();
    if (!self)
        co_return std::unexpected(cancelled());
    if (!started)
        co_return std::unexpected(SpeechStartError{started.error()});
    // A cancel() during the start has cleared m_legacy; addObservers() would then watch m_capture
    // for a run that is over.
    if (auto error = stillRunning(runEpoch))
        co_return std::unexpected(*error);
    addObservers();
    co_return {};
}

// The failed endings fall back on m_lastText, so blank text must not replace it: after "call the",
// a partial of two spaces is ignored and "call the" stays. Trimming serves the test only; the text
// is stored as it came.
void SpeechSession::handlePartial(const QString &text, QUuid runEpoch)
{
    if (m_epoch != runEpoch || text.trimmed().isEmpty())
        return;
    m_lastText = text;
    if (onPartial)
        onPartial(text);
}

// Static and given a QPointer, like the other jobs, because the wait may outlast the session; the
// frame itself keeps the engine and the job alive.
QCoro::Task<> SpeechSession::connectEngine(QPointer<SpeechSession> self,
                                           std::shared_ptr<TranscriptionSession> engine,
                                           QUuid runEpoch, std::shared_ptr<Job> job)
{
    const JobEnd jobEnd{job};
    if (!self)
        co_return;
    const auto started = co_await engine->start();
    // finish() changes neither the epoch nor this job, so a connection completed after the user
    // stopped still attaches and awaitFinish() goes on from there. After a cancel(), an engine
    // that started regardless is cancelled here.
    const bool current = self && self->m_epoch == runEpoch;
    if (started) {
        if (current && !job->isCancelled())
            engine->attach(*self->m_capture);
        else
            co_await engine->cancel();
        co_return;
    }
    // The epoch is replaced before jobEnd signals, so a waiting awaitFinish() wakes to an ended
    // run and delivers no second result.
    if (current)
        self->endWith(self->m_lastText, started.error().description);
}

// A round lasts tickInterval plus the engine's answer: with 5 ms for the answer, the level is sent
// about every 65 ms.
QCoro::Task<> SpeechSession::tick(QPointer<SpeechSession> self,
                                  std::shared_ptr<TranscriptionSession> engine, QUuid runEpoch,
                                  std::shared_ptr<Job> job)
{
    const JobEnd jobEnd{job};
    while (!job->isCancelled() && self && self->m_epoch == runEpoch) {
        if (self->onLevel)
            self->onLevel(self->m_capture->level());
        const std::optional<QString> failure = co_await engine->failureDescription();
        if (failure) {
            // Checked again because the run can end while the engine answers. A finish() in that
            // time stops the ticker but keeps the epoch, so the failure still ends the run.
            if (self && self->m_epoch == runEpoch)
                self->endWith(self->m_lastText, *failure + reviewSuffix);
            co_return;
        }
        co_await ContinuousClock::sleep(tickInterval, job->token());
    }
}

void SpeechSession::finish()
{
    if (m_legacy) {
        m_legacy->finish();
        return;
    }
    // A finish already under way is left alone, so a second call does not restart the deadline.
    if (!m_session || m_finishing)
        return;
    const QUuid runEpoch = m_epoch;
    // Measured before the wait for the final words: 4000 ms of speech followed by 3000 ms of
    // waiting is reported as 4000.
    m_durationMs = elapsedMs();
    m_capture->stop(true);
    cancelJob(m_ticker);

    const QPointer<SpeechSession> self = this;
    m_finishDeadline = std::make_shared<Job>();
    awaitDeadline(self, runEpoch, m_finishDeadline);
    // A replaced deadline that returns without waiting has already ended the run, and m_session is
    // then null.
    if (m_epoch != runEpoch)
        return;
    m_finishing = std::make_shared<Job>();
    awaitFinish(self, m_session, runEpoch, m_connecting, m_finishing);
}

QCoro::Task<> SpeechSession::awaitDeadline(QPointer<SpeechSession> self, QUuid runEpoch,
                                           std::shared_ptr<Job> job)
{
    const JobEnd jobEnd{job};
    // self can be used unchecked here because finish() is still on the stack when this runs; after
    // the wait it may be null.
    const bool reached = co_await self->m_environment.waitForFinishDeadline(job->token());
    if (!reached || !self || self->m_epoch != runEpoch || job->isCancelled())
        co_return;
    // Whichever of this and awaitFinish() comes first replaces the epoch, and the other then
    // returns without delivering.
    self->endWith(self->m_lastText, QString(timedOutNotice));
}

QCoro::Task<> SpeechSession::awaitFinish(QPointer<SpeechSession> self,
                                         std::shared_ptr<TranscriptionSession> engine,
                                         QUuid runEpoch, std::shared_ptr<Job> connecting,
                                         std::shared_ptr<Job> job)
{
    const JobEnd jobEnd{job};
    // A connection still in progress finishes first and, once attached, takes the kept preroll.
    if (connecting)
        co_await connecting->waitForEnd(connecting);
    if (!self || self->m_epoch != runEpoch || job->isCancelled())
        co_return;

    engine->detach(*self->m_capture);
    // The engine gets the full 10 seconds from here, but the deadline has been running since
    // finish(): if the connection took 7 of them, awaitDeadline() ends the run 3 seconds into this
    // wait.
    const auto finished = co_await engine->finish(finishTimeout);
    if (!self || self->m_epoch != runEpoch || job->isCancelled())
        co_return;

    QString text;
    std::optional<QString> notice;
    // A complete result is taken as it is, even when empty, and without a notice. An incomplete
    // one falls back to the last partial words only when its own text is empty; an error always
    // uses them.
    if (finished && finished->complete) {
        text = finished->text;
    } else if (finished) {
        text = finished->text.isEmpty() ? self->m_lastText : finished->text;
        notice = QString(VoiceRecovery::unfinished);
    } else {
        text = self->m_lastText;
        notice = stoppedEarlyPrefix + finished.error().description;
    }

    // The run is closed and m_session cleared before delivery, so a handler that cancels or
    // deletes the session finds no engine to end a second time.
    self->m_epoch = QUuid::createUuid();
    cancelJob(self->m_finishDeadline);
    self->m_connecting.reset();
    self->m_finishing.reset();
    self->removeObservers();
    self->m_session.reset();
    if (self->onFinish)
        self->onFinish(text, notice);
    // The engine is cancelled even when the caller dropped the session on delivery.
    reportAndCancel(self, engine);
}

void SpeechSession::cancel()
{
    // A duration stored by finish() is kept; only a run ended without it is measured here, before
    // reportUsage() clears m_started.
    if (!m_durationMs && m_started)
        m_durationMs = elapsedMs();
    // Replaced before the stopping steps, so that whatever they set off already sees an ended run.
    m_epoch = QUuid::createUuid();
    if (m_legacy) {
        // Kept as a child until the session goes: its own start may still be under way.
        m_legacy->cancel();
        m_legacy.clear();
    }
    m_capture->stop(false);
    cancelJob(m_ticker);
    cancelJob(m_connecting);
    cancelJob(m_finishDeadline);
    cancelJob(m_finishing);
    removeObservers();
    if (m_session) {
        // Taken out of m_session first, so that a repeated cancel() does not detach and cancel the
        // same engine again.
        std::shared_ptr<TranscriptionSession> engine = std::exchange(m_session, nullptr);
        engine->detach(*m_capture);
        reportAndCancel(this, std::move(engine));
    }
}

void SpeechSession::endWith(const QString &text, const std::optional<QString> &notice)
{
    // text may refer to m_lastText, which goes away if the handler deletes the session; the copy
    // lasts through the call.
    const QString kept = text;
    cancel();
    if (onFinish)
        onFinish(kept, notice);
}

void SpeechSession::interrupt(QUuid runEpoch)
{
    // A notice queued before the run ended arrives after its observers are gone.
    if (m_epoch != runEpoch)
        return;
    qCInfo(lcSpeechSession) << "audio interrupted; ending the dictation";
    endWith(m_lastText, QString(interruptedNotice));
}

// Only this session's own capture counts as an audio change: another recording in the process
// (a meeting, the microphone test) starting or stopping leaves the dictation alone.
void SpeechSession::addObservers()
{
    const QPointer<SpeechSession> self = this;
    // The epoch is that of the run being observed. Queued delivery lets the sender's emit return
    // before interrupt() tears down the recording that sent it.
    const auto onInterruption = [self, runEpoch = m_epoch] {
        if (self)
            self->interrupt(runEpoch);
    };
    if (m_environment.workspace)
        m_observers.append(QObject::connect(m_environment.workspace, &Workspace::willSleep, this,
                                            onInterruption, Qt::QueuedConnection));
    // The older recogniser records on its own: its recording is the one that can lose the
    // device.
    if (m_legacy)
        m_observers.append(QObject::connect(m_legacy, &SpeechCapture::deviceLost, this,
                                            onInterruption, Qt::QueuedConnection));
    else
        m_observers.append(QObject::connect(m_capture, &AudioCapture::deviceLost, this,
                                            onInterruption, Qt::QueuedConnection));
}

void SpeechSession::removeObservers()
{
    for (const QMetaObject::Connection &observer : std::as_const(m_observers))
        QObject::disconnect(observer);
    m_observers.clear();
}

std::optional<qint64> SpeechSession::elapsedMs() const
{
    if (!m_started)
        return std::nullopt;
    return m_started->msecsTo(QDateTime::currentDateTimeUtc());
}

// Usage goes first, as it asks the engine for its audio seconds before the engine is cancelled.
// With the session gone the report is skipped, but the engine is still cancelled.
QCoro::Task<> SpeechSession::reportAndCancel(QPointer<SpeechSession> self,
                                             std::shared_ptr<TranscriptionSession> engine)
{
    if (self)
        co_await self->reportUsage(engine);
    co_await engine->cancel();
}

QCoro::Task<> SpeechSession::reportUsage(std::shared_ptr<TranscriptionSession> engine)
{
    if (m_reported)
        co_return;
    // With no recording started, an admission id alone is still enough for a report.
    if (!m_started && !engine->usageAdmissionId())
        co_return;
    // Set before the first wait, so that an overlapping call returns above and at most one report
    // is sent per session.
    m_reported = true;
    const qint64 elapsed = elapsedMs().value_or(0);
    m_started.reset();
    if (!m_proxy)
        co_return;

    // The report goes out even when the session is dropped while the engine answers.
    const QPointer<ProxyClient> proxy = m_proxy;
    UsageSessionReport report;
    report.durationMs = m_durationMs.value_or(elapsed);
    report.sttEngine = engine->engineName();
    report.admissionId = engine->usageAdmissionId();
    // From this wait on only the frame's own report, proxy pointer and engine are used, so the
    // session may be deleted meanwhile.
    report.providerAudioSeconds = co_await engine->providerAudioSeconds();
    if (!proxy)
        co_return;
    UsageReportOnce once;
    co_await once.send(*proxy, std::move(report));
}

} // namespace talmora

#include "SpeechSession.moc"
