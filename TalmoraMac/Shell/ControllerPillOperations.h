/*
 * Declares the adapter that lets code written against PillOperations work on a
 * MacOperationController, which is only forward declared here to keep its header out of includers.
 */
#pragma once

#include "Pill/PillOperations.h"

namespace talmora {

class MacOperationController;

// The application's operation controller as the pill reads and drives it.
class ControllerPillOperations final : public PillOperations
{
public:
    explicit ControllerPillOperations(MacOperationController &controller);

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
    // Held by reference and not owned, so the controller must outlive this object.
    MacOperationController &m_controller;
};

} // namespace talmora
