#pragma once

#include "Model/OperationKind.h"
#include "Model/Operations.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace talmora {

// What the application shell drives of the operation pipeline: the running operation of the
// controller and the model's starters. The status menu, the shortcuts and the gesture go
// through it; without it (before the pipeline is part of the application) the commands that
// start operations are shown disabled.
class AppOperations
{
public:
    virtual ~AppOperations() = default;

    // The controller's state; busy is any phase but at rest.
    virtual Operations::Phase phase() const = 0;
    // The running or last operation's id and kind.
    virtual std::optional<QUuid> id() const = 0;
    virtual std::optional<OperationKind> kind() const = 0;
    // The text of the controller's last result; absent without a result.
    virtual std::optional<QString> resultText() const = 0;

    virtual void stopListening() = 0;
    // Cancels the running operation keeping the words heard so far.
    virtual void cancel() = 0;

    // The model's starters.
    virtual void toggleDictation() = 0;
    virtual void startDictation(bool command) = 0;
    virtual void insertAgain() = 0;
    virtual void transformSelection(bool palette) = 0;
    virtual void closeTransform() = 0;

    bool isBusy() const { return phase() != Operations::Phase::atRest; }
};

} // namespace talmora
