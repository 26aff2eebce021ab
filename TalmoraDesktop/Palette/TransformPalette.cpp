/*
 * Decides what the user may do with a transform and passes their requests on to the model. The
 * setters store a choice and emit changed(), while signals from the model pass through
 * modelChanged() and end in the same signal, so a listener needs only that one. The can... methods
 * and phase() are worked out on each call from the pipeline, always through currentResult(), which
 * hides results of other operations. generate() hands the stored choices to the model, and the
 * outcome comes back through the model's signals.
 */
#include "Palette/TransformPalette.h"

#include "Model/AppModel.h"
#include "Model/OperationRequest.h"
#include "WritingChoices/OutputShape.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

TransformPalette::TransformPalette(AppModel &model, Environment environment, QObject *parent)
    : QObject(parent), m_model(model), m_environment(std::move(environment)),
      m_formatID(OutputShape::defaultID.toString())
{
    for (auto signal :
         {&AppModel::changed, &AppModel::transformChanged, &AppModel::captureStateChanged,
          &AppModel::outcomeChanged, &AppModel::busyChanged, &AppModel::shapeIDChanged,
          &AppModel::sessionChanged, &AppModel::consentChanged})
        connect(&m_model, signal, this, &TransformPalette::modelChanged);
    // Records a result that already exists. Otherwise the first model signal after copying it
    // would take it for a new one and clear the copied mark.
    m_resultID = currentResult() ? std::optional(currentResult()->id) : std::nullopt;
}

// A different result (or none) puts the copy button back to "copy".
void TransformPalette::modelChanged()
{
    const std::optional<OperationResult> result = currentResult();
    const std::optional<QUuid> id = result ? std::optional(result->id) : std::nullopt;
    if (id != m_resultID) {
        m_resultID = id;
        m_copied = false;
    }
    Q_EMIT changed();
}

bool TransformPalette::operationAtRest() const
{
    return !m_environment.operations || m_environment.operations->isAtRest();
}

bool TransformPalette::busy() const
{
    return !operationAtRest();
}

bool TransformPalette::inserting() const
{
    return m_environment.operations &&
           m_environment.operations->phase() == Operations::Phase::inserting;
}

// The pipeline's latest result may belong to another operation, so it counts only when its id
// equals the model's transform operation. Callers get a copy, or nothing if either id or the
// pipeline is missing.
std::optional<OperationResult> TransformPalette::currentResult() const
{
    const std::optional<QUuid> &transform = m_model.transformOperationID();
    if (!transform || !m_environment.operations)
        return std::nullopt;
    const std::optional<OperationResult> &result = m_environment.operations->operationResult();
    if (!result || result->id != *transform)
        return std::nullopt;
    return result;
}

TransformPalette::Phase TransformPalette::phase() const
{
    // Running work comes first: a retry started over a failed result shows working, not failed.
    if (busy())
        return Phase::working;
    const std::optional<OperationResult> result = currentResult();
    if (!result)
        return Phase::empty;
    if (result->retryTransform)
        return Phase::failed;
    return result->inserted ? Phase::replaced : Phase::previewed;
}

std::optional<QString> TransformPalette::problem() const
{
    return m_model.transformProblem(m_action, m_formatID);
}

bool TransformPalette::resultOpen() const
{
    const std::optional<OperationResult> result = currentResult();
    // No result counts as open, so a first preview can be asked for. A failed result that was
    // neither inserted nor uncertain is open too, which allows a retry.
    return !result || (!result->inserted && !result->uncertain);
}

bool TransformPalette::resultCurrentAndValid(const OperationResult &result) const
{
    const Operations *operations = m_environment.operations;
    if (!operations || operations->operationID() != result.id)
        return false;
    const std::optional<OperationRequest> &request = operations->operationRequest();
    // A request without an isValid callback counts as no longer valid.
    return request && request->isValid && request->isValid();
}

bool TransformPalette::canGenerate() const
{
    if (!operationAtRest() || !resultOpen() || problem())
        return false;
    // An instruction of nothing but spaces is refused.
    if (m_action == TransformAction::custom)
        return !m_instruction.trimmed().isEmpty();
    // An empty choice equals none of the three, and asTranscribed is refused as well.
    if (m_action == TransformAction::translate)
        return m_language == TargetLanguage::english || m_language == TargetLanguage::hinglish ||
               m_language == TargetLanguage::hindi;
    return true;
}

bool TransformPalette::canApply() const
{
    const std::optional<OperationResult> result = currentResult();
    return result && operationAtRest() && !result->retryTransform && !result->text.isEmpty() &&
           resultCurrentAndValid(*result);
}

bool TransformPalette::canUse() const
{
    const std::optional<OperationResult> result = currentResult();
    // canApply() must come first: it is false without a result, which keeps the dereference after
    // it from running.
    return canApply() && !result->uncertain;
}

bool TransformPalette::canUndo() const
{
    const std::optional<OperationResult> result = currentResult();
    return result && operationAtRest() && result->receipt && resultCurrentAndValid(*result);
}

bool TransformPalette::chipsEnabled() const
{
    return operationAtRest() && resultOpen();
}

QString TransformPalette::sourceTitle() const
{
    const std::optional<QString> &destination = m_model.transformDestinationName();
    if (!destination)
        return u"original draft"_s;
    const QString kind =
        m_model.transformingLastInsertion() ? u"what talmora last typed"_s : u"selection"_s;
    // With destination "Editor" this gives "selection · Editor".
    return kind + u" · "_s + *destination;
}

void TransformPalette::appear()
{
    m_action = m_model.transformInitialAction();
    m_formatID = m_model.shapeID();
    Q_EMIT changed();
}

void TransformPalette::selectAction(TransformAction action)
{
    m_action = action;
    Q_EMIT changed();
}

void TransformPalette::setInstruction(const QString &instruction)
{
    // Ends the round trip with the view, whose field reports its text back when a refresh sets it.
    if (m_instruction == instruction)
        return;
    m_instruction = instruction;
    Q_EMIT changed();
}

void TransformPalette::setLanguage(std::optional<TargetLanguage> language)
{
    m_language = language;
    Q_EMIT changed();
}

void TransformPalette::setFormatID(const QString &formatID)
{
    m_formatID = formatID;
    Q_EMIT changed();
}

void TransformPalette::generate()
{
    // The state is not checked here: submitInstruction() asks canGenerate() first, and the view
    // disables its button. The asTranscribed fallback serves actions that need no language, since
    // canGenerate() refuses translate without one.
    m_copied = false;
    m_model.runTransform(m_action, m_language.value_or(TargetLanguage::asTranscribed),
                         m_instruction, m_formatID, std::nullopt);
    Q_EMIT changed();
}

void TransformPalette::submitInstruction()
{
    if (canGenerate())
        generate();
}

void TransformPalette::stop()
{
    m_model.cancelRunningOperation();
}

void TransformPalette::copy()
{
    // Without a result of this session the model would copy the draft instead.
    const std::optional<OperationResult> result = currentResult();
    if (!result)
        return;
    // Keeps the model's answer, so the button says "copied" only if the model reports that it
    // copied.
    m_copied = m_model.copyResult(result->id);
    Q_EMIT changed();
}

void TransformPalette::undo()
{
    if (!canUndo() || !m_environment.undo)
        return;
    // canUndo() was true just above, so a result is present to take the id from.
    m_environment.undo(currentResult()->id);
}

void TransformPalette::useResult()
{
    m_model.applyTransformResult();
}

void TransformPalette::close()
{
    m_model.closeTransform();
}

void TransformPalette::openAccountSettings()
{
    if (m_model.showAccountSettings)
        m_model.showAccountSettings();
}

} // namespace talmora
