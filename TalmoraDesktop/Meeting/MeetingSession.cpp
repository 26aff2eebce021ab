/*
 * Takes a meeting from idle through starting, recording and writing, and back to idle. start gives
 * it a new m_run and a recorder; runStartup and runFinish then await the recorder and compare the
 * run and owner they were given with the members before going on. tearDown replaces m_run, which
 * is how work still suspended learns that its meeting is over. The transcript lives in m_heard,
 * apart from the recorder, so it can outlast the recording and be kept or retried.
 */
#include "Meeting/MeetingSession.h"

#include "Codec/JsonCodec.h"
#include "Store/AccountDataStore.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

const QString verifyBeforeMeetingText = u"verify your account before starting a meeting."_s;
const QString savePreviousText =
    u"save the previous transcript before starting another meeting. "_s;
const QString noRecorderText = u"meeting notes are not available on this computer."_s;
const QString microphoneAccessText = u"allow microphone access in your desktop's sound settings."_s;
const QString keptText = u"the transcript is kept on this computer. write notes to save it."_s;
const QString savedWithoutSummaryText =
    u"the transcript is saved without a summary. review sharing before writing notes."_s;
const QString keptWithoutSummaryText =
    u"the transcript is kept without a summary. review sharing before writing notes."_s;
const QString nothingHeardText = u"no speech was heard, so there is nothing to save."_s;
const QString notSavedText = u"the transcript could not be saved. "_s;

} // namespace

// m_recovery is built from m_environment, so the header must declare m_environment first.
// accountData is dereferenced here and must not be null.
MeetingSession::MeetingSession(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_recovery(*m_environment.accountData, m_environment.writeRecovery)
{
    m_checkpoint.setSingleShot(true);
    m_checkpoint.setInterval(checkpointMilliseconds);
    connect(&m_checkpoint, &QTimer::timeout, this,
            [this] { checkpoint(m_checkpointRun, m_checkpointOwner); });
    restoreRecovery();
}

MeetingSession::~MeetingSession()
{
    // A destructor cannot await the recorder's cancel, so it only stops the capture. The
    // coroutines of this class that are shown here find their QPointer null when they resume.
    stopObservingSystemEvents();
    if (m_recorder)
        m_recorder->stopCapture();
}

// Shared steps.

MeetingSession::Result MeetingSession::ensureCurrent(const QUuid &run,
                                                     const AccountContext &owner) const
{
    // The store is asked as well as the members, because its account can change before this
    // session has been reloaded for the new one.
    if (m_run != run || m_owner != owner || m_environment.accountData->currentContext() != owner)
        return std::unexpected(MeetingFailure::cancellation());
    return {};
}

void MeetingSession::cancelSummary()
{
    m_summaryGeneration = QUuid::createUuid();
    // A long meeting's request would run on for minutes after its reply stopped mattering.
    m_summaryStop.request_stop();
    // A stop source cannot be reset once stopped; without a new one the next request would start
    // out already stopped.
    m_summaryStop = std::stop_source();
}

// True also when there is nothing to keep. False means that the recovery write failed, and the
// problem is then already set.
bool MeetingSession::keepHeard()
{
    if (!m_heard || !m_heard->hasText() || !m_owner)
        return true;
    if (const Result kept = keepInRecovery(*m_heard, *m_owner); !kept) {
        setProblem(kept.error().description());
        return false;
    }
    return true;
}

// Ends the run and clears the live view, but leaves m_heard, m_owner and the recovery alone: the
// caller decides what becomes of the transcript.
void MeetingSession::tearDown()
{
    m_checkpoint.stop();
    m_run = QUuid::createUuid();
    cancelSummary();
    m_finishing = false;
    stopObservingSystemEvents();
    // m_recorder is emptied before the clean-up begins; the coroutine's own pointer keeps the
    // recorder alive until cancel has finished.
    if (m_recorder)
        cleanUp(std::exchange(m_recorder, nullptr));
    setSince(std::nullopt);
    setLiveText({});
    setLines({});
    setPartial({});
    setHearsSystemAudio(false);
    setPhase(Phase::idle);
}

// Recorder clean-ups run one after another, so a new recorder never starts before the previous
// one let go of the microphone.
QCoro::Task<> MeetingSession::cleanUp(std::shared_ptr<MeetingRecording> recorder)
{
    QPointer<MeetingSession> self(this);
    // Counted before the first suspension, so a start right after tearDown already sees that it
    // has to wait.
    ++m_cleanups;
    recorder->stopCapture();
    co_await recorder->cancel();
    if (!self)
        co_return;
    // With two clean-ups under way, the first to end lowers the count from 2 to 1 and stays
    // silent; the second announces the end.
    if (--m_cleanups == 0)
        Q_EMIT cleanupsEnded();
}

// Lifecycle.

void MeetingSession::start()
{
    if (m_phase != Phase::idle || m_exiting)
        return;
    const AccountContext context = m_environment.accountData->currentContext();
    if (!context.account) {
        setProblem(verifyBeforeMeetingText);
        return;
    }
    if (m_owner != context)
        reloadForAccount();
    if (m_heard && m_heard->hasText()) {
        // A copy is settled, so m_heard keeps its state when settling fails and the user can
        // retry.
        Heard settled = *m_heard;
        if (const Result result = settleTranscript(settled, context); !result) {
            setProblem(savePreviousText + result.error().description());
            setCanRetry(true);
            return;
        }
        m_heard = settled;
    }

    const QUuid run = QUuid::createUuid();
    const SpokenLanguage language = m_environment.language();
    QPointer<MeetingSession> self(this);
    // The recorder may call both handlers on threads of its own, so they only queue the work for
    // the session's thread. The run id travels along, so that an update still queued after a
    // teardown can be told from one of the next meeting.
    std::shared_ptr<MeetingRecording> recorder = m_environment.makeRecorder(
        [self, run](const QList<MeetingSegment> &segments, const QString &volatileText) {
            QMetaObject::invokeMethod(
                self,
                [self, run, segments, volatileText] {
                    if (self)
                        self->applyUpdate(segments, volatileText, run);
                },
                Qt::QueuedConnection);
        },
        [self, run] {
            QMetaObject::invokeMethod(
                self,
                [self, run] {
                    if (self)
                        self->recognitionEnded(run);
                },
                Qt::QueuedConnection);
        });
    // Up to the assignment of m_run the new meeting has left no mark on the session, so a return
    // here or for the microphone leaves it idle with the earlier m_heard.
    if (!recorder) {
        setProblem(noRecorderText);
        return;
    }
    const auto microphone = m_environment.microphone();
    if (!microphone) {
        setProblem(microphone.error());
        return;
    }

    m_run = run;
    m_owner = context;
    setPhase(Phase::starting);
    setProblem(std::nullopt);
    setCanRetry(false);
    m_automaticSummaryAllowed = true;
    m_heard = Heard{json::uuidText(QUuid::createUuid()),
                    m_environment.now(),
                    {},
                    {},
                    false,
                    std::nullopt,
                    {},
                    0};
    m_recorder = recorder;
    setLiveText({});
    setLines({});
    setPartial({});
    setHearsSystemAudio(false);
    runStartup(run, context, recorder, language, *microphone);
}

// The parameters are values because the coroutine outlives the call in start; references to its
// locals would dangle after the first suspension.
QCoro::Task<> MeetingSession::runStartup(QUuid run, AccountContext owner,
                                         std::shared_ptr<MeetingRecording> recorder,
                                         SpokenLanguage language,
                                         std::optional<QByteArray> microphone)
{
    QPointer<MeetingSession> self(this);
    // The signal comes only when the count reaches zero, so waiting for it with no clean-up under
    // way would not end.
    if (m_cleanups > 0)
        co_await qCoro(this, &MeetingSession::cleanupsEnded);
    if (!self)
        co_return;

    Result outcome = ensureCurrent(run, owner);
    if (outcome) {
        const bool allowed = co_await m_environment.microphoneAccess();
        if (!self)
            co_return;
        // Denied access is a failure with a text for the user; a run that is no longer current is
        // a cancellation and ends without a message.
        outcome = allowed ? ensureCurrent(run, owner)
                          : Result(std::unexpected(MeetingFailure::failure(microphoneAccessText)));
    }
    if (outcome) {
        // Set again because the clean-ups and the permission question may have taken a while since
        // start stored its first value.
        if (m_heard)
            m_heard->started = m_environment.now();
        outcome = co_await recorder->start(language, microphone);
        if (!self)
            co_return;
        // The meeting may have been cancelled while the recorder was starting. Its success then
        // turns into a cancellation, and the recorder is cancelled below.
        if (outcome)
            outcome = ensureCurrent(run, owner);
    }
    if (outcome) {
        setSince(m_heard ? std::optional(m_heard->started) : std::nullopt);
        setPhase(Phase::recording);
        startObservingSystemEvents();
        co_return;
    }

    // After a tearDown, cleanUp cancels this recorder too, so a recorder has to accept cancel
    // twice.
    co_await recorder->cancel();
    // If another run has taken over, the members are no longer this one's to reset.
    if (!self || m_run != run || m_owner != owner)
        co_return;
    m_recorder.reset();
    setPhase(Phase::idle);
    setSince(std::nullopt);
    restoreLatestPending();
    setProblem(outcome.error().cancelled ? std::nullopt
                                         : std::optional(outcome.error().description()));
}

void MeetingSession::cancel()
{
    const bool kept = keepHeard();
    tearDown();
    if (kept) {
        restoreLatestPending();
        // m_canRetry is read after restoreLatestPending, so the message follows what was restored
        // and not the cancelled meeting.
        setProblem(m_canRetry ? std::optional(keptText) : std::nullopt);
    } else {
        // The recovery write failed. The problem keepHeard set stays visible, and m_heard remains
        // in memory for a retry.
        setCanRetry(m_heard && m_heard->hasText());
    }
}

void MeetingSession::stop(const std::optional<QString> &reason)
{
    // A second stop finds the phase at writing and returns, so the recorder is finished once.
    if (m_phase != Phase::recording || m_finishing || !m_recorder || !m_owner || !m_heard)
        return;
    m_checkpoint.stop();
    setPhase(Phase::writing);
    setSince(std::nullopt);
    setPartial({});
    stopObservingSystemEvents();
    // The writing phase covers both the wait for the last segments and the writing of notes; this
    // flag marks the first, which sharingChanged must not interrupt.
    m_finishing = true;
    runFinish(m_recorder, m_run, *m_owner, *m_heard, reason);
}

QCoro::Task<> MeetingSession::runFinish(std::shared_ptr<MeetingRecording> recorder, QUuid run,
                                        AccountContext owner, Heard copy,
                                        std::optional<QString> reason)
{
    QPointer<MeetingSession> self(this);
    const QList<MeetingSegment> segments = co_await recorder->finish();
    if (!self)
        co_return;

    Result outcome = ensureCurrent(run, owner);
    Heard meeting = m_heard.value_or(copy);
    if (outcome) {
        // The live updates may have delivered more than finish returns, so the longer list wins.
        // With 5 segments held, 6 returned replace them and clear the partial text, 5 replace them
        // but keep the partial text, and 4 change nothing.
        if (segments.size() > meeting.segments.size())
            meeting.partial.clear();
        if (segments.size() >= meeting.segments.size())
            meeting.segments = segments;
        m_heard = meeting;
        m_recorder.reset();
        m_finishing = false;
        outcome = settleTranscript(meeting, owner);
    }
    if (!outcome) {
        // A stale run leaves the members alone, yet finishEnded is still emitted below, so whoever
        // awaits it is not left hanging.
        if (m_run == run && m_owner == owner) {
            m_recorder.reset();
            m_finishing = false;
            setPhase(Phase::idle);
            setCanRetry(m_heard && m_heard->hasText());
            setProblem(notSavedText + outcome.error().description());
        }
        Q_EMIT finishEnded(false);
        co_return;
    }

    // settleTranscript takes the meeting by reference and may have changed it, so the member is
    // updated once more.
    m_heard = meeting;
    setPhase(Phase::idle);
    if (meeting.hasText()) {
        // Without automatic notes the transcript stays available for a retry; the message is left
        // out when the save is for an exit.
        if (m_savingForExit || !m_automaticSummaryAllowed) {
            setCanRetry(true);
            if (!m_savingForExit)
                setProblem(savedWithoutSummaryText);
        } else {
            beginWritingNotes(meeting, owner, reason);
        }
    } else {
        restoreLatestPending();
        setProblem(reason.value_or(nothingHeardText));
    }
    Q_EMIT finishEnded(true);
}

void MeetingSession::discard()
{
    tearDown();
    m_heard.reset();
    // Empties only the list in memory. The stored value stays, which lets reloadForAccount read it
    // back afterwards.
    m_recovery.setPending({});
    m_owner.reset();
    setCanRetry(false);
    setProblem(std::nullopt);
}

void MeetingSession::close()
{
    // Has to run before discard, which drops the m_heard and m_owner it works from.
    keepHeard();
    discard();
}

void MeetingSession::reloadForAccount()
{
    discard();
    restoreRecovery();
}

void MeetingSession::discardAndClose()
{
    const std::optional<QString> id = m_heard ? std::optional(m_heard->id) : std::nullopt;
    const std::optional<AccountContext> owner = m_owner;
    tearDown();
    if (id && owner) {
        if (const Result dropped = dropFromRecovery(*id, *owner); !dropped) {
            setProblem(dropped.error().description());
            restoreLatestPending();
            return;
        }
    }
    restoreLatestPending();
    setProblem(std::nullopt);
}

void MeetingSession::sharingChanged()
{
    // Stays off until the next start, so a meeting that is still recording or finishing goes on
    // but ends without automatic notes.
    m_automaticSummaryAllowed = false;
    cancelSummary();
    if (m_phase != Phase::writing || m_finishing)
        return;
    setPhase(Phase::idle);
    setCanRetry((m_heard && m_heard->hasText()) || !pending().isEmpty());
    setProblem(m_canRetry ? std::optional(keptWithoutSummaryText) : std::nullopt);
}

void MeetingSession::retryNotes()
{
    if (m_phase != Phase::idle || m_exiting || !m_owner ||
        *m_owner != m_environment.accountData->currentContext())
        return;
    std::optional<Heard> meeting = m_heard;
    // New entries are appended to the recovery, so the last one is the meeting kept most recently.
    if (!meeting && !pending().isEmpty())
        meeting = pending().back();
    if (meeting)
        beginWritingNotes(*meeting, *m_owner, std::nullopt);
}

// Outside idle the answer is yes even before a word was heard. At rest only text whose transcript
// is not yet saved counts; missing notes alone do not.
bool MeetingSession::hasUnsavedWork() const
{
    if (m_phase != Phase::idle || m_exiting)
        return true;
    if (m_heard && m_heard->hasText() && !m_heard->transcriptSaved)
        return true;
    return std::ranges::any_of(
        pending(), [](const Heard &heard) { return heard.hasText() && !heard.transcriptSaved; });
}

QCoro::Task<bool> MeetingSession::saveForExit()
{
    QPointer<MeetingSession> self(this);
    // A second call joins the save already under way and returns its result, or false if the
    // session is gone by then.
    if (m_exiting) {
        const bool saved = co_await qCoro(this, &MeetingSession::exitEnded);
        co_return self &&saved;
    }
    const AccountContext owner = m_owner.value_or(m_environment.accountData->currentContext());
    m_exiting = true;
    const bool saved = co_await exitSave(owner);
    // Cleared before the signal, so that a listener reacting to exitEnded can already start a
    // meeting or save again.
    if (self)
        m_exiting = false;
    if (self)
        Q_EMIT exitEnded(saved);
    co_return saved;
}

// Setters.

void MeetingSession::setPhase(Phase phase)
{
    // The new value is in place before the signal goes out, so a handler that reads the property
    // sees it; setting an equal value stays silent.
    if (std::exchange(m_phase, phase) != phase)
        Q_EMIT phaseChanged();
}

void MeetingSession::setSince(std::optional<QDateTime> since)
{
    if (std::exchange(m_since, since) != since)
        Q_EMIT sinceChanged();
}

void MeetingSession::setLiveText(const QString &text)
{
    if (std::exchange(m_liveText, text) != text)
        Q_EMIT liveTextChanged();
}

void MeetingSession::setLines(QList<MeetingStageLine> lines)
{
    if (m_lines == lines)
        return;
    m_lines = std::move(lines);
    Q_EMIT linesChanged();
}

void MeetingSession::setPartial(const QString &partial)
{
    if (std::exchange(m_partial, partial) != partial)
        Q_EMIT partialChanged();
}

void MeetingSession::setWrittenNoteID(std::optional<QString> id)
{
    if (std::exchange(m_writtenNoteID, id) != id)
        Q_EMIT writtenNoteIDChanged();
}

void MeetingSession::setHearsSystemAudio(bool hears)
{
    if (std::exchange(m_hearsSystemAudio, hears) != hears)
        Q_EMIT hearsSystemAudioChanged();
}

void MeetingSession::setProblem(std::optional<QString> problem)
{
    if (std::exchange(m_problem, problem) != problem)
        Q_EMIT problemChanged();
}

void MeetingSession::setCanRetry(bool canRetry)
{
    if (std::exchange(m_canRetry, canRetry) != canRetry)
        Q_EMIT canRetryChanged();
}

} // namespace talmora
