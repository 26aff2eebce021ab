// Whether the whole draft may be rewritten now, and opening the transform panel on it.
#include "Model/MacModel.h"

#include "Shared/SharedStore.h"

namespace talmora {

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
    m_preparedTarget.reset();
    m_transformingLastInsertion = false;
    m_preparedEpoch = m_permissionEpoch;
    openTransformSession(m_draft, std::nullopt, false);
}

} // namespace talmora
