/*
 * Builds operation states and sorts them into resting or busy ones and into the model's phases.
 */
#include "Model/OperationState.h"

#include <cassert>

namespace talmora {

OperationState::OperationState(Case value) : m_case(value)
{
    assert(value != processing);
}

OperationState OperationState::processingWith(QString status)
{
    // Sets the case directly, since the converting constructor asserts against processing.
    OperationState state;
    state.m_case = processing;
    state.m_status = std::move(status);
    return state;
}

bool OperationState::isAtRest() const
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

// Has to agree with isAtRest: the same four cases give atRest here. The status text is dropped, so
// "retrying" and "transforming" are different states but the same phase.
Operations::Phase OperationState::phase() const
{
    switch (m_case) {
    case preparing:
        return Operations::Phase::preparing;
    case listening:
        return Operations::Phase::listening;
    case processing:
        return Operations::Phase::processing;
    case inserting:
        return Operations::Phase::inserting;
    case idle:
    case completed:
    case recoverable:
    case cancelled:
        break;
    }
    return Operations::Phase::atRest;
}

} // namespace talmora
