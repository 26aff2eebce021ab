/*
 * Serves the application's operation calls from two objects it holds by reference and does not
 * own, so both must outlive it. Phase, id, kind, result, stopping and cancelling go to the
 * controller, while starting or toggling dictation and opening or closing the transform go to the
 * model.
 */
#include "Shell/ModelAppOperations.h"

#include "Model/MacModel.h"
#include "Model/MacOperationController.h"

namespace talmora {

ModelAppOperations::ModelAppOperations(MacModel &model, MacOperationController &controller)
    : m_model(model), m_controller(controller)
{
}

MacOperations::Phase ModelAppOperations::phase() const
{
    return m_controller.phase();
}

std::optional<QUuid> ModelAppOperations::id() const
{
    return m_controller.id();
}

std::optional<MacOperationKind> ModelAppOperations::kind() const
{
    return m_controller.kind();
}

std::optional<QString> ModelAppOperations::resultText() const
{
    // No result gives nullopt, which callers can tell apart from a result whose visible text is
    // empty.
    if (const std::optional<MacOperationResult> &result = m_controller.result())
        return result->visibleText();
    return std::nullopt;
}

void ModelAppOperations::stopListening()
{
    m_controller.stopListening();
}

void ModelAppOperations::cancel()
{
    // The caller gets no choice about discarding words here, unlike the pill's cancel, which
    // passes its own flag.
    m_controller.cancel(false);
}

void ModelAppOperations::toggleDictation()
{
    m_model.toggleDictation();
}

void ModelAppOperations::startDictation(bool command)
{
    m_model.startDictation(command);
}

// The menu's insert again puts the last result into the field focused now.
void ModelAppOperations::insertAgain()
{
    m_model.startCommand();
}

void ModelAppOperations::transformSelection(bool palette)
{
    m_model.openTransformForSelection(palette);
}

void ModelAppOperations::closeTransform()
{
    m_model.closeTransform();
}

} // namespace talmora
