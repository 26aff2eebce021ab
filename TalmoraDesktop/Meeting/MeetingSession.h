#pragma once

#include "Meeting/AppModelMeeting.h"
#include "Meeting/MeetingHeard.h"
#include "Meeting/MeetingRecording.h"
#include "Meeting/MeetingRecoveryRecord.h"
#include "Meeting/MeetingStageLine.h"
#include "Notes/MeetingNotes.h"
#include "Store/SyncRecords.h"
#include "Vocabulary/SpokenLanguage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talmora {

class AccountDataStore;
class Workspace;

// Runs one meeting at a time, from its start until its transcript is kept on this machine and
// saved into the account's notes with the notes the AI wrote. The single object the meeting
// window, the pill and the tray read. Main thread; every asynchronous step checks that it
// still belongs to the current run and account before it changes anything.
class MeetingSession final : public QObject, public AppModelMeeting
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(std::optional<QDateTime> since READ since NOTIFY sinceChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(QList<MeetingStageLine> lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(QString partial READ partial NOTIFY partialChanged)
    Q_PROPERTY(std::optional<QString> writtenNoteID READ writtenNoteID NOTIFY writtenNoteIDChanged)
    Q_PROPERTY(bool hearsSystemAudio READ hearsSystemAudio NOTIFY hearsSystemAudioChanged)
    Q_PROPERTY(std::optional<QString> problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY canRetryChanged)
    Q_PROPERTY(int savedVersion READ savedVersion NOTIFY savedVersionChanged)

public:
    enum class Phase
    {
        idle,
        starting,
        recording,
        writing,
    };
    Q_ENUM(Phase)

    using Heard = MeetingHeard;
    using Recovery = MeetingRecovery;

    // One model request: text, instructions and an optional context; the reply, or the
    // sentence the user sees, or a cancellation when the request no longer applies. A stop
    // request aborts the request itself.
    using Transform = std::function<QCoro::Task<std::expected<QString, MeetingNotes::WriteError>>(
        QString text, QString instructions, std::optional<QString> context, std::stop_token stop)>;

    struct Environment
    {
        AccountDataStore *accountData = nullptr;
        std::function<SpokenLanguage()> language;
        // The chosen microphone's stable id, none for the default input, or why the chosen one
        // cannot be used.
        std::function<std::expected<std::optional<QByteArray>, QString>()> microphone;
        std::function<QCoro::Task<bool>()> microphoneAccess;
        std::function<std::shared_ptr<MeetingRecording>(MeetingRecording::UpdateHandler,
                                                        MeetingRecording::EndHandler)>
            makeRecorder;
        std::function<std::expected<Transform, QString>()> makeTransform;
        std::function<void()> requestSync;
        std::function<void(const QString &)> confirm;
        std::function<QDateTime()> now;
        bool observeSystemEvents = true;
        // Where the machine announces that it is about to sleep.
        Workspace *workspace = nullptr;
        // Replace the store writes of a note and of the recovery when set.
        std::function<std::expected<void, MeetingFailure>(const SyncedNote &,
                                                          const AccountContext &)>
            writeNote;
        MeetingRecoveryRecord::WriteHook writeRecovery;
    };

    // Restores the current account's kept meetings.
    explicit MeetingSession(Environment environment, QObject *parent = nullptr);
    ~MeetingSession() override;

    Phase phase() const { return m_phase; }
    std::optional<QDateTime> since() const { return m_since; }
    QString liveText() const { return m_liveText; }
    QList<MeetingStageLine> lines() const { return m_lines; }
    QString partial() const { return m_partial; }
    std::optional<QString> writtenNoteID() const { return m_writtenNoteID; }
    // The notes list clears it once it has opened the note.
    void setWrittenNoteID(std::optional<QString> id);
    bool hearsSystemAudio() const { return m_hearsSystemAudio; }
    std::optional<QString> problem() const override { return m_problem; }
    // The pill's and the banner's dismiss set none.
    void setProblem(std::optional<QString> problem);
    bool canRetry() const { return m_canRetry; }
    int savedVersion() const { return m_savedVersion; }
    // Called after each transcript saved into notes.
    void setOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    // The meeting being recorded, or the kept meeting the banner is about.
    const std::optional<Heard> &heard() const { return m_heard; }
    const QList<Heard> &pending() const { return m_recovery.pending(); }
    // The recorder of the running meeting; none at rest.
    const std::shared_ptr<MeetingRecording> &recorder() const { return m_recorder; }

    void start();
    void cancel();
    void stop(const std::optional<QString> &reason = std::nullopt);
    void discard() override;
    void close() override;
    void reloadForAccount() override;
    void discardAndClose();
    void sharingChanged() override;
    void retryNotes();
    bool hasUnsavedWork() const override;
    QCoro::Task<bool> saveForExit() override;

    static constexpr int checkpointMilliseconds = 1000;
    static constexpr qsizetype liveTextLimit = 200;
    static constexpr qsizetype lineLimit = 80;
    static const QString unfinishedMarker;

Q_SIGNALS:
    void phaseChanged();
    void sinceChanged();
    void liveTextChanged();
    void linesChanged();
    void partialChanged();
    void writtenNoteIDChanged();
    void hearsSystemAudioChanged();
    void problemChanged();
    void canRetryChanged();
    void savedVersionChanged();
    // A finish task ended: whether its transcript was saved.
    void finishEnded(bool saved);
    void exitEnded(bool saved);
    void cleanupsEnded();

private:
    using Result = std::expected<void, MeetingFailure>;

    // Shared steps.
    Result ensureCurrent(const QUuid &run, const AccountContext &owner) const;
    void cancelSummary();
    bool keepHeard();
    void tearDown();
    QCoro::Task<> cleanUp(std::shared_ptr<MeetingRecording> recorder);

    // Lifecycle tasks.
    QCoro::Task<> runStartup(QUuid run, AccountContext owner,
                             std::shared_ptr<MeetingRecording> recorder, SpokenLanguage language,
                             std::optional<QByteArray> microphone);
    QCoro::Task<> runFinish(std::shared_ptr<MeetingRecording> recorder, QUuid run,
                            AccountContext owner, Heard copy, std::optional<QString> reason);
    QCoro::Task<bool> exitSave(AccountContext owner);

    // The live transcript, checkpoints and restore.
    void applyUpdate(const QList<MeetingSegment> &segments, const QString &volatileText,
                     const QUuid &run);
    void checkpoint(const QUuid &run, const AccountContext &owner);
    void recognitionEnded(const QUuid &run);
    void startObservingSystemEvents();
    void stopObservingSystemEvents();
    void microphoneChanged();
    void restoreRecovery();
    void restoreLatestPending();
    static void foldPartial(Heard &heard);
    Result keepInRecovery(const Heard &heard, const AccountContext &owner);
    Result dropFromRecovery(const QString &id, const AccountContext &owner);
    Result settleTranscript(Heard &heard, const AccountContext &owner);

    // Saving and the notes.
    Result saveTranscript(Heard &heard, const std::optional<QString> &notes,
                          const AccountContext &owner);
    void refreshHeard(const Heard &heard);
    void beginWritingNotes(const Heard &heard, const AccountContext &owner,
                           const std::optional<QString> &reason);
    QCoro::Task<> writeNotes(Heard heard, AccountContext owner, std::optional<QString> reason,
                             QUuid run, QUuid generation);
    Result notesStillCurrent(const QUuid &run, const AccountContext &owner,
                             const QUuid &generation) const;
    void noteSaved();

    // Setters that announce changes.
    void setPhase(Phase phase);
    void setSince(std::optional<QDateTime> since);
    void setLiveText(const QString &text);
    void setLines(QList<MeetingStageLine> lines);
    void setPartial(const QString &partial);
    void setHearsSystemAudio(bool hears);
    void setCanRetry(bool canRetry);

    Phase m_phase = Phase::idle;
    std::optional<QDateTime> m_since;
    QString m_liveText;
    QList<MeetingStageLine> m_lines;
    QString m_partial;
    std::optional<QString> m_writtenNoteID;
    bool m_hearsSystemAudio = false;
    std::optional<QString> m_problem;
    bool m_canRetry = false;
    int m_savedVersion = 0;
    std::function<void()> m_onSaved = [] {};

    const Environment m_environment;
    MeetingRecoveryRecord m_recovery;
    std::shared_ptr<MeetingRecording> m_recorder;
    std::optional<Heard> m_heard;
    std::optional<AccountContext> m_owner;
    QUuid m_run = QUuid::createUuid();
    QUuid m_summaryGeneration = QUuid::createUuid();
    // Stops the requests of the current notes generation.
    std::stop_source m_summaryStop;
    // The pending checkpoint: a single-shot timer while one waits.
    QTimer m_checkpoint;
    QUuid m_checkpointRun;
    AccountContext m_checkpointOwner;
    bool m_finishing = false;
    int m_cleanups = 0;
    bool m_exiting = false;
    bool m_savingForExit = false;
    bool m_automaticSummaryAllowed = true;
    QList<QMetaObject::Connection> m_observers;
};

} // namespace talmora
