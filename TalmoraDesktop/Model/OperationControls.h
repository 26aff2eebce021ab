#pragma once

#include "Model/OperationKind.h"
#include "Model/OperationResult.h"
#include "Model/OperationState.h"

#include <QUuid>

#include <optional>

namespace talmora {

// The operation controller as the pill and the draft section read and drive it: its published
// state, kind, id and result, and the stop, cancel, insert-again, retry and undo that they offer.
// The controller implements it; the windows are told of changes through the model's capture
// state and outcome.
class OperationControls
{
public:
    virtual ~OperationControls() = default;

    virtual OperationState state() const = 0;
    virtual OperationKind kind() const = 0;
    // The current operation's id.
    virtual QUuid id() const = 0;
    virtual std::optional<OperationResult> result() const = 0;
    // A request is held and its validity check answers true.
    virtual bool requestIsValid() const = 0;

    virtual void stopListening() = 0;
    virtual void cancel(bool discardingWords) = 0;
    virtual void insertAgain(const QUuid &id) = 0;
    virtual void retry(const QUuid &id) = 0;
    virtual void undo(const QUuid &id) = 0;
};

} // namespace talmora
