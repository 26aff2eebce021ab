#pragma once

#include "Model/OperationControls.h"

namespace talmora {

class MacOperationController;

// The application's operation controller as the pill and the draft section read and drive it.
class ControllerOperationControls final : public OperationControls
{
public:
    explicit ControllerOperationControls(MacOperationController &controller);

    MacOperationState state() const override;
    MacOperationKind kind() const override;
    QUuid id() const override;
    std::optional<MacOperationResult> result() const override;
    bool requestIsValid() const override;

    void stopListening() override;
    void cancel(bool discardingWords) override;
    void insertAgain(const QUuid &id) override;
    void retry(const QUuid &id) override;
    void undo(const QUuid &id) override;

private:
    MacOperationController &m_controller;
};

} // namespace talmora
