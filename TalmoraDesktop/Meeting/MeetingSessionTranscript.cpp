// The meeting session's live transcript, checkpoints, system events and restore.

#include "Meeting/MeetingSession.h"

#include "Audio/AudioCapture.h"
#include "Store/AccountDataStore.h"
#include "Workspace.h"

using namespace Qt::StringLiterals;

namespace talmora {

const QString MeetingSession::unfinishedMarker = u"[Unfinished recognition \u2014 review] "_s;

namespace {

const QString notSavedLocallyText = u"the meeting could not be saved locally yet. "_s;
const QString unreadableText =
    u"the saved meeting could not be read. its recovery has been kept."_s;
const QString notRestoredText = u"the saved transcript could not be restored yet. "_s;
const QString restoredWithoutSummaryText =
    u"a meeting transcript is saved in notes, without a summary yet."_s;
const QString microphoneGoneText = u"the microphone went away, so the notes stop there."_s;

} // namespace

// Takes over the recogniser's current segments and unfinished text. An update from another run,
// outside starting and recording, or under a changed account is dropped before it can touch the
// meeting.
void MeetingSession::applyUpdate(const QList<MeetingSegment> &segments, const QString &volatileText,
                                 const QUuid &run)
{
    const bool live = m_phase == Phase::starting || m_phase == Phase::recording;
    if (m_run != run || !live || !m_owner ||
        *m_owner != m_environment.accountData->currentContext() || !m_heard)
        return;
    Heard meeting = *m_heard;
    // The transcript does not shrink: after five segments, a late update with four is ignored. A
    // list of equal length may still change the texts.
    if (segments.size() < meeting.segments.size())
        return;
    const bool segmentsChanged = segments != meeting.segments;
    const QString partial = volatileText.trimmed();
    const bool partialChanged = partial != meeting.partial;

    meeting.segments = segments;
    meeting.partial = partial;
    // Seconds since the start, so 90.5 for a change one and a half minutes and 500 ms in. The
    // lower bound covers a clock that was set back.
    meeting.partialTime =
        std::max(0.0, double(meeting.started.msecsTo(m_environment.now())) / 1000.0);
    m_heard = meeting;

    const bool checkpointPending = m_checkpoint.isActive();
    // Changed segments are kept at once. Unfinished text changes far more often, so it is kept
    // only when no checkpoint is pending; until then it stays in m_heard, which checkpoint()
    // writes as it stands at that time.
    if (segmentsChanged || (partialChanged && !checkpointPending)) {
        if (const Result kept = keepInRecovery(meeting, *m_owner); !kept)
            setProblem(notSavedLocallyText + kept.error().description());
        if (partialChanged && !checkpointPending) {
            m_checkpointRun = run;
            m_checkpointOwner = *m_owner;
            m_checkpoint.start();
        }
    }

    // Unfinished text comes first, and without it the last segment stands in. Only the end of the
    // text is shown, as the newest words are there.
    const QString &source = !volatileText.isEmpty()
                                ? volatileText
                                : (segments.isEmpty() ? QString() : segments.back().text);
    setLiveText(source.right(liveTextLimit));
    if (segmentsChanged) {
        QList<MeetingStageLine> lines;
        // Shows the last lineLimit segments. If the limit were 3, five segments would give the
        // indexes 2, 3 and 4; the index is the line's id, so a line keeps it as the window moves.
        for (qsizetype index = std::max<qsizetype>(0, segments.size() - lineLimit);
             index < segments.size(); ++index)
            lines.append({int(index), MeetingNotes::clockStamp(segments[index].start),
                          segments[index].text});
        setLines(std::move(lines));
    }
    setPartial(partial);
    setHearsSystemAudio(m_recorder && m_recorder->hearsSystemAudio());
}

void MeetingSession::checkpoint(const QUuid &run, const AccountContext &owner)
{
    // The caller passes the run and owner the checkpoint was meant for, so one left over from an
    // earlier recording writes nothing.
    if (m_run != run || m_owner != owner || m_phase != Phase::recording || !m_heard)
        return;
    if (const Result kept = keepInRecovery(*m_heard, owner); !kept)
        setProblem(notSavedLocallyText + kept.error().description());
}

void MeetingSession::recognitionEnded(const QUuid &run)
{
    if (m_run != run || m_phase != Phase::recording)
        return;
    const QDateTime now = m_environment.now();
    // Without a start time the elapsed time is 0.
    const double elapsed = double(m_since.value_or(now).msecsTo(now)) / 1000.0;
    stop(u"speech recognition stopped at "_s + MeetingNotes::clockStamp(elapsed) +
         u". the notes cover the meeting up to then."_s);
}

// Sleep comes from the desktop's session manager; a lost or moved microphone from the
// recorder's own capture, so another recording in the process never disturbs the meeting.
void MeetingSession::startObservingSystemEvents()
{
    if (!m_environment.observeSystemEvents)
        return;
    // Queued, so the handler runs after the capture has finished emitting; microphoneChanged()
    // stops and restarts that same capture.
    if (m_recorder)
        m_observers.append(connect(&m_recorder->microphone(), &AudioCapture::deviceLost, this,
                                   &MeetingSession::microphoneChanged, Qt::QueuedConnection));
    if (m_environment.workspace)
        m_observers.append(
            connect(m_environment.workspace, &Workspace::willSleep, this, [this] { stop(); }));
}

void MeetingSession::stopObservingSystemEvents()
{
    // The list is emptied as it is taken, so a second call finds nothing to disconnect.
    for (const QMetaObject::Connection &observer : std::exchange(m_observers, {}))
        disconnect(observer);
}

void MeetingSession::microphoneChanged()
{
    if (m_phase != Phase::recording || !m_recorder)
        return;
    AudioCapture &microphone = m_recorder->microphone();
    // The capture is restarted within the same recording; the meeting ends only if no microphone
    // can be started.
    microphone.stop(false);
    if (!microphone.start())
        stop(microphoneGoneText);
}

// Brings back the meetings kept for the current account. Transcripts not yet in notes are saved,
// and those with a summary are completed and dropped from recovery. The first failure ends the
// loop and leaves the remaining entries pending.
void MeetingSession::restoreRecovery()
{
    const AccountContext context = m_environment.accountData->currentContext();
    m_owner = context;
    if (!context.account)
        return;
    const std::optional<QByteArray> stored = m_recovery.storedValue(context);
    if (!stored)
        return;
    const std::optional<Recovery> recovery = Recovery::decode(*stored);
    if (!recovery) {
        // The unreadable value stays; the record sets it aside before it writes a new list.
        m_recovery.keepUnreadable(*stored);
        setProblem(unreadableText);
        return;
    }
    // The record needs the list before the loop, whose saves and drops go through that record.
    m_recovery.setPending(recovery->meetings);

    for (const Heard &kept : recovery->meetings) {
        Heard meeting = kept;
        Result outcome;
        if (meeting.hasText()) {
            foldPartial(meeting);
            if (meeting.transcriptSaved) {
                outcome = keepInRecovery(meeting, context);
            } else {
                outcome = saveTranscript(meeting, std::nullopt, context);
                if (outcome)
                    noteSaved();
            }
        }
        // Here only the last save was missing, so the notes are finished without another summary
        // request.
        if (outcome && meeting.summary) {
            outcome = saveTranscript(meeting, meeting.summary, context);
            if (outcome)
                outcome = dropFromRecovery(meeting.id, context);
        }
        if (!outcome) {
            setProblem(notRestoredText + outcome.error().description());
            break;
        }
    }
    restoreLatestPending();
    // A problem reported above is kept, as it says more than this general message.
    if (m_canRetry && !m_problem)
        setProblem(restoredWithoutSummaryText);
}

void MeetingSession::restoreLatestPending()
{
    // The last pending entry is the one offered for a retry; with none pending, the session holds
    // no meeting.
    m_heard = pending().isEmpty() ? std::nullopt : std::optional(pending().back());
    setCanRetry(m_heard && m_heard->hasText());
}

// Turns unfinished words into a final segment. A partial "see you" at 90.5 becomes a segment at
// 90.5 that starts with the marker. Clearing the partial makes a second call do nothing, so
// callers may fold without checking first.
void MeetingSession::foldPartial(Heard &heard)
{
    if (heard.partial.isEmpty())
        return;
    heard.segments.append({heard.partialTime, unfinishedMarker + heard.partial});
    heard.partial.clear();
}

MeetingSession::Result MeetingSession::keepInRecovery(const Heard &heard,
                                                      const AccountContext &owner)
{
    return m_recovery.keepInRecovery(heard, owner);
}

MeetingSession::Result MeetingSession::dropFromRecovery(const QString &id,
                                                        const AccountContext &owner)
{
    return m_recovery.dropFromRecovery(id, owner);
}

// Makes sure the transcript is in notes, without a summary. One that is already saved is only
// refreshed in recovery and not counted as a new save; one without text counts as settled.
MeetingSession::Result MeetingSession::settleTranscript(Heard &heard, const AccountContext &owner)
{
    if (!heard.hasText())
        return {};
    foldPartial(heard);
    if (heard.transcriptSaved)
        return keepInRecovery(heard, owner);
    if (Result saved = saveTranscript(heard, std::nullopt, owner); !saved)
        return saved;
    noteSaved();
    return {};
}

void MeetingSession::noteSaved()
{
    // Raised before the signal, so listeners read the new number.
    ++m_savedVersion;
    Q_EMIT savedVersionChanged();
    m_onSaved();
}

} // namespace talmora
