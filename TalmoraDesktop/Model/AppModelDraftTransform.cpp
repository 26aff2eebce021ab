// Whether the whole draft may be rewritten now, and opening the transform panel on it.
#include "Model/AppModel.h"

#include "Model/OperationResult.h"
#include "Shared/SharedStore.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

AppModel::RewriteReadiness AppModel::draftTransformBlocker() const
{
    // Emptiness is tested first, so an empty draft with a signed-out account gives empty, and the
    // account is looked at only once there is text to rewrite.
    return m_draft.isEmpty() ? RewriteReadiness::empty : accountReadiness();
}

bool AppModel::canTransformDraft() const
{
    if (m_busy || m_captureState != CaptureState::idle || m_deleting || m_showingTransform)
        return false;
    return draftTransformBlocker() == RewriteReadiness::ready;
}

void AppModel::prepareDraftTransform()
{
    if (!operationsAtRest() || !canReplaceDraft() || m_draft.isEmpty())
        return;
    // The panel is about to work on the draft itself, so a target and a last-insertion mark left
    // from an earlier preparation must be gone before the session opens.
    m_preparedTarget.reset();
    m_transformingLastInsertion = false;
    m_preparedEpoch = m_permissionEpoch;
    openTransformSession(m_draft, std::nullopt, false);
}

bool AppModel::canInsertDraft() const
{
    return m_target && !m_draft.isEmpty() && operationsAtRest() && !m_showingTransform;
}

void AppModel::insertDraft()
{
    if (!canInsertDraft() || !m_environment.operations)
        return;
    Operations &operations = *m_environment.operations;
    const std::optional<OperationResult> &result = operations.operationResult();
    const std::optional<OperationRequest> &request = operations.operationRequest();
    // An earlier result is inserted again only while it matches the draft exactly, belongs to the
    // current operation and its request still passes its own check. With a result "Hello", an
    // unchanged draft takes this path, while "Hello!" starts a new operation below. The function
    // is tested before it is called because calling an empty std::function throws.
    if (result && result->text == m_draft && result->id == operations.operationID() && request &&
        request->isValid && request->isValid()) {
        operations.insertAgain(result->id);
        return;
    }
    operations.startProcessing(draftInsertionRequest());
}

OperationRequest AppModel::draftInsertionRequest()
{
    OperationRequest request;
    request.kind = OperationKind::dictation;
    request.source = m_draft;
    request.target = m_target;
    request.targetProblem = m_insertionProblem;
    request.external = true;
    // Asked for in so many words: inserted whatever the automatic-insertion setting says.
    request.automaticallyInsert = true;
    request.writing =
        WritingSnapshot{m_styleID,
                        m_shapeID,
                        m_polish.toRaw(),
                        m_casing.toRaw(),
                        m_punctuation == PunctuationStyle::minimal ? u"minimal"_s : u"standard"_s,
                        std::nullopt};
    request.transform = serviceTransform(std::nullopt, OperationKind::dictation);
    // Without instructions or online speech, the check skips the consent and active-account tests
    // but still compares epoch, token and account.
    request.isValid = requestValidity(std::nullopt, false, OperationKind::dictation);
    return request;
}

} // namespace talmora
