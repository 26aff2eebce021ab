/*
 * Passes the pill's reads and commands straight to the one operation controller it was built with.
 * Nothing is cached here, so successive reads can differ if the controller moves on between them.
 * Commands hand their arguments over unchanged, and the validity check is the one place that works
 * something out itself.
 */
#include "Shell/ControllerPillOperations.h"

#include "Model/MacOperationController.h"

namespace talmora {

ControllerPillOperations::ControllerPillOperations(MacOperationController &controller)
    : m_controller(controller)
{
}

MacOperationState ControllerPillOperations::state() const
{
    return m_controller.state();
}

MacOperationKind ControllerPillOperations::kind() const
{
    return m_controller.kind();
}

QUuid ControllerPillOperations::id() const
{
    return m_controller.id();
}

std::optional<MacOperationResult> ControllerPillOperations::result() const
{
    return m_controller.result();
}

bool ControllerPillOperations::requestIsValid() const
{
    // Each test guards the next: without a request, or with one whose isValid is unset, the answer
    // is false and nothing is called.
    const std::optional<MacOperationRequest> &request = m_controller.request();
    return request && request->isValid && request->isValid();
}

void ControllerPillOperations::stopListening()
{
    m_controller.stopListening();
}

void ControllerPillOperations::cancel(bool discardingWords)
{
    m_controller.cancel(discardingWords);
}

void ControllerPillOperations::insertAgain(const QUuid &id)
{
    m_controller.insertAgain(id);
}

void ControllerPillOperations::retry(const QUuid &id)
{
    m_controller.retry(id);
}

void ControllerPillOperations::undo(const QUuid &id)
{
    m_controller.undo(id);
}

} // namespace talmora
