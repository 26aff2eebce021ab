#pragma once

#include "Model/OperationControls.h"

namespace talmora {

class OperationController;

// The application's operation controller as the pill and the draft section read and drive it.
class ControllerOperationControls final : public OperationControls
{
public:
    explicit ControllerOperationControls(OperationController &controller);

    OperationState state() const override;
    OperationKind kind() const override;
    QUuid id() const override;
    std::optional<OperationResult> result() const override;
    bool requestIsValid() const override;

    void stopListening() override;
    void cancel(bool discardingWords) override;
    void insertAgain(const QUuid &id) override;
    void retry(const QUuid &id) override;
    void undo(const QUuid &id) override;

private:
    OperationController &m_controller;
};

} // namespace talmora
