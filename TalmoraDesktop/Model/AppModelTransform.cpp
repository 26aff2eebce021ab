// Transforms from the model: capturing the selection, the transform session, running an
// action as an operation, applying its result, and re-inserting the last result.
#include "Model/AppModel.h"

#include "Desktop/InsertionDestination.h"
#include "Desktop/InsertionTarget.h"
#include "Model/AppModelTexts.h"
#include "Model/OperationResult.h"
#include "Shared/SharedStore.h"
#include "Workspace.h"
#include "Writing/DraftPipeline.h"
#include "Writing/PromptBuilder.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Gives the raw string a WritingSnapshot carries; a style other than minimal reads as standard.
QString punctuationText(PunctuationStyle punctuation)
{
    return punctuation == PunctuationStyle::minimal ? u"minimal"_s : u"standard"_s;
}

bool hasSelection(const InsertionDestination &field)
{
    const std::optional<QString> selected = field.selectedText();
    return selected && !selected->isEmpty();
}

} // namespace

// Turns an application into an insertion target, or into the message for the failure.
// captureTarget uses it when the environment supplies no captureField of its own.
AppModel::CapturedField AppModel::captureLiveField(const std::optional<RunningApplication> &app)
{
    std::optional<RunningApplication> running;
    if (app) {
        // The workspace knows the application's window; a remembered one goes by its process.
        const std::optional<RunningApplication> front = Workspace::shared().frontmostApplication();
        // The process id decides. If app is process 40 and process 40 is in front, the workspace's
        // record is used whole; if process 52 is in front, a record is rebuilt from app with 0 as
        // its last field.
        running = front && front->processIdentifier == app->processIdentifier
                      ? *front
                      : RunningApplication{app->processIdentifier, app->bundleIdentifier,
                                           app->localizedName, 0};
    }
    const std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure> captured =
        InsertionTarget::capture(running, false);
    if (!captured)
        return std::unexpected(talmora::message(captured.error()));
    return *captured;
}

// Leaves one of two states: a target with its name and no problem, or a problem with neither
// target nor name. Callers rely on this when they report m_insertionProblem for a null m_target.
void AppModel::captureTarget()
{
    const CapturedField captured = m_environment.captureField
                                       ? m_environment.captureField(applicationInFront())
                                       : captureLiveField(applicationInFront());
    if (captured) {
        m_target = *captured;
        m_targetName = m_target->appName();
        setInsertionProblem(std::nullopt);
    } else {
        m_target.reset();
        m_targetName.reset();
        setInsertionProblem(captured.error());
    }
}

void AppModel::clearTarget()
{
    m_target.reset();
    m_targetName.reset();
    setInsertionProblem(std::nullopt);
}

void AppModel::setInsertionProblem(const std::optional<QString> &text)
{
    publish(m_insertionProblem, text, &AppModel::insertionProblemChanged);
}

// Opens a session on the selected text or, failing that, on the last insertion if it went into the
// same field. The target prepared here is the one applyTransformResult later inserts into.
void AppModel::openTransformForSelection(bool palette)
{
    if (!operationsAtRest()) {
        reportProblem(QString(busyText));
        return;
    }
    captureTarget();
    m_preparedTarget = m_target && hasSelection(*m_target) ? m_target : nullptr;
    m_transformingLastInsertion = false;
    // The last insertion is tried only when a field was captured, since prepareLastInsertion
    // dereferences m_target.
    if (!m_preparedTarget && m_target)
        prepareLastInsertion();
    // Remembers the permission epoch of this moment. runTransform refuses to start once
    // m_permissionEpoch differs, say 3 here and 4 by then.
    m_preparedEpoch = m_permissionEpoch;
    // Asked again because prepareLastInsertion may have put another target here, and it does not
    // look at what that target has selected.
    if (m_preparedTarget && hasSelection(*m_preparedTarget)) {
        openTransformSession(*m_preparedTarget->selectedText(), m_preparedTarget->appName(),
                             !palette && m_quickTransformAvailable);
        return;
    }
    reportProblem(m_insertionProblem.value_or(
        u"select text to transform, or leave your last insertion unchanged."_s));
}

// Without a result, a receipt, a live target or a match with the captured field this changes
// nothing, so m_preparedTarget stays null and the caller reports the problem.
void AppModel::prepareLastInsertion()
{
    // Nothing selected, but the field may still hold the text just inserted into it.
    const std::optional<OperationResult> &result =
        m_environment.operations ? m_environment.operations->operationResult() : std::nullopt;
    if (!result || !result->receipt)
        return;
    const std::shared_ptr<InsertionDestination> live = result->receipt->liveTarget();
    if (!live || !live->isSameField(*m_target))
        return;
    m_preparedTarget = live;
    m_transformingLastInsertion = true;
}

// Starts a fresh session with a new id and no operation, status or title left from the last one.
// The fields are set before the single transformChanged, so a listener sees them together, and the
// panel is shown after that.
void AppModel::openTransformSession(const QString &source,
                                    const std::optional<QString> &destinationName, bool quick)
{
    m_transformSource = source;
    m_transformDestinationName = destinationName;
    m_transformOperationID.reset();
    m_transformStatus.reset();
    m_transformActionTitle.reset();
    m_transformSessionID = QUuid::createUuid();
    m_transformQuick = quick;
    m_transformInitialAction = TransformAction::writingChoices;
    Q_EMIT transformChanged();
    setShowingTransform(true);
}

// Turns a quick session into a full one, keeping its source, session id and prepared target. A
// session that is not shown, or is already full, is left as it is.
void AppModel::resetTransformSession(TransformAction initialAction)
{
    if (!m_showingTransform || !m_transformQuick)
        return;
    // Comes before the id is cleared: cancelTransformOperation knows the session's operation by
    // m_transformOperationID and would leave it running without it.
    cancelTransformOperation();
    m_transformOperationID.reset();
    m_transformStatus.reset();
    m_transformActionTitle.reset();
    m_transformInitialAction = initialAction;
    m_transformQuick = false;
    Q_EMIT transformChanged();
}

// While an operation runs its id has to stay, since applyTransformResult and
// cancelTransformOperation match on it.
void AppModel::clearTransformStatus()
{
    if (!operationsAtRest())
        return;
    m_transformOperationID.reset();
    m_transformStatus.reset();
    m_transformActionTitle.reset();
    Q_EMIT transformChanged();
}

// The operations pointer is dereferenced after the operationsAtRest() test, so that test must
// answer true when there is no operations object.
void AppModel::cancelTransformOperation()
{
    // Only the session's own operation; another one the user started runs on. An insertion
    // under way finishes: cut off, it would leave text in the other application with no
    // receipt to undo it by.
    if (operationsAtRest() || !m_transformOperationID ||
        m_environment.operations->operationID() != *m_transformOperationID ||
        m_environment.operations->phase() == Operations::Phase::inserting)
        return;
    cancelOperation(false);
    setBusy(false);
}

// Returns the problem with the source, not trimmed text; nullopt means the source can be used.
// Three spaces count as empty, but the length is taken on the text as it stands, outer spaces
// included. A source of exactly maxSourceLength passes.
std::optional<QString> AppModel::trimmedTransformSource() const
{
    if (m_transformSource.trimmed().isEmpty())
        return talmora::message(DraftFailure::empty);
    if (m_transformSource.size() > DraftPipeline::maxSourceLength)
        return talmora::message(DraftFailure::sourceTooLong);
    return std::nullopt;
}

std::optional<QString> AppModel::transformProblem(TransformAction,
                                                  const std::optional<QString> &) const
{
    if (std::optional<QString> problem = trimmedTransformSource())
        return problem;
    return readinessText(accountReadiness());
}

// Refusals go to the transform's status line, apart from an empty instruction, which ends the call
// silently. The old outcome and action title are replaced only once the checks have passed.
void AppModel::runTransform(TransformAction action, std::optional<TargetLanguage> language,
                            const QString &instruction, const std::optional<QString> &formatID,
                            const std::optional<QString> &title)
{
    // Without a prepared target the source stands for the draft, so an edit since then makes it
    // stale. With a target, the draft plays no part.
    const bool draftChanged = !m_preparedTarget && m_draft != m_transformSource;
    if (!operationsAtRest() || m_preparedEpoch != m_permissionEpoch || draftChanged) {
        setTransformStatus(QString(sourceChangedText));
        return;
    }
    if (std::optional<QString> problem = transformProblem(action, formatID)) {
        setTransformStatus(std::move(problem));
        return;
    }
    if (action == TransformAction::translate && !(language && language->isFixedLanguage())) {
        setTransformStatus(u"choose a language to translate into."_s);
        return;
    }
    const QString actionInstruction = action.instruction(language, instruction);
    if (actionInstruction.isEmpty())
        return;

    OperationRequest request = transformRequest(action, actionInstruction, formatID);
    m_transformStatus.reset();
    m_transformActionTitle = title.value_or(action.title());
    Q_EMIT transformChanged();
    publish(m_outcome, std::nullopt, &AppModel::outcomeChanged);
    if (m_environment.operations)
        m_environment.operations->startProcessing(std::move(request));
    // Read after startProcessing, when the new operation has its id. If nothing is under way by
    // then, the session is given no id.
    setTransformOperationID(operationsAtRest()
                                ? std::nullopt
                                : std::optional<QUuid>(m_environment.operations->operationID()));
}

OperationRequest AppModel::transformRequest(TransformAction action,
                                            const QString &actionInstruction,
                                            const std::optional<QString> &formatID)
{
    // Automatic insertion is off, so the result waits for applyTransformResult. The request is
    // external only when a field was prepared.
    OperationRequest request = fieldRequest(OperationKind::transform, m_transformSource,
                                            m_preparedTarget, m_preparedTarget != nullptr, false);
    QString leading = TransformAction::preservationRule();
    // Writing choices take tone, language, casing and punctuation from the stored preferences of
    // the named format, or of m_shapeID if none is named. Polish and spoken language come from the
    // model. Other actions keep the preservation rule as their leading text.
    if (action == TransformAction::writingChoices) {
        const QString format = formatID.value_or(m_shapeID);
        const FormatWritingPreferences preferences = m_store->formatPreferences(format);
        leading = PromptBuilder::formatChoices(
            m_store->mode(preferences.toneID), m_spokenLanguage,
            preferences.outputLanguageOverride.value_or(m_store->defaultOutputLanguage()),
            m_store->shape(format), m_polish, preferences.casing, preferences.punctuation);
        // Replaces the snapshot fieldRequest took of the model's current choices, so the request
        // records the preferences its instructions were built from.
        request.writing = WritingSnapshot{preferences.toneID,
                                          format,
                                          m_polish.toRaw(),
                                          preferences.casing.toRaw(),
                                          punctuationText(preferences.punctuation),
                                          std::nullopt};
    }
    request.instructions = PromptBuilder::transform(actionInstruction, leading);
    request.transform = serviceTransform(std::nullopt, OperationKind::transform);
    request.isValid = requestValidity(request.instructions, false, OperationKind::transform);
    return request;
}

// Fills in what transforms share: the source, the target and the model's entries, snippets,
// writing choices and insertion problem. Callers still have to set transform and isValid, and
// instructions where they have them.
OperationRequest AppModel::fieldRequest(OperationKind kind, const QString &source,
                                        const std::shared_ptr<InsertionDestination> &target,
                                        bool external, bool automaticallyInsert) const
{
    OperationRequest request;
    request.kind = kind;
    request.source = source;
    request.target = target;
    request.targetProblem = m_insertionProblem;
    request.external = external;
    request.automaticallyInsert = automaticallyInsert;
    request.entries = m_entries;
    request.snippets = m_snippets;
    request.writing = currentSnapshot();
    return request;
}

WritingSnapshot AppModel::currentSnapshot() const
{
    return WritingSnapshot{
        m_styleID,   m_shapeID, m_polish.toRaw(), m_casing.toRaw(), punctuationText(m_punctuation),
        std::nullopt};
}

// Puts a finished result where its source came from, the prepared field or the draft. A result
// with another operation's id is ignored.
void AppModel::applyTransformResult()
{
    if (!m_environment.operations || !m_transformOperationID)
        return;
    Operations &operations = *m_environment.operations;
    const std::optional<OperationResult> &result = operations.operationResult();
    if (!result || result->id != *m_transformOperationID)
        return;
    // Leaves out a result that is uncertain or marked for retry, one whose operation is no longer
    // the current one, and one whose request has stopped being valid.
    if (result->uncertain || result->retryTransform || !operations.isAtRest() ||
        operations.operationID() != result->id || !operations.operationRequest() ||
        !operations.operationRequest()->isValid())
        return;
    if (m_preparedTarget) {
        operations.insertAgain(result->id);
        return;
    }
    // Replacing the draft now would overwrite an edit made while the operation ran, so the result
    // is left for the user to copy.
    if (m_draft != m_transformSource) {
        setTransformStatus(u"the draft changed. copy the result or start again."_s);
        return;
    }
    // The flag stays up over both the replacement and the undo text, and comes down before the
    // failure return, so a refused replacement does not leave it set.
    m_applyingOperation = true;
    const bool placed = replaceDraftKeepingOld(result->text);
    if (placed)
        publish(m_undoDraft, std::optional<QString>(result->original), &AppModel::undoDraftChanged);
    m_applyingOperation = false;
    if (!placed)
        return;
    showPassingMessage(u"transform applied to your draft. the original is available below."_s);
    closeTransform();
}

void AppModel::closeTransform()
{
    cancelTransformOperation();
    setShowingTransform(false);
    m_preparedTarget.reset();
    m_transformOperationID.reset();
    m_transformStatus.reset();
    Q_EMIT transformChanged();
}

// Prepares a session and runs the writing choices at once. The run is skipped if preparing did not
// show a transform or left a prepared target.
void AppModel::transformDraft()
{
    if (!canTransformDraft())
        return;
    prepareDraftTransform();
    if (m_showingTransform && !m_preparedTarget)
        runTransform(TransformAction::writingChoices, m_targetLanguage, QString(), m_shapeID,
                     std::nullopt);
}

// Takes the last result's text as the source of a new transform on the field now in front. Unlike
// transformRequest, it asks for automatic insertion, so it needs a captured target before it
// starts.
void AppModel::startCommand()
{
    if (!m_environment.operations || !operationsAtRest())
        return;
    const std::optional<OperationResult> &result = m_environment.operations->operationResult();
    if (!result || result->text.isEmpty())
        return;
    const QString text = result->text;
    captureTarget();
    if (!m_target) {
        reportProblem(m_insertionProblem.value_or(u"click a text field first."_s));
        return;
    }
    OperationRequest request = fieldRequest(OperationKind::transform, text, m_target, true, true);
    request.transform = serviceTransform(std::nullopt, OperationKind::transform);
    request.isValid = requestValidity(std::nullopt, false, OperationKind::transform);
    m_environment.operations->startProcessing(std::move(request));
}

void AppModel::setTransformStatus(std::optional<QString> text)
{
    publish(m_transformStatus, std::move(text), &AppModel::transformChanged);
}

} // namespace talmora
