#pragma once

#include "Model/MacOperationResult.h"
#include "Model/MacOperationState.h"

#include <optional>

namespace talmora {

// The operation controller as the pill reads it: its published state and the result of the
// current or last operation. The controller implements it; the pill is told of changes through
// the model's capture state and outcome.
class PillOperations
{
public:
    virtual ~PillOperations() = default;

    virtual MacOperationState state() const = 0;
    virtual std::optional<MacOperationResult> result() const = 0;
};

} // namespace talmora
