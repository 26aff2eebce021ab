/*
 * Splits the shell's calls between two objects: the reads, stopping and cancelling go to the
 * controller, the starts and the closing of a transform to the model. It holds both by reference
 * and stores nothing else, so both must outlive it.
 */
#include "Shell/ModelAppOperations.h"

#include "Model/AppModel.h"
#include "Model/OperationController.h"

namespace talmora {

ModelAppOperations::ModelAppOperations(AppModel &model, OperationController &controller)
    : m_model(model), m_controller(controller)
{
}

Operations::Phase ModelAppOperations::phase() const
{
    return m_controller.phase();
}

// The controller's id is a plain value, so the optional returned here is always filled; test the
// phase, not this, to learn whether something runs.
std::optional<QUuid> ModelAppOperations::id() const
{
    return m_controller.id();
}

std::optional<OperationKind> ModelAppOperations::kind() const
{
    return m_controller.kind();
}

std::optional<QString> ModelAppOperations::resultText() const
{
    if (const std::optional<OperationResult> &result = m_controller.result())
        return result->visibleText();
    return std::nullopt;
}

void ModelAppOperations::stopListening()
{
    m_controller.stopListening();
}

void ModelAppOperations::cancel()
{
    // False means the words are not discarded.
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
