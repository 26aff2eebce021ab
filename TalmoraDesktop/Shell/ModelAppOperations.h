#pragma once

#include "Shell/AppOperations.h"

namespace talmora {

class AppModel;
class OperationController;

// The application's operation pipeline as the shell drives it: the state, id, kind and result
// come from the controller, the starts from the model's starters, which capture the field in
// front and apply the writing choices before the controller runs.
class ModelAppOperations final : public AppOperations
{
public:
    ModelAppOperations(AppModel &model, OperationController &controller);

    Operations::Phase phase() const override;
    std::optional<QUuid> id() const override;
    std::optional<OperationKind> kind() const override;
    std::optional<QString> resultText() const override;

    void stopListening() override;
    void cancel() override;

    void toggleDictation() override;
    void startDictation(bool command) override;
    void insertAgain() override;
    void transformSelection(bool palette) override;
    void closeTransform() override;

private:
    AppModel &m_model;
    OperationController &m_controller;
};

} // namespace talmora
