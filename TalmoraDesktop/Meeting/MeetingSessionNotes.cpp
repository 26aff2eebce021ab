// Saving a meeting's transcript into notes, writing its notes, and the save before exit.

#include "Meeting/MeetingSession.h"

#include "Store/AccountDataStore.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

const QString notesSavedText = u"meeting notes saved."_s;
const QString anotherMeetingText =
    u"another meeting's transcript is saved without a summary yet."_s;
const QString savedWithoutSummaryYetText =
    u"the transcript is saved in notes, without a summary yet."_s;
const QString notSavedYetText = u"the transcript could not be saved yet."_s;
const QString exitNotSavedText =
    u"the transcript could not be saved. stay signed in and try again. "_s;

} // namespace

// Saves in an order that lets a later attempt pick up: the new ids go into recovery, then the
// notes are written, then leftover notes are deleted, and only then is the transcript marked as
// saved. The owner is compared with the store's current context at the start and before each note,
// so a change of account ends the save as a cancellation. heard is changed in place, even when a
// step fails.
MeetingSession::Result MeetingSession::saveTranscript(Heard &heard,
                                                      const std::optional<QString> &notes,
                                                      const AccountContext &owner)
{
    AccountDataStore &store = *m_environment.accountData;
    const auto save = [&]() -> Result {
        if (store.currentContext() != owner)
            return std::unexpected(MeetingFailure::cancellation());
        const QStringList oldIDs = heard.ids;
        const QList<SyncedNote> notesToWrite =
            MeetingNotes::transcriptNotes(notes, heard.segments, heard.started, oldIDs);
        heard.ids.clear();
        for (const SyncedNote &note : notesToWrite)
            heard.ids.append(note.id);
        // Recovery gets the new ids before the first note is written, so after a stop midway the
        // ids of notes that may already exist are still known.
        if (Result kept = keepInRecovery(heard, owner); !kept)
            return kept;

        for (const SyncedNote &note : notesToWrite) {
            if (store.currentContext() != owner)
                return std::unexpected(MeetingFailure::cancellation());
            // When this hook is set it replaces the store for writing, and its own result reports
            // the failure.
            if (m_environment.writeNote) {
                if (Result written = m_environment.writeNote(note, owner); !written)
                    return written;
                continue;
            }
            // The count taken before the call lets errorTextSince() report an error of this write
            // and not one left from earlier work.
            const quint64 failures = store.failureCount();
            store.saveRecord(note.toJson(), RecordKind::note, note.id,
                             QDateTime::currentDateTimeUtc(), owner);
            if (const std::optional<QString> error = store.errorTextSince(failures))
                return std::unexpected(MeetingFailure::failure(*error));
        }
        // Removes notes that the new set no longer uses. With old ids A, B, C and new notes A, B,
        // only C is deleted. This comes after the writes, so a failed write leaves the old notes
        // in place.
        for (const QString &id : oldIDs) {
            if (heard.ids.contains(id))
                continue;
            const quint64 failures = store.failureCount();
            store.deleteRecord(RecordKind::note, id, owner);
            if (const std::optional<QString> error = store.errorTextSince(failures))
                return std::unexpected(MeetingFailure::failure(*error));
        }
        // Set only after all writes and deletions have succeeded, then kept again, so that
        // restoring the meeting does not save the same transcript a second time.
        heard.transcriptSaved = true;
        if (Result kept = keepInRecovery(heard, owner); !kept)
            return kept;
        if (m_environment.requestSync)
            m_environment.requestSync();
        return {};
    };
    const Result outcome = save();
    // Runs after a failure too, so the ids assigned before it reach the session's own copy.
    refreshHeard(heard);
    return outcome;
}

void MeetingSession::refreshHeard(const Heard &heard)
{
    // The ids must match: restoring and the save before exit also save other pending meetings,
    // which must not replace the current one.
    if (m_heard && m_heard->id == heard.id)
        m_heard = heard;
}

// The generation is read after cancelSummary(), so the new task carries the value that holds once
// earlier summary work is cancelled. The task is not awaited; it reports through the session's
// phase, problem and retry state.
void MeetingSession::beginWritingNotes(const Heard &heard, const AccountContext &owner,
                                       const std::optional<QString> &reason)
{
    const QUuid run = m_run;
    cancelSummary();
    setPhase(Phase::writing);
    setProblem(std::nullopt);
    setCanRetry(false);
    writeNotes(heard, owner, reason, run, m_summaryGeneration);
}

MeetingSession::Result MeetingSession::notesStillCurrent(const QUuid &run,
                                                         const AccountContext &owner,
                                                         const QUuid &generation) const
{
    if (Result current = ensureCurrent(run, owner); !current)
        return current;
    // The save before exit also makes notes stale: exitSave() stores the transcripts itself and
    // must not compete with a summary still being written.
    if (m_summaryGeneration != generation || m_savingForExit)
        return std::unexpected(MeetingFailure::cancellation());
    return {};
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
// The transcript is settled first, then the summary is made, then the notes are written again with
// it, so a failed summary still leaves the transcript in notes. Each step runs only while outcome
// holds a success; failures meet in one block near the end.
QCoro::Task<> MeetingSession::writeNotes(Heard meeting, AccountContext owner,
                                         std::optional<QString> reason, QUuid run, QUuid generation)
{
    QPointer<MeetingSession> self(this);
    Result outcome = notesStillCurrent(run, owner, generation);
    if (outcome) {
        outcome = settleTranscript(meeting, owner);
        if (outcome)
            m_heard = meeting;
    }
    if (outcome && !meeting.hasText()) {
        setPhase(Phase::idle);
        restoreLatestPending();
        co_return;
    }
    // A summary that is already there is used again, so a retry after a failed save does not
    // repeat the request.
    if (outcome && !meeting.summary) {
        const auto made = m_environment.makeTransform
                              ? m_environment.makeTransform()
                              : std::expected<Transform, QString>(std::unexpect, QString());
        if (!made) {
            outcome = std::unexpected(MeetingFailure::failure(made.error()));
        } else {
            // Each request checks before and after that its result still applies.
            const Transform transform = *made;
            // The token shares the stop state, so it stays usable in the request even if the
            // session is destroyed meanwhile.
            const std::stop_token stop = m_summaryStop.get_token();
            const auto guarded = [self, transform, run, owner, generation,
                                  stop](QString text, QString instructions)
                -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
                const auto stale = [&]() -> bool {
                    return !self || !self->notesStillCurrent(run, owner, generation);
                };
                if (stale())
                    co_return std::unexpected(MeetingNotes::WriteError{true, {}});
                const std::optional<QString> context;
                const auto reply = co_await transform(text, instructions, context, stop);
                if (stale())
                    co_return std::unexpected(MeetingNotes::WriteError{true, {}});
                if (!reply)
                    co_return std::unexpected(reply.error());
                co_return *reply;
            };
            // Named before the wait: GCC 12 destroys temporaries of a co_await operand twice.
            const MeetingNotes::Transform perRequest = guarded;
            const QList<MeetingSegment> segments = meeting.segments;
            const auto written = co_await MeetingNotes::write(segments, perRequest);
            // The session may have been destroyed during the wait; from here on its members may be
            // used only if it still exists.
            if (!self)
                co_return;
            if (!written) {
                outcome = std::unexpected(
                    MeetingFailure{written.error().cancelled, written.error().message});
            } else {
                meeting.summary = *written;
            }
        }
    }
    if (outcome) {
        // Checked again because the run, the account or the generation can change while the
        // summary is being written.
        outcome = notesStillCurrent(run, owner, generation);
        if (outcome) {
            // The summary is in the session before the save, and saveTranscript() puts it into
            // recovery before writing a note, so a later attempt need not ask for it again.
            m_heard = meeting;
            outcome = saveTranscript(meeting, meeting.summary, owner);
        }
        // The recovery entry goes last, once the notes with the summary are stored.
        if (outcome)
            outcome = dropFromRecovery(meeting.id, owner);
    }

    if (!outcome) {
        // A request that no longer applies changes nothing: whatever made it stale has set
        // the state itself. A cancellation while the run, the generation and the owner still
        // hold came from the request's own side and ends like any other failure.
        if (m_run == run && m_summaryGeneration == generation && m_owner == owner &&
            m_environment.accountData->currentContext() == owner) {
            m_heard = meeting;
            setPhase(Phase::idle);
            setCanRetry(meeting.hasText());
            QStringList parts;
            if (reason)
                parts.append(*reason);
            parts.append(meeting.transcriptSaved ? savedWithoutSummaryYetText : notSavedYetText);
            parts.append(outcome.error().description());
            // Empty parts are removed before joining, as they would leave stray spaces in the
            // message.
            parts.removeAll(QString());
            setProblem(parts.join(u' '));
        }
        co_return;
    }

    if (m_environment.confirm)
        m_environment.confirm(notesSavedText);
    setWrittenNoteID(meeting.ids.isEmpty() ? std::nullopt : std::optional(meeting.ids.front()));
    setPhase(Phase::idle);
    // This must come before the problem is chosen: it sets m_canRetry, which then tells whether
    // another meeting with text is still waiting.
    restoreLatestPending();
    if (reason)
        setProblem(reason);
    else
        setProblem(m_canRetry ? std::optional(anotherMeetingText) : std::nullopt);
    noteSaved();
}

// Ends a meeting that is starting or recording, waits for its finish, then saves the transcripts
// still pending, without asking for summaries. The flag is raised before anything else so that
// notes being written stop at their next check. The result is true only if every step succeeded.
QCoro::Task<bool> MeetingSession::exitSave(AccountContext owner)
{
    QPointer<MeetingSession> self(this);
    m_savingForExit = true;
    cancelSummary();
    const auto finished = [&](bool saved) {
        if (self)
            m_savingForExit = false;
        return saved;
    };

    if (m_phase == Phase::starting) {
        // The new run id makes late callbacks of the cancelled start stale before the wait below
        // gives them a chance to arrive.
        m_run = QUuid::createUuid();
        if (std::shared_ptr<MeetingRecording> recorder = std::exchange(m_recorder, nullptr)) {
            recorder->stopCapture();
            co_await recorder->cancel();
            if (!self)
                co_return false;
        }
        setPhase(Phase::idle);
        setSince(std::nullopt);
    } else if (m_phase == Phase::recording) {
        stop();
    }
    // Covers both a finish that stop() has just begun and one that was already under way.
    if (m_finishing) {
        const bool saved = co_await qCoro(this, &MeetingSession::finishEnded);
        if (!self)
            co_return false;
        if (!saved)
            co_return finished(false);
    }
    // The account may have changed during the waits above, so the owner is compared before
    // anything is stored.
    if (m_owner != owner || m_environment.accountData->currentContext() != owner)
        co_return finished(false);

    Result outcome;
    if (m_heard) {
        Heard settled = *m_heard;
        outcome = settleTranscript(settled, owner);
        if (outcome)
            m_heard = settled;
    }
    if (outcome) {
        // The loop runs over a copy, since each save goes through recovery and may change the
        // pending list. A meeting settled just above is skipped by its saved flag.
        for (const Heard &kept : QList<Heard>(pending())) {
            if (kept.transcriptSaved || !kept.hasText())
                continue;
            Heard meeting = kept;
            foldPartial(meeting);
            outcome = saveTranscript(meeting, std::nullopt, owner);
            if (!outcome)
                break;
            noteSaved();
        }
    }
    if (!outcome) {
        setPhase(Phase::idle);
        setCanRetry(m_heard && m_heard->hasText());
        setProblem(exitNotSavedText + outcome.error().description());
        co_return finished(false);
    }
    setPhase(Phase::idle);
    setSince(std::nullopt);
    // Saved transcripts without a summary stay pending, so a retry is offered when one of them has
    // text.
    setCanRetry(std::ranges::any_of(pending(), [](const Heard &heard) { return heard.hasText(); }));
    co_return finished(true);
}

} // namespace talmora
