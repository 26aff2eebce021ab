// Whether the whole draft may be rewritten now, and opening the transform panel on it.
#include "Model/MacModel.h"

#include "Model/MacOperationResult.h"
#include "Shared/SharedStore.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// Guards and starts the two things that can be done with the draft as a whole: rewriting it in the
// transform panel and inserting it at the target. Const checks answer whether an action is
// possible, and the insertion repeats its check before acting. An empty draft is reported ahead of
// any account problem, so a signed-out user with no text gets empty, not signedOut.
MacModel::RewriteReadiness MacModel::draftTransformBlocker() const
{
    return m_draft.isEmpty() ? RewriteReadiness::empty : accountReadiness();
}

bool MacModel::canTransformDraft() const
{
    if (m_busy || m_captureState != CaptureState::idle || m_deleting || m_showingTransform)
        return false;
    return draftTransformBlocker() == RewriteReadiness::ready;
}

void MacModel::prepareDraftTransform()
{
    if (!operationsAtRest() || !canReplaceDraft() || m_draft.isEmpty())
        return;
    // Cleared before the session opens, so state left from preparing another text does not carry
    // over into this one.
    m_preparedTarget.reset();
    m_transformingLastInsertion = false;
    m_preparedEpoch = m_permissionEpoch;
    openTransformSession(m_draft, std::nullopt, false);
}

bool MacModel::canInsertDraft() const
{
    return m_target && !m_draft.isEmpty() && operationsAtRest() && !m_showingTransform;
}

void MacModel::insertDraft()
{
    if (!canInsertDraft() || !m_environment.operations)
        return;
    MacOperations &operations = *m_environment.operations;
    const std::optional<MacOperationResult> &result = operations.operationResult();
    const std::optional<MacOperationRequest> &request = operations.operationRequest();
    // An unedited result of the current operation is inserted again instead of being processed a
    // second time. With the result "hello", a draft of "hello" takes this path, while "hello!"
    // gets a new request. The isValid callback is tested for presence before it is called.
    if (result && result->text == m_draft && result->id == operations.operationID() && request &&
        request->isValid && request->isValid()) {
        operations.insertAgain(result->id);
        return;
    }
    operations.startProcessing(draftInsertionRequest());
}

MacOperationRequest MacModel::draftInsertionRequest()
{
    MacOperationRequest request;
    request.kind = MacOperationKind::dictation;
    request.source = m_draft;
    request.target = m_target;
    request.targetProblem = m_insertionProblem;
    request.external = true;
    // Asked for in so many words: inserted whatever the automatic-insertion setting says.
    request.automaticallyInsert = true;
    request.writing = MacWritingSnapshot{m_styleID,
                                         m_shapeID,
                                         m_polish.toRaw(),
                                         m_casing.toRaw(),
                                         m_punctuation == PunctuationStyle::minimal ? u"minimal"_s
                                                                                    : u"standard"_s,
                                         std::nullopt};
    request.transform = serviceTransform(std::nullopt, MacOperationKind::dictation);
    request.isValid = requestValidity(std::nullopt, false, MacOperationKind::dictation);
    return request;
}

} // namespace talmora
