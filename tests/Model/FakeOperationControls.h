/*
 * Answers questions about the current operation from public fields and records commands instead of
 * carrying them out: stopListening as a count, the others as their arguments in call order. No
 * command changes the state or the result, so a test that needs a reaction sets those fields
 * itself.
 */
#pragma once

#include "Model/OperationControls.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace talmora::test {

// The operation controller as the pill and the draft section read it: a state and a result the
// test sets.
class FakeOperationControls : public OperationControls
{
public:
    OperationState state() const override { return currentState; }
    OperationKind kind() const override { return currentKind; }
    QUuid id() const override { return operationID; }
    std::optional<OperationResult> result() const override { return currentResult; }
    bool requestIsValid() const override { return valid; }
    void stopListening() override { ++stops; }
    void cancel(bool discardingWords) override { cancels.append(discardingWords); }
    void insertAgain(const QUuid &id) override { insertions.append(id); }
    void retry(const QUuid &id) override { retries.append(id); }
    void undo(const QUuid &id) override { undos.append(id); }

    OperationState currentState;
    OperationKind currentKind = OperationKind::dictation;
    QUuid operationID;
    std::optional<OperationResult> currentResult;
    bool valid = false;
    int stops = 0;
    // One entry per cancel, holding its discardingWords flag.
    QList<bool> cancels;
    QList<QUuid> insertions;
    QList<QUuid> retries;
    QList<QUuid> undos;
};

} // namespace talmora::test
