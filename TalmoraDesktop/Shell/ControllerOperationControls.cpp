/*
 * Passes the reads and commands of the pill and the draft section straight to one operation
 * controller. It keeps no copy of the state, so an answer holds only for the moment of the call.
 * The controller is held by reference and must outlive this object.
 */
#include "Shell/ControllerOperationControls.h"

#include "Model/OperationController.h"

namespace talmora {

ControllerOperationControls::ControllerOperationControls(OperationController &controller)
    : m_controller(controller)
{
}

OperationState ControllerOperationControls::state() const
{
    return m_controller.state();
}

OperationKind ControllerOperationControls::kind() const
{
    return m_controller.kind();
}

QUuid ControllerOperationControls::id() const
{
    return m_controller.id();
}

std::optional<OperationResult> ControllerOperationControls::result() const
{
    return m_controller.result();
}

bool ControllerOperationControls::requestIsValid() const
{
    // Three tests in order: there is a request, it carries a check, and the check passes. Without
    // a request or without a check the answer is false.
    const std::optional<OperationRequest> &request = m_controller.request();
    return request && request->isValid && request->isValid();
}

void ControllerOperationControls::stopListening()
{
    m_controller.stopListening();
}

void ControllerOperationControls::cancel(bool discardingWords)
{
    m_controller.cancel(discardingWords);
}

void ControllerOperationControls::insertAgain(const QUuid &id)
{
    m_controller.insertAgain(id);
}

void ControllerOperationControls::retry(const QUuid &id)
{
    m_controller.retry(id);
}

void ControllerOperationControls::undo(const QUuid &id)
{
    m_controller.undo(id);
}

} // namespace talmora
