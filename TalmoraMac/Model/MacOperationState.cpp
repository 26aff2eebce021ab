/*
 * Holds the state of an operation and maps it to the coarser phase the model sees. Processing has
 * to carry a status text, so it is made through processingWith, while the other cases use the
 * constructor.
 */
#include "Model/MacOperationState.h"

#include <cassert>

namespace talmora {

MacOperationState::MacOperationState(Case value) : m_case(value)
{
    assert(value != processing);
}

MacOperationState MacOperationState::processingWith(QString status)
{
    MacOperationState state;
    // Written to the member directly, as the constructor's assertion refuses this case.
    state.m_case = processing;
    state.m_status = std::move(status);
    return state;
}

bool MacOperationState::isAtRest() const
{
    switch (m_case) {
    case idle:
    case completed:
    case recoverable:
    case cancelled:
        return true;
    case preparing:
    case listening:
    case processing:
    case inserting:
        break;
    }
    return false;
}

MacOperations::Phase MacOperationState::phase() const
{
    // The four cases isAtRest accepts all become atRest here; keep both switches in step when
    // adding a case.
    switch (m_case) {
    case preparing:
        return MacOperations::Phase::preparing;
    case listening:
        return MacOperations::Phase::listening;
    case processing:
        return MacOperations::Phase::processing;
    case inserting:
        return MacOperations::Phase::inserting;
    case idle:
    case completed:
    case recoverable:
    case cancelled:
        break;
    }
    return MacOperations::Phase::atRest;
}

} // namespace talmora
