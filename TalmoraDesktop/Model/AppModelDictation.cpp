// Starting a dictation or a voice command: whether it may start, where its words go, the
// writing choices in force (an app's saved ones applied for the start and taken back on
// every way out), its AI instructions, its speech session and its request.
#include "Model/AppModel.h"

#include "Audio/SpeechSession.h"
#include "Desktop/InsertionDestination.h"
#include "Model/AppModelTexts.h"
#include "Shared/SharedStore.h"
#include "WritingChoices/WritingPersonalization.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Puts the user's own choices back when the start ends, whichever way it ends.
class WritingRestorer
{
public:
    WritingRestorer(AppModel &model, DictationWriting previous)
        : m_model(model), m_previous(std::move(previous))
    {
    }
    // Runs on every return of startDictation after the restorer is built, the successful one
    // included, so an app's saved choices are in force only while the request is put together.
    ~WritingRestorer() { m_model.applyWritingChoices(m_previous); }
    // A copy would put the choices back a second time, when it was destroyed.
    WritingRestorer(const WritingRestorer &) = delete;
    WritingRestorer &operator=(const WritingRestorer &) = delete;

private:
    // A plain reference: the restorer has to stay a local of a call on the model, never outliving
    // it.
    AppModel &m_model;
    const DictationWriting m_previous;
};

} // namespace

// Runs the checks in order and returns at the first that refuses. The target and the writing
// choices are settled before the instructions, which depend on them; the old message, outcome and
// live text are cleared only once nothing can refuse any more.
void AppModel::startDictation(bool command)
{
    if (!operationsAtRest()) {
        reportProblem(QString(busyText));
        return;
    }
    // A draft over the length limit refuses the start with canReplaceDraft's own message; a
    // running account deletion refuses it silently.
    if (!canReplaceDraft() || m_deleting)
        return;
    const std::expected<std::optional<QByteArray>, QString> microphone = microphoneSource();
    if (!microphone) {
        reportProblem(microphone.error());
        return;
    }

    // With this application in front the words go to the draft.
    const std::optional<RunningApplication> front = frontmostApplication();
    // An unknown front application counts as another one, so a target is still captured. Only when
    // the front process is this one is the target cleared.
    const bool targetWanted = !front || front->processIdentifier != m_environment.processID;
    if (targetWanted)
        captureTarget();
    else
        clearTarget();

    const DictationWriting previous = currentWriting();
    // Must exist before any saved choices are applied, and previous must be read before that too,
    // or the app's choices would be put back as the user's own.
    const WritingRestorer restorer(*this, previous);
    const std::optional<QString> bundleID =
        targetWanted && front ? std::optional(front->bundleIdentifier) : std::nullopt;
    const std::optional<DictationWriting::SavedChoices> saved = savedWritingChoices(bundleID);
    DictationWriting writing = previous;
    if (saved) {
        writing = DictationWriting::resolve(*saved, previous, m_store->modes(), m_store->shapes());
        applyWritingChoices(writing);
    }

    // Two layers: an empty outer value means the start is refused, while an empty inner one means
    // it goes ahead without AI instructions.
    const std::optional<std::optional<QString>> instructions =
        dictationInstructions(command, writing);
    if (!instructions)
        return;
    if (m_cloudSpeech && !onlineSpeechAllowed()) {
        reportProblem(QString(onlineSpeechNoticeText));
        return;
    }
    // Comes after the other refusals because it writes to the history and empties the recovery. It
    // must precede listening, since the first partial words replace the recovery.
    if (!keepRecoveredWordsInHistory())
        return;
    setMessage(std::nullopt);
    publish(m_outcome, std::nullopt, &AppModel::outcomeChanged);
    publish(m_liveText, QString(), &AppModel::liveTextChanged);

    const std::shared_ptr<SpeechSource> speech = makeSpeechSource(*microphone);
    recordDictationRoute(command, writing, targetWanted, front, saved.has_value());
    OperationRequest request = dictationRequest(command, writing, *instructions, targetWanted);
    // The choices are put back as this function returns, so the request and the speech source must
    // already carry everything the operation needs from them.
    if (m_environment.operations)
        m_environment.operations->startListening(std::move(request), speech);
}

// One control for start and stop. At rest it starts a dictation, while preparing it cancels, while
// listening it stops the recording so the words go on to processing; in the later phases it only
// reports being busy.
void AppModel::toggleDictation()
{
    if (!m_environment.operations || m_environment.operations->isAtRest()) {
        startDictation(false);
        return;
    }
    switch (m_environment.operations->phase()) {
    case Operations::Phase::preparing:
        cancelOperation(false);
        break;
    case Operations::Phase::listening:
        m_environment.operations->stopListening();
        break;
    default:
        setMessage(QString(busyText));
        break;
    }
}

std::optional<std::optional<QString>>
AppModel::dictationInstructions(bool command, const DictationWriting &writing)
{
    // The published choices hold the writing in force here, so readiness builds from them.
    if (command) {
        const std::optional<QString> instructions =
            aiReadinessProblem(InstructionForm::formatChoices);
        // Returning the empty value directly would wrap it in a filled outer optional, and the
        // caller would read that as permission to start without instructions.
        if (!instructions)
            return std::nullopt;
        return instructions;
    }
    // Checked for dictations only: a command returns above and never reaches the conflict test or
    // the route.
    if (const std::optional<QString> conflict = writing.conflict()) {
        reportProblem(*conflict);
        return std::nullopt;
    }
    if (writing.route().processing != DictationProcessingMode::ai)
        return std::optional<QString>();
    const std::optional<QString> instructions = aiReadinessProblem(InstructionForm::dictation);
    if (!instructions)
        return std::nullopt;
    return instructions;
}

// Needs an active account and both consents, the general one and the one for cloud audio; either
// alone is not enough.
bool AppModel::onlineSpeechAllowed() const
{
    return m_session && m_session->status == AccountStatus::active && m_consent &&
           m_cloudAudioConsent;
}

bool AppModel::keepRecoveredWordsInHistory()
{
    if (m_recovery.isEmpty())
        return true;
    const std::expected<void, HistoryWriteError> archived =
        archiveDictationResult(m_recovery, m_styleID, *m_store);
    if (!archived) {
        // The words are nowhere else: they and their record stay, and nothing starts that
        // would write over them.
        reportProblem(archived.error().message);
        return false;
    }
    reloadHistory();
    // Cleared only after the archive succeeded. setRecovery also removes the stored copy, so
    // clearing first could lose the words if the history write failed.
    setRecovery(QString());
    return true;
}

std::shared_ptr<SpeechSource> AppModel::makeSpeechSource(std::optional<QByteArray> microphone)
{
    SpeechSettings settings{m_cloudSpeech, m_spokenLanguage, std::move(microphone), serviceClient(),
                            WritingPersonalization::spellingHint(m_entries)};
    // A factory in the environment takes precedence over the live speech session and gets the same
    // settings.
    if (m_environment.makeSpeech)
        return m_environment.makeSpeech(settings);
    return std::make_shared<SpeechSession>(settings.cloud, settings.language, settings.device,
                                           settings.client, m_store, settings.hint,
                                           SpeechSession::live());
}

void AppModel::recordDictationRoute(bool command, const DictationWriting &writing,
                                    bool targetWanted,
                                    const std::optional<RunningApplication> &front,
                                    bool appHasChoices)
{
    std::optional<QString> destination;
    // The destination is named only when the app's own saved choices apply. Without a captured
    // target it falls back to the front application's name, then to a general phrase.
    if (targetWanted && appHasChoices) {
        if (m_target)
            destination = m_targetName;
        else
            destination = front && front->localizedName ? *front->localizedName : u"this app"_s;
    }
    if (command) {
        // A command has no writing route to show, so the three route values are emptied and just
        // the destination is kept.
        setCapturedRoute(std::nullopt, std::nullopt, std::nullopt, destination);
        return;
    }
    setCapturedRoute(writing.route(),
                     writing.shape.chipLabel() + u" · "_s + writing.target.title(writing.spoken),
                     m_cloudSpeech ? u"Speech: OpenAI · audio uploaded · network wait"_s
                                   : u"Speech: on this computer · no network wait"_s,
                     destination);
}

OperationRequest AppModel::dictationRequest(bool command, const DictationWriting &writing,
                                            const std::optional<QString> &instructions,
                                            bool targetWanted)
{
    const OperationKind kind = command ? OperationKind::command : OperationKind::dictation;
    QString source;
    if (command) {
        const std::optional<QString> selected = m_target ? m_target->selectedText() : std::nullopt;
        // A command works on existing text: the target's selection, or the draft when this
        // application is in front. No selection gives an empty source, and a dictation always
        // starts with one.
        source = targetWanted ? selected.value_or(QString()) : m_draft;
    }
    // The last argument is true for a command even with automatic insertion switched off; a
    // dictation follows the setting.
    OperationRequest request =
        fieldRequest(kind, source, m_target, targetWanted, command || m_automaticInsertion);
    request.instructions = instructions;
    request.writing.engine = m_cloudSpeech ? u"cloud"_s : u"on-device"_s;
    // Left unset for a command, which takes its formatting from the instructions built earlier.
    if (!command)
        request.dictationWriting = writing;
    request.transform = serviceTransform(std::nullopt, kind);
    request.isValid = requestValidity(instructions, m_cloudSpeech, kind);
    return request;
}

std::optional<RunningApplication> AppModel::frontmostApplication() const
{
    return m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt;
}

void AppModel::applyWritingChoices(const DictationWriting &writing)
{
    // Stays raised across all the setters, so the seven values go in as one refresh. It is lowered
    // by hand, so a return added in between would leave it raised.
    m_refreshingWritingPreferences = true;
    setProcessingModeValue(writing.processing);
    setShapeID(writing.shape.id);
    setStyleID(writing.mode.id);
    setTargetLanguage(writing.target);
    setPolish(writing.polish);
    setCasing(writing.casing);
    setPunctuation(writing.punctuation);
    m_refreshingWritingPreferences = false;
}

} // namespace talmora
