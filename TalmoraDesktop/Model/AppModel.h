#pragma once

#include "Audio/CaptureError.h"
#include "Meeting/AppModelMeeting.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelSupport.h"
#include "Model/DictationWriting.h"
#include "Model/OperationKind.h"
#include "Model/OperationRequest.h"
#include "Model/Operations.h"
#include "Model/ScreenshotReplyRequest.h"
#include "Service/AuthSession.h"
#include "Service/ProxyClient.h"
#include "Shared/DictationResult.h"
#include "Store/AccountContext.h"
#include "Transform/TransformAction.h"
#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "Workspace.h"
#include "Writing/TransformClient.h"
#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/DictationRoute.h"
#include "WritingChoices/DictionaryEntry.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/ReplyIntent.h"
#include "WritingChoices/TextSnippet.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

class QNetworkAccessManager;

namespace talmora {

class AccountSync;
class AudioInput;
class Defaults;
class InsertionDestination;
class SpeechSource;
class MeetingSession;
class LevelMeter;
class Feedback;
class SharedStore;
class Sounds;

// The application's one model: preferences, writing choices, the draft and the history, the
// status line, the mirror of the running operation, and the account session with its
// actions. Everything runs on the main thread. A property setter notifies only when the value
// changes.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool dictationHeld READ dictationHeld WRITE setDictationHeld NOTIFY dictationHeldChanged)
    Q_PROPERTY(bool showingTransform READ showingTransform WRITE setShowingTransform NOTIFY
                   showingTransformChanged)
    Q_PROPERTY(bool transformQuick READ transformQuick NOTIFY transformChanged)
    Q_PROPERTY(
        bool transformingLastInsertion READ transformingLastInsertion NOTIFY transformChanged)
    Q_PROPERTY(QString transformSource READ transformSource NOTIFY transformChanged)
    Q_PROPERTY(bool showingScreenshot READ showingScreenshot WRITE setShowingScreenshot NOTIFY
                   showingScreenshotChanged)
    Q_PROPERTY(bool automaticInsertion READ automaticInsertion WRITE setAutomaticInsertion NOTIFY
                   automaticInsertionChanged)
    Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY soundsChanged)
    Q_PROPERTY(bool cleanup READ cleanup WRITE setCleanup NOTIFY cleanupChanged)
    Q_PROPERTY(bool cloudSpeech READ cloudSpeech WRITE setCloudSpeech NOTIFY cloudSpeechChanged)
    Q_PROPERTY(bool cloudAudioConsent READ cloudAudioConsent WRITE setCloudAudioConsent NOTIFY
                   cloudAudioConsentChanged)
    Q_PROPERTY(
        quint32 microphoneID READ microphoneID WRITE setMicrophoneID NOTIFY microphoneIDChanged)
    Q_PROPERTY(
        bool hintDismissed READ hintDismissed WRITE setHintDismissed NOTIFY hintDismissedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool signingOut READ signingOut WRITE setSigningOut NOTIFY signingOutChanged)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    Q_PROPERTY(bool resetting READ resetting NOTIFY resettingChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(bool recoverySent READ recoverySent NOTIFY recoverySentChanged)
    Q_PROPERTY(bool consent READ consent NOTIFY consentChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(QString recovery READ recovery NOTIFY recoveryChanged)
    Q_PROPERTY(QString styleID READ styleID WRITE setStyleID NOTIFY styleIDChanged)
    Q_PROPERTY(QString shapeID READ shapeID WRITE setShapeID NOTIFY shapeIDChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)

public:
    enum class CaptureState
    {
        idle,
        preparing,
        recording,
        finishing
    };
    Q_ENUM(CaptureState)

    // The last outcome the pill shows; a new id for every outcome.
    struct Outcome
    {
        enum class Kind
        {
            transcribed,
            failed,
            inserted
        };

        QUuid id;
        Kind kind = Kind::transcribed;
        // The text of transcribed and failed.
        QString text;

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    // The account pane's confirmation line.
    struct AccountFeedback
    {
        QUuid id;
        QString text;
        bool isProblem = false;

        friend bool operator==(const AccountFeedback &, const AccountFeedback &) = default;
    };

    // Why an AI rewrite cannot run now, in order of precedence.
    enum class RewriteReadiness
    {
        empty,
        signedOut,
        unverified,
        inactive,
        noConsent,
        ready
    };
    // The status text of a readiness; none for ready.
    static std::optional<QString> readinessText(RewriteReadiness readiness);

    // Which instructions the AI readiness check builds: a format's choices (voice commands),
    // or the instructions of a dictation.
    enum class InstructionForm
    {
        formatChoices,
        dictation
    };

    // What a request's validity check captured when the request was built.
    struct ValidityContext
    {
        QPointer<AppModel> model;
        int permissionEpoch = 0;
        // None when signed out.
        std::optional<QString> token;
        AccountContext account;
        // None when the operation sends nothing to the AI rewrite.
        std::optional<QString> instructions;
        bool onlineSpeech = false;
        OperationKind kind;
    };

    // A captured field of the application in front, or why none could be captured.
    using CapturedField = std::expected<std::shared_ptr<InsertionDestination>, QString>;

    // What a dictation's speech session is made with.
    struct SpeechSettings
    {
        bool cloud = false;
        SpokenLanguage language;
        // The input device; none for the system default.
        std::optional<QByteArray> device;
        // None when signed out.
        ProxyClient *client = nullptr;
        // The dictionary's spelling hint.
        QString hint;
    };

    // An input device the model can choose: the number the settings keep for it, and its
    // stable id (the audio server's source name), which a capture records from.
    struct InputDevice
    {
        quint32 id = 0;
        QString uid;

        friend bool operator==(const InputDevice &, const InputDevice &) = default;

        // The machine's microphones in the audio server's order, each numbered by its id.
        static QList<InputDevice> present(AudioInput &input);
    };

    // The model's collaborators; tests replace them.
    struct Environment
    {
        // The product's service.
        QUrl serviceURL;
        // The shared HTTP session; the model makes its own when none is given.
        QNetworkAccessManager *session = nullptr;
        // The operation controller; the model makes its own when none is given.
        Operations *operations = nullptr;
        // Stands in for the meeting session where the account and lifecycle actions ask it;
        // none: the session once made, and until then a meeting without unsaved work.
        AppModelMeeting *meeting = nullptr;
        // Makes the meeting session on first use; none makes the application's own.
        std::function<std::unique_ptr<MeetingSession>(AppModel &)> makeMeeting;
        // The frontmost running application.
        std::function<std::optional<RunningApplication>()> frontmostApplication;
        // This process, to tell itself apart from the application in front.
        qint64 processID = 0;
        // The present input devices, in the system's order.
        std::function<QList<InputDevice>()> inputDevices;
        // Captures the focused field of the application; none set captures through
        // accessibility.
        std::function<CapturedField(const std::optional<RunningApplication> &)> captureField;
        // Makes a dictation's speech source; none set makes the speech session.
        std::function<std::shared_ptr<SpeechSource>(const SpeechSettings &)> makeSpeech;
        // Builds a screenshot reply's rewrite request; none uses the core's.
        ScreenshotReplyRequest::Builder screenshotReplyRequest;
        // Plays the sound cues; none plays them on the desktop's audio output.
        Sounds *sounds = nullptr;

        // The live collaborators of the application.
        static Environment live();
    };

    explicit AppModel(QObject *parent = nullptr);
    explicit AppModel(Environment environment, QObject *parent = nullptr);
    ~AppModel() override;

    const std::shared_ptr<SharedStore> &store() const { return m_store; }
    // The one operation controller.
    Operations *operations() const { return m_environment.operations; }
    // The meeting session, made on first use and kept for the model's life.
    MeetingSession &meeting();
    // The meeting the account and lifecycle actions and the quit guard ask; none before the
    // session is made.
    AppModelMeeting *accountMeeting() const { return m_environment.meeting; }
    Defaults &defaults() const { return *m_defaults; }
    AccountSync *sync() const { return m_sync; }
    // The microphone level of the running operation.
    LevelMeter &meter() const { return *m_meter; }
    const QUrl &serviceURL() const { return m_environment.serviceURL; }

    // Per-account settings key: "mac." + name + "." + the owner.
    QString accountDefaultsKey(QStringView name) const;
    // The signed-in user's id, or "guest" without a session or user id, encoded for a key.
    QString ownerKeyPart() const;

    // Preferences.
    bool automaticInsertion() const { return m_automaticInsertion; }
    void setAutomaticInsertion(bool value);
    bool sounds() const { return m_sounds; }
    void setSounds(bool value);
    // Makes the sound cues ready, so that the first one starts at once; the program asks once it
    // has launched, and a cue asked for earlier makes them itself.
    void prepareSoundCues();
    bool cleanup() const { return m_cleanup; }
    void setCleanup(bool value);
    bool cloudSpeech() const { return m_cloudSpeech; }
    void setCloudSpeech(bool value);
    bool cloudAudioConsent() const { return m_cloudAudioConsent; }
    void setCloudAudioConsent(bool value);
    quint32 microphoneID() const { return m_microphoneID; }
    void setMicrophoneID(quint32 value);
    // The input device a recording uses: none for the system default, or the failure text.
    std::expected<std::optional<quint32>, QString> resolveMicrophone() const;
    // The same device as a capture takes it: its stable id.
    std::expected<std::optional<QByteArray>, QString> microphoneSource() const;
    bool hintDismissed() const { return m_hintDismissed; }
    void setHintDismissed(bool value);
    bool dictationHeld() const { return m_dictationHeld; }
    void setDictationHeld(bool value);

    // Status line.
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(const std::optional<QString> &message);
    void showPassingMessage(const QString &text);
    // The text of the last passing message while it still shows.
    const std::optional<QString> &passingMessage() const { return m_passingMessage; }
    void reportProblem(const QString &text);
    void messageDidChange();
    const std::optional<Outcome> &outcome() const { return m_outcome; }

    // Writing choices.
    DictationProcessingMode processingMode() const { return m_processingMode; }
    void setProcessingModeValue(DictationProcessingMode mode);
    QString styleID() const { return m_styleID; }
    void setStyleID(const QString &id);
    QString shapeID() const { return m_shapeID; }
    void setShapeID(const QString &id);
    PolishLevel polish() const { return m_polish; }
    void setPolish(PolishLevel polish);
    Casing casing() const { return m_casing; }
    void setCasing(Casing casing);
    PunctuationStyle punctuation() const { return m_punctuation; }
    void setPunctuation(PunctuationStyle punctuation);
    TargetLanguage targetLanguage() const { return m_targetLanguage; }
    void setTargetLanguage(TargetLanguage language);
    SpokenLanguage spokenLanguage() const { return m_spokenLanguage; }
    void setSpokenLanguage(const SpokenLanguage &language);

    void refreshWritingPreferences();
    void setProcessingMode(DictationProcessingMode mode);
    void chooseSpokenLanguage(const SpokenLanguage &language);
    DictationWriting currentWriting();
    DictationWriting frontmostAppWriting();
    std::optional<DictationWriting::SavedChoices>
    savedWritingChoices(const std::optional<QString> &bundleID) const;
    void saveWritingChoicesForApp();
    void clearWritingChoicesForApp();
    void useLocalProcessing();
    void useAIRewrite();
    std::optional<QString> writingChoicesAppName();
    QString writingSummary();
    QString formatSummary();
    QString speechRouteSummary() const;
    DictationRoute dictationRoute();
    std::optional<QString> routeDestinationName();
    RewriteReadiness rewriteReadiness(const DictationWriting &writing);
    // Whether the account and consent allow an AI rewrite now.
    RewriteReadiness accountReadiness() const;
    std::optional<QString> rewriteBlockedReason();
    std::optional<QString> writingRouteProblem();
    QList<OutputShape> builtInFormats();
    QList<OutputShape> formatChoices();
    // The application in front: the frontmost one, or the previous one when this one is in
    // front.
    std::optional<RunningApplication> applicationInFront() const;
    const std::optional<RunningApplication> &previousApp() const { return m_previousApp; }
    // Notifies when the application's process, id or name changed; another window of the same
    // application is no change to what the views show of it.
    void setPreviousApp(const std::optional<RunningApplication> &app);
    // Set by the dictation starter for the dictation's duration.
    void setCapturedRoute(std::optional<DictationRoute> route, std::optional<QString> format,
                          std::optional<QString> speech, std::optional<QString> destination);

    // Draft, history and recovery.
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    const std::optional<QString> &undoDraft() const { return m_undoDraft; }
    // The draft becomes the original under the draft rules and the original is let go, also
    // when the two are the same text (a rewrite that changed nothing).
    void restoreUndoDraft();
    const QList<DictationResult> &history() const { return m_history; }
    const QList<DictionaryEntry> &entries() const { return m_entries; }
    const QList<TextSnippet> &snippets() const { return m_snippets; }
    // The words and snippets page hands in what the store returned after its write.
    void setEntries(const QList<DictionaryEntry> &entries);
    void setSnippets(const QList<TextSnippet> &snippets);
    QString liveText() const { return m_liveText; }
    QString recovery() const { return m_recovery; }
    bool canReplaceDraft();
    // The selected text of the application in front, or the clipboard's text, becomes the
    // draft; the old draft goes to the history.
    void importSelection();
    void importClipboard();
    // Copies the draft (no id) or the visible text of the controller's result with that id;
    // false when there is no such result or the clipboard refused the text.
    bool copyResult(const std::optional<QUuid> &id = std::nullopt);
    // Keeps the draft in history and puts the text in its place; a draft whose history write
    // failed stays, and false is returned.
    bool replaceDraftSavingHistory(const QString &text);
    void archiveAndClearDraft();
    void recoverUnfinishedWords();
    void reloadAccountData(bool replaceDraft);
    // The history as the store holds it now.
    void reloadHistory();

    // Operation mirror and the controller's callbacks.
    CaptureState captureState() const { return m_captureState; }
    // The capture state the draft section shows: the model's while the running operation
    // listens for speech (a dictation, a voice command); idle while one that captures none runs
    // (a rewrite, an insertion of the draft), which the section shows as busy instead.
    CaptureState draftCaptureState() const
    {
        return m_operationListens ? m_captureState : CaptureState::idle;
    }
    bool busy() const { return m_busy; }
    // Stops an operation that is running, keeping its words, and leaves busy false; a result
    // at rest waiting for review stays.
    void cancelRunningOperation();
    const std::optional<QDateTime> &recordingSince() const { return m_recordingSince; }
    void handlePartial(const QString &text);
    // The final words: shown at once; their recovery record goes with the result's commit.
    void handleFinalWords(const QString &text);
    void handleProblem(const QString &text);
    void handleResult(const Operations::Result &result);
    // The meter falls by at most 18 % per level and rises at once.
    void handleLevel(float level);
    // Plays the cue while sounds are on.
    void handleFeedback(FeedbackCue cue);
    void archiveResult(const Operations::Result &result);
    // Archives a result on its way into another application, with the commit on the store's
    // thread; calls durable once the commit has ended, and the task ends once the result is
    // applied (or its failure shown).
    static QCoro::Task<> keepResultDurably(QPointer<AppModel> model, Operations::Result result,
                                           std::function<void()> durable);
    // What archiving a result writes, planned against the draft and history of the moment.
    struct Archive
    {
        QString draftBefore;
        bool forTransform = false;
        QString visible;
        QString kept;
        // Why the draft kept its old text: shown last, over the result's own message.
        std::optional<QString> draftProblem;
        std::optional<QString> newDraft;
        QList<DictationResult> records;
        bool archivesOldDraft = false;
        bool archivesResult = false;
        QString recovery;
    };
    Archive planArchive(const Operations::Result &result) const;
    void applyArchive(const Operations::Result &result, Archive archive,
                      const std::expected<void, HistoryWriteError> &written);
    // Applies a durably kept result, then archives the results that waited for it.
    void applyKept(const Operations::Result &result, const Archive &archive,
                   const std::expected<void, HistoryWriteError> &written);
    bool isInHistory(const QString &text) const;
    static DictationResult resultRecord(const Operations::Result &result, const QString &kept,
                                        bool reply);
    // Writes the new draft, the history items and the recovery's new text in one transaction;
    // nothing when none of them changes anything.
    std::expected<void, HistoryWriteError> keepResult(const std::optional<QString> &draft,
                                                      const QList<DictationResult> &records,
                                                      const QString &recovery);
    // keepResult with the commit on the store's thread.
    QCoro::Task<std::expected<void, HistoryWriteError>>
    keepResultOnStoreThread(std::optional<QString> draft, QList<DictationResult> records,
                            QString recovery);
    // The scratchpad and device-local values that keeping a draft and a recovery writes. An
    // unsaved recovery record goes with them: from then on it is that commit's to write, and no
    // write of its own may land after it.
    struct Keeping
    {
        std::optional<QString> scratchpad;
        QList<std::pair<QString, std::optional<QByteArray>>> localValues;
    };
    Keeping takeKeeping(const std::optional<QString> &draft, const QString &recovery);
    // Shows the result's text as the draft; stored says whether the account database holds it.
    void placeDraft(const QString &text, bool stored);
    void operationStateChanged(Operations::Phase phase);

    // Transform panel and screenshot state.
    bool showingTransform() const { return m_showingTransform; }
    void setShowingTransform(bool showing);
    bool transformQuick() const { return m_transformQuick; }
    bool transformingLastInsertion() const { return m_transformingLastInsertion; }
    QString transformSource() const { return m_transformSource; }
    const std::optional<QString> &transformDestinationName() const
    {
        return m_transformDestinationName;
    }
    QUuid transformSessionID() const { return m_transformSessionID; }
    const std::optional<QUuid> &transformOperationID() const { return m_transformOperationID; }
    void setTransformOperationID(const std::optional<QUuid> &id);
    const std::optional<QString> &transformStatus() const { return m_transformStatus; }
    const std::optional<QString> &transformActionTitle() const { return m_transformActionTitle; }
    TransformAction transformInitialAction() const { return m_transformInitialAction; }
    void setQuickTransformAvailable(bool available) { m_quickTransformAvailable = available; }
    void openTransformSession(const QString &source, const std::optional<QString> &destinationName,
                              bool quick);
    const std::optional<QByteArray> &screenshotData() const { return m_screenshotData; }
    void setScreenshotData(const std::optional<QByteArray> &data);
    bool showingScreenshot() const { return m_showingScreenshot; }
    void setShowingScreenshot(bool showing);

    // The captured target's application and why a capture found no field.
    const std::optional<QString> &targetName() const { return m_targetName; }
    const std::optional<QString> &insertionProblem() const { return m_insertionProblem; }

    // AI readiness and the functions every request carries.
    // The rewrite instructions from the current writing choices, or none after the problem
    // was shown as a failure.
    std::optional<QString> aiReadinessProblem(InstructionForm form);
    ValidityContext validityContext(const std::optional<QString> &instructions, bool onlineSpeech,
                                    OperationKind kind);
    static bool requestStillValid(const ValidityContext &context);
    // A request's isValid: requestStillValid of a context captured now.
    std::function<bool()> requestValidity(const std::optional<QString> &instructions,
                                          bool onlineSpeech, OperationKind kind);
    // The rewrite through the service client of the current session, with an image only for
    // screenshot replies; empty when signed out.
    OperationRequest::Transform serviceTransform(const std::optional<QByteArray> &jpeg,
                                                 OperationKind kind);
    std::optional<QString> meetingNotesProblem() const;
    // The rewrite the meeting session writes notes with; it ends with a cancellation when
    // the account, consent or permissions change around its request, and a stop request
    // aborts the request itself.
    using NotesRewrite = std::function<QCoro::Task<std::expected<QString, TransformFailure>>(
        QString text, QString instructions, std::optional<QString> context, std::stop_token stop)>;
    std::expected<NotesRewrite, CaptureError> meetingNotesClient();

    // Draft transform preparation.
    RewriteReadiness draftTransformBlocker() const;
    bool canTransformDraft() const;
    void prepareDraftTransform();
    int permissionEpoch() const { return m_permissionEpoch; }
    // Whether the draft can go into the field captured last: one is captured, the draft has
    // text, no operation runs and the transform panel is closed.
    bool canInsertDraft() const;
    // Inserts the draft there: the controller's own result again when it still is the draft,
    // else a new operation over the draft's text.
    void insertDraft();
    // Whether a transform started from selected text prepared a target to write back to.
    bool hasPreparedTarget() const { return m_preparedTarget != nullptr; }

    // Starters.
    // The focused field of the application in front (the previous one when this one is in
    // front) becomes the target, or insertionProblem says why there is none.
    void captureTarget();
    const std::shared_ptr<InsertionDestination> &target() const { return m_target; }
    // Publishes the writing choices without storing them.
    void applyWritingChoices(const DictationWriting &writing);
    // A dictation, or a voice command whose words are the instruction.
    void startDictation(bool command);
    // The dictation key: starts at rest, stops a listening dictation, cancels one getting
    // ready (keeping its words), and refuses while text is being made or inserted.
    void toggleDictation();
    void openTransformForSelection(bool palette);
    void resetTransformSession(TransformAction initialAction);
    void clearTransformStatus();
    std::optional<QString> trimmedTransformSource() const;
    std::optional<QString> transformProblem(TransformAction action,
                                            const std::optional<QString> &formatID) const;
    void runTransform(TransformAction action, std::optional<TargetLanguage> language,
                      const QString &instruction, const std::optional<QString> &formatID,
                      const std::optional<QString> &title);
    void applyTransformResult();
    void closeTransform();
    // Rewrites the draft with the active format.
    void transformDraft();
    // Puts the last result into the field focused now.
    void startCommand();
    void generateScreenshotReply(ReplyIntent intent, const QString &gist);
    // The screenshot page's consent switch: a running screenshot reply is discarded, the consent
    // stored (it holds only with AI sharing allowed), and a withdrawn consent clears the image.
    void switchScreenshotConsent(bool allowed);

    // Account session.
    const std::optional<AuthSession> &session() const { return m_session; }
    void setSession(const std::optional<AuthSession> &session);
    // The service client of the session's token, kept while the token stays.
    ProxyClient *serviceClient();
    // The rewrite client of the session: the service client's address, token and consent store.
    std::optional<TransformClient> transformClient();
    bool loadAccount();
    QCoro::Task<> refreshAccount();
    QCoro::Task<> reloadSession();
    void finishSignOut(bool accountDeleted);
    void handleAccountDeleted();
    void resetAccountState();
    int accountActionGeneration() const { return m_accountActionGeneration; }
    const std::optional<QString> &accountProblem() const { return m_accountProblem; }
    const std::optional<QString> &accountWarning() const { return m_accountWarning; }
    const std::optional<AccountFeedback> &accountConfirmation() const
    {
        return m_accountConfirmation;
    }
    void dismissAccountConfirmation(const QUuid &id);
    void clearAccountProblem();
    const std::optional<MeResponse::Usage> &rewritesToday() const { return m_rewritesToday; }

    // Account actions.
    bool consent() const { return m_consent; }
    bool signingIn() const { return m_signingIn; }
    bool signingOut() const { return m_signingOut; }
    void setSigningOut(bool signingOut);
    bool resetting() const { return m_resetting; }
    bool deleting() const { return m_deleting; }
    bool recoverySent() const { return m_recoverySent; }
    const RecoveryGate &recoveryGate() const { return m_recoveryGate; }
    QCoro::Task<> performSignIn(QString email, QString password);
    void setConsent(bool allowed);
    void updateRecoveryEmail(const QString &email);
    QCoro::Task<> sendPasswordReset(QString email);
    QCoro::Task<> deleteAccount();
    QCoro::Task<bool> saveMeetingBeforeAccountChange();

    // Account and lifecycle actions.
    // Refused with a problem line while the meeting holds unsaved work.
    void signOut();
    // Saves the meeting's transcript, then signs out; a failed save keeps the account.
    QCoro::Task<> discardMeetingAndSignOut();
    // The application's end: the meeting closed, the operation cancelled and every request
    // captured so far made invalid.
    void prepareForTermination();
    // Only a Boolean true in the application property counts.
    static bool isLocalBuild();
    // Signed out: signs in with Apple in the browser. Signed in: links an Apple ID to the
    // account. Reports through the account values only.
    QCoro::Task<> signInWithApple();

    // Settings windows, installed by the application.
    std::function<void()> showAccountSettings = [] {};
    std::function<void()> showGeneralSettings = [] {};
    std::function<void()> showStyleSettings = [] {};

Q_SIGNALS:
    // Sent before the model's observable state changes in a way no single property names.
    void changed();
    void previousAppChanged();
    void dictationHeldChanged();
    void showingTransformChanged();
    void transformChanged();
    void showingScreenshotChanged();
    void screenshotDataChanged();
    void automaticInsertionChanged();
    void soundsChanged();
    void cleanupChanged();
    void cloudSpeechChanged();
    void cloudAudioConsentChanged();
    void microphoneIDChanged();
    void hintDismissedChanged();
    void busyChanged();
    void signingOutChanged();
    void signingInChanged();
    void resettingChanged();
    void deletingChanged();
    void recoverySentChanged();
    void consentChanged();
    void liveTextChanged();
    void recoveryChanged();
    void messageChanged();
    void outcomeChanged();
    void captureStateChanged();
    void recordingSinceChanged();
    void processingModeChanged();
    void styleIDChanged();
    void shapeIDChanged();
    void polishChanged();
    void casingChanged();
    void punctuationChanged();
    void targetLanguageChanged();
    void spokenLanguageChanged();
    void draftChanged();
    void undoDraftChanged();
    void historyChanged();
    void entriesChanged();
    void snippetsChanged();
    void sessionChanged();
    void accountProblemChanged();
    void accountWarningChanged();
    void accountConfirmationChanged();
    void rewritesTodayChanged();
    void insertionProblemChanged();

private:
    void initialize();
    // The session the keyring keeps, read off the main thread; none after signing out.
    std::future<std::optional<AuthSession>> readStoredSession() const;
    void applyStoredPreferences();
    QList<InputDevice> inputDevices() const;
    // The chosen device among the present ones: none for the system default, or the
    // failure text.
    std::expected<std::optional<InputDevice>, QString>
    chosenMicrophone(const QList<InputDevice> &devices) const;
    void explainRewriteOnce();

    // Per-application choices: the key of an application, and its stored set.
    QString writingChoicesKey(const QString &bundleID) const;
    void storeWritingChoices(const QString &bundleID,
                             const DictationWriting::SavedChoices &choices);
    std::optional<QString> frontBundleID() const;

    // Draft rules.
    void draftDidChange(const QString &oldValue);
    void saveDraft();
    void keepLongDraftWithAccount();
    std::optional<QString> accountLongDraft();
    void setRecovery(const QString &text);
    // The final words' recovery record, when no commit has taken it along yet.
    void writeUnsavedRecovery();
    // Keeps the draft in history, then puts the text in its place; false, with the draft
    // left as it was, when the history write failed.
    bool replaceDraftKeepingOld(const QString &text);
    void revalidateStoredChoices();
    // The first plain text on the clipboard.
    static std::optional<QString> clipboardText();
    OperationRequest draftInsertionRequest();

    // Session handlers.
    void sessionWillChange(const std::optional<AuthSession> &newValue);
    void sessionDidChange(const std::optional<AuthSession> &oldValue);
    void loadAccountSettings();

    // The controller's callbacks are the model's handlers, holding the model weakly.
    void connectOperations();
    // What an account action captured when it began; a reply applies only while both hold.
    struct AccountActionStamp
    {
        int generation = 0;
        std::optional<QString> token;
    };
    bool accountActionStillApplies(const AccountActionStamp &stamp) const;
    // Puts a new sign-in's session in force, without AI-sharing consent, and stores it in the
    // Keychain; the confirmation, or the warning when the Keychain did not keep it.
    void installSignedInSession(const AuthSession &session, QLatin1StringView savedText,
                                QLatin1StringView unsavedText);
    QCoro::Task<> completeAppleSignIn(ProxyClient::AppleWebProof proof, AccountActionStamp stamp);
    QCoro::Task<> linkApple(ProxyClient::AppleWebProof proof, AccountActionStamp stamp);
    void showAppleProblem(const QString &text, const AccountActionStamp &stamp);
    void setSigningIn(bool signingIn);

    std::optional<RunningApplication> frontmostApplication() const;
    static CapturedField captureLiveField(const std::optional<RunningApplication> &app);
    void clearTarget();
    void setInsertionProblem(const std::optional<QString> &text);

    // The dictation starter's steps.
    // The instructions (none on the local route), or none at all after a refusal was shown.
    std::optional<std::optional<QString>> dictationInstructions(bool command,
                                                                const DictationWriting &writing);
    bool onlineSpeechAllowed() const;
    // Archives the kept words before a new dictation replaces them; false, with the words and
    // their record kept, when the history refused them.
    bool keepRecoveredWordsInHistory();
    std::shared_ptr<SpeechSource> makeSpeechSource(std::optional<QByteArray> microphone);
    void recordDictationRoute(bool command, const DictationWriting &writing, bool targetWanted,
                              const std::optional<RunningApplication> &front, bool appHasChoices);
    OperationRequest dictationRequest(bool command, const DictationWriting &writing,
                                      const std::optional<QString> &instructions,
                                      bool targetWanted);

    // Transform steps.
    void prepareLastInsertion();
    void cancelTransformOperation();
    OperationRequest transformRequest(TransformAction action, const QString &actionInstruction,
                                      const std::optional<QString> &formatID);
    // A request on the field: the model's entries and snippets, its writing choices now.
    OperationRequest fieldRequest(OperationKind kind, const QString &source,
                                  const std::shared_ptr<InsertionDestination> &target,
                                  bool external, bool automaticallyInsert) const;
    WritingSnapshot currentSnapshot() const;
    void setTransformStatus(std::optional<QString> text);
    OperationRequest::Transform screenshotRewrite(const QByteArray &image, ReplyIntent intent,
                                                  const std::optional<QString> &gist);

    void cancelOperation(bool quiet);
    bool operationsAtRest() const;
    void setBusy(bool busy);
    void setCaptureState(CaptureState state);
    void setAccountProblem(const std::optional<QString> &text);
    void setAccountWarning(const std::optional<QString> &text);
    void setAccountConfirmation(const std::optional<AccountFeedback> &feedback);
    void confirm(const QString &text);
    // accountProblem and the status line both show the text.
    void showAccountProblem(const QString &text);
    void setRecoverySent(bool sent);
    void setOutcome(Outcome::Kind kind, const QString &text);

    // Assigns and notifies when the value changed: a write of the value the field already holds
    // sends nothing, so that one keystroke in the draft does not make every view look again.
    template <typename T, typename U> void publish(T &field, U &&value, void (AppModel::*signal)())
    {
        if (field == value)
            return;
        field = std::forward<U>(value);
        Q_EMIT(this->*signal)();
    }

    Environment m_environment;
    std::unique_ptr<QNetworkAccessManager> m_ownHttpSession;
    QNetworkAccessManager *m_httpSession = nullptr;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<SharedStore> m_store;

    bool m_dictationHeld = false;
    bool m_applyingOperation = false;
    // Set while the draft rules cancel an operation for a user's edit: the words that cancel
    // hands back go to the history, not over the edit.
    bool m_keepingUserDraft = false;
    // A result on its way into another application is being written; results that come
    // meanwhile wait in order, each with the user-draft rule of its moment, and a keeping among
    // them with the promise that it was kept.
    struct WaitingResult
    {
        Operations::Result result;
        bool keepingUserDraft = false;
        std::shared_ptr<QPromise<void>> kept;
    };
    bool m_keepingResult = false;
    QList<WaitingResult> m_waitingResults;
    int m_permissionEpoch = 0;
    int m_preparedEpoch = 0;
    // The field that holds the transform's source; none when the source is the draft.
    std::shared_ptr<InsertionDestination> m_preparedTarget;
    std::shared_ptr<InsertionDestination> m_target;
    TransformAction m_transformInitialAction = TransformAction::writingChoices;
    bool m_quickTransformAvailable = false;
    std::optional<QUuid> m_lastArchivedOperation;
    QString m_lastArchivedText;
    bool m_showingTransform = false;
    bool m_transformQuick = false;
    bool m_transformingLastInsertion = false;
    QString m_transformSource;
    std::optional<QString> m_transformDestinationName;
    QUuid m_transformSessionID = QUuid::createUuid();
    std::optional<QUuid> m_transformOperationID;
    std::optional<QString> m_transformStatus;
    std::optional<QString> m_transformActionTitle;
    std::optional<QByteArray> m_screenshotData;
    bool m_showingScreenshot = false;
    SpokenLanguage m_spokenLanguage = SpokenLanguage::english();
    bool m_automaticInsertion = true;
    bool m_sounds = true;
    bool m_cleanup = true;
    DictationProcessingMode m_processingMode = DictationProcessingMode::local;
    std::optional<DictationRoute> m_capturedDictationRoute;
    std::optional<QString> m_capturedFormatSummary;
    std::optional<QString> m_capturedSpeechRouteSummary;
    std::optional<QString> m_capturedRouteDestination;
    bool m_cloudSpeech = false;
    bool m_cloudAudioConsent = false;
    quint32 m_microphoneID = 0;
    std::optional<AccountFeedback> m_accountConfirmation;
    std::optional<QString> m_accountWarning;
    int m_accountActionGeneration = 0;
    std::optional<QString> m_insertionProblem;
    std::optional<QString> m_targetName;
    // The cached service client and the token it was made for.
    std::optional<QString> m_pipelineToken;
    std::unique_ptr<ProxyClient> m_pipelineClient;
    std::optional<RunningApplication> m_previousApp;
    CaptureState m_captureState = CaptureState::idle;
    // The running operation began by listening; it stays so until the operation is at rest.
    bool m_operationListens = false;
    std::optional<Outcome> m_outcome;
    std::optional<QDateTime> m_recordingSince;
    std::optional<QString> m_accountProblem;
    bool m_hintDismissed = false;
    bool m_busy = false;
    bool m_signingOut = false;
    std::optional<QString> m_message;
    std::optional<QString> m_passingMessage;
    // The operation whose result set the lasting status line, with that line: its own later
    // result may replace it.
    std::optional<std::pair<QUuid, QString>> m_resultMessage;
    QString m_liveText;
    QString m_recovery;
    // The recovery holds words that its record does not yet: the next commit of a result takes
    // them along, or writeUnsavedRecovery writes them alone.
    bool m_recoveryUnsaved = false;
    // The draft as the account store last held it: a reload replaces only a draft that equals
    // it, so nothing typed and not yet stored is lost.
    QString m_storedDraft;
    std::optional<AuthSession> m_session;
    bool m_restoringRejectedSession = false;
    AccountSync *m_sync = nullptr;
    LevelMeter *m_meter = nullptr;
    std::unique_ptr<Feedback> m_feedback;
    bool m_loadingAccount = false;
    bool m_signingIn = false;
    bool m_consent = false;
    bool m_refreshingWritingPreferences = false;
    QString m_styleID = WritingMode::defaultID.toString();
    TargetLanguage m_targetLanguage = TargetLanguage::asTranscribed;
    QString m_shapeID = OutputShape::defaultID.toString();
    PolishLevel m_polish = PolishLevel::light;
    Casing m_casing = Casing::normal;
    PunctuationStyle m_punctuation = PunctuationStyle::standard;
    bool m_recoverySent = false;
    bool m_resetting = false;
    std::optional<MeResponse::Usage> m_rewritesToday;
    bool m_deleting = false;
    RecoveryGate m_recoveryGate;
    QList<DictationResult> m_history;
    QList<DictionaryEntry> m_entries;
    QList<TextSnippet> m_snippets;
    std::optional<QString> m_undoDraft;
    QString m_draft;
    // Last, so it goes before the store it works on.
    std::unique_ptr<MeetingSession> m_meeting;
};

} // namespace talmora
