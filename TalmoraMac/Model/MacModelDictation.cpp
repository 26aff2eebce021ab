// Starting a dictation or a voice command: whether it may start, where its words go, the
// writing choices in force (an app's saved ones applied for the start and taken back on
// every way out), its AI instructions, its speech session and its request.
#include "Model/MacModel.h"

#include "Audio/MacSpeechSession.h"
#include "Desktop/MacDestination.h"
#include "Model/MacModelTexts.h"
#include "Shared/SharedStore.h"
#include "WritingChoices/WritingPersonalization.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Puts the user's own choices back when the start ends, whichever way it ends.
class WritingRestorer
{
public:
    WritingRestorer(MacModel &model, MacDictationWriting previous)
        : m_model(model), m_previous(std::move(previous))
    {
    }
    // Runs after the request has been handed on, so the operation keeps the writing copied into
    // its request while the model shows the user's own choices again.
    ~WritingRestorer() { m_model.applyWritingChoices(m_previous); }
    // A copy would put the choices back a second time, at the end of its own life.
    WritingRestorer(const WritingRestorer &) = delete;
    WritingRestorer &operator=(const WritingRestorer &) = delete;

private:
    MacModel &m_model;
    const MacDictationWriting m_previous;
};

} // namespace

// Works in three stages. The first checks return before anything is captured, then the target and
// the app's choices are put in place, and last the checks that depend on those choices run. Only
// when all have passed are the old message, outcome and live text cleared and the request built.
void MacModel::startDictation(bool command)
{
    if (!operationsAtRest()) {
        reportProblem(QString(busyText));
        return;
    }
    // canReplaceDraft() sets its own message when the draft is too long; a deletion under way ends
    // the start without one.
    if (!canReplaceDraft() || m_deleting)
        return;
    const std::expected<std::optional<QByteArray>, QString> microphone = microphoneSource();
    // Only an error stops the start. An empty optional is a valid answer and goes on into the
    // speech settings as it is.
    if (!microphone) {
        reportProblem(microphone.error());
        return;
    }

    // With this application in front the words go to the draft.
    const std::optional<RunningApplication> front = frontmostApplication();
    // When the front application is unknown, it counts as another one, so a target is still
    // sought.
    const bool targetWanted = !front || front->processIdentifier != m_environment.processID;
    if (targetWanted)
        captureTarget();
    else
        clearTarget();

    // Must be read before the app's choices are applied, or the restorer would put those back
    // instead of the user's.
    const MacDictationWriting previous = currentWriting();
    const WritingRestorer restorer(*this, previous);
    // Without another application in front there is no id to look up, and the words for the draft
    // use the user's own choices.
    const std::optional<QString> bundleID =
        targetWanted && front ? std::optional(front->bundleIdentifier) : std::nullopt;
    const std::optional<MacDictationWriting::SavedChoices> saved = savedWritingChoices(bundleID);
    MacDictationWriting writing = previous;
    if (saved) {
        writing =
            MacDictationWriting::resolve(*saved, previous, m_store->modes(), m_store->shapes());
        // The choices go into the model itself because later steps, such as the check of AI
        // readiness, read them from there and not from the local copy.
        applyWritingChoices(writing);
    }

    // Two layers of optional: an empty outer one stops the start, while an empty inner one lets it
    // go on without AI instructions.
    const std::optional<std::optional<QString>> instructions =
        dictationInstructions(command, writing);
    if (!instructions)
        return;
    if (m_cloudSpeech && !onlineSpeechAllowed()) {
        reportProblem(QString(onlineSpeechNoticeText));
        return;
    }
    // Comes after the other checks because it writes to the history and clears the recovery. It
    // must come before listening starts, since the first partial words replace the recovery.
    if (!keepRecoveredWordsInHistory())
        return;
    setMessage(std::nullopt);
    publish(m_outcome, std::nullopt, &MacModel::outcomeChanged);
    publish(m_liveText, QString(), &MacModel::liveTextChanged);

    const std::shared_ptr<MacSpeechSource> speech = makeSpeechSource(*microphone);
    recordDictationRoute(command, writing, targetWanted, front, saved.has_value());
    MacOperationRequest request = dictationRequest(command, writing, *instructions, targetWanted);
    if (m_environment.operations)
        m_environment.operations->startListening(std::move(request), speech);
}

// One control for start and stop. At rest it starts a dictation, while preparing it cancels, while
// listening it stops the listening, and in a later phase it only says that the model is busy.
void MacModel::toggleDictation()
{
    // Without an operations controller this counts as being at rest.
    if (!m_environment.operations || m_environment.operations->isAtRest()) {
        startDictation(false);
        return;
    }
    switch (m_environment.operations->phase()) {
    case MacOperations::Phase::preparing:
        cancelOperation(false);
        break;
    case MacOperations::Phase::listening:
        m_environment.operations->stopListening();
        break;
    default:
        setMessage(QString(busyText));
        break;
    }
}

std::optional<std::optional<QString>>
MacModel::dictationInstructions(bool command, const MacDictationWriting &writing)
{
    // The published choices hold the writing in force here, so readiness builds from them.
    if (command) {
        // A command needs the AI whatever the processing mode is, so it skips the conflict and
        // mode checks below and asks for the instructions of the other form.
        const std::optional<QString> instructions =
            aiReadinessProblem(InstructionForm::formatChoices);
        if (!instructions)
            return std::nullopt;
        return instructions;
    }
    if (const std::optional<QString> conflict = writing.conflict()) {
        reportProblem(*conflict);
        return std::nullopt;
    }
    // The typed empty optional matters: it fills the outer layer and means "go on without
    // instructions", where std::nullopt would stop the start.
    if (writing.route().processing != DictationProcessingMode::ai)
        return std::optional<QString>();
    const std::optional<QString> instructions = aiReadinessProblem(InstructionForm::dictation);
    if (!instructions)
        return std::nullopt;
    return instructions;
}

// All four must hold: a session, its active status, the general consent and the consent for cloud
// audio. With only the last one missing, a start with online speech ends in a notice.
bool MacModel::onlineSpeechAllowed() const
{
    return m_session && m_session->status == AccountStatus::active && m_consent &&
           m_cloudAudioConsent;
}

bool MacModel::keepRecoveredWordsInHistory()
{
    // With nothing to recover the start goes on and the history is left alone.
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
    // Cleared only after the archive succeeded, so at each moment the words are stored in at least
    // one place.
    setRecovery(QString());
    return true;
}

std::shared_ptr<MacSpeechSource> MacModel::makeSpeechSource(std::optional<QByteArray> microphone)
{
    SpeechSettings settings{m_cloudSpeech, m_spokenLanguage, std::move(microphone), serviceClient(),
                            WritingPersonalization::spellingHint(m_entries)};
    // A factory in the environment takes the place of the built-in session and gets the same
    // settings.
    if (m_environment.makeSpeech)
        return m_environment.makeSpeech(settings);
    return std::make_shared<MacSpeechSession>(settings.cloud, settings.language, settings.device,
                                              settings.client, m_store, settings.hint,
                                              MacSpeechSession::live());
}

void MacModel::recordDictationRoute(bool command, const MacDictationWriting &writing,
                                    bool targetWanted,
                                    const std::optional<RunningApplication> &front,
                                    bool appHasChoices)
{
    std::optional<QString> destination;
    // The destination is named only when the words go to an application that has saved choices of
    // its own. The captured target's name comes first, then the front application's name, then
    // "this app".
    if (targetWanted && appHasChoices) {
        if (m_target)
            destination = m_targetName;
        else
            destination = front && front->localizedName ? *front->localizedName : u"this app"_s;
    }
    // A command has no writing route, so only the destination is recorded for it.
    if (command) {
        setCapturedRoute(std::nullopt, std::nullopt, std::nullopt, destination);
        return;
    }
    setCapturedRoute(writing.route(),
                     writing.shape.chipLabel() + u" · "_s + writing.target.title(writing.spoken),
                     m_cloudSpeech ? u"Speech: OpenAI · audio uploaded · network wait"_s
                                   : u"Speech: on this computer · no network wait"_s,
                     destination);
}

MacOperationRequest MacModel::dictationRequest(bool command, const MacDictationWriting &writing,
                                               const std::optional<QString> &instructions,
                                               bool targetWanted)
{
    const MacOperationKind kind = command ? MacOperationKind::command : MacOperationKind::dictation;
    QString source;
    if (command) {
        const std::optional<QString> selected = m_target ? m_target->selectedText() : std::nullopt;
        // A command works on the selection in the other application, or on nothing when there is
        // none; with this application in front it works on the draft. A dictation has no source
        // text.
        source = targetWanted ? selected.value_or(QString()) : m_draft;
    }
    // The last argument is true for a command whatever the setting for automatic insertion says; a
    // dictation follows the setting.
    MacOperationRequest request =
        fieldRequest(kind, source, m_target, targetWanted, command || m_automaticInsertion);
    request.instructions = instructions;
    request.writing.engine = m_cloudSpeech ? u"cloud"_s : u"on-device"_s;
    if (!command)
        request.dictationWriting = writing;
    request.transform = serviceTransform(std::nullopt, kind);
    // Built from the same instructions and speech setting as the request, so both describe one
    // state.
    request.isValid = requestValidity(instructions, m_cloudSpeech, kind);
    return request;
}

std::optional<RunningApplication> MacModel::frontmostApplication() const
{
    // Without a lookup in the environment the answer is empty, which startDictation() treats as
    // another application in front.
    return m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt;
}

// Used both to put an app's choices in force and to take them back. The flag is up for the whole
// run of setters, which marks their changes as a refresh and must be lowered only after the last
// one.
void MacModel::applyWritingChoices(const MacDictationWriting &writing)
{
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
