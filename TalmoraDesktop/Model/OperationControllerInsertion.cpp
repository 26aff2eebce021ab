#include "Model/OperationController.h"

#include "Desktop/InsertionDestination.h"
#include "Shared/PriorityLatch.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

bool isUncertain(const InsertError &error)
{
    const auto *operationError = std::get_if<OperationError>(&error);
    return operationError && operationError->kind == OperationError::Kind::uncertain;
}

QCoro::Task<> awaitKept(std::shared_ptr<QCoro::Task<>> kept)
{
    co_await *kept;
}

QCoro::Task<> awaitDurable(std::shared_ptr<PriorityLatch> durable)
{
    co_await *durable;
}

} // namespace

OperationController::Keeping OperationController::keepWhileInserting(const OperationResult &result)
{
    // The keeping starts now and runs on while the insertion asks its questions of the field;
    // the text goes in the moment the words are durable, ahead of the redraws queued meanwhile.
    const auto durable = std::make_shared<PriorityLatch>();
    const auto kept = std::make_shared<QCoro::Task<>>(keep(result, durable));
    return {[durable] { return awaitDurable(durable); }, [kept] { return awaitKept(kept); }};
}

QCoro::Task<> OperationController::keep(OperationResult result,
                                        std::shared_ptr<PriorityLatch> durable)
{
    const QPointer<OperationController> self(this);
    const Clock::time_point saveBegan = Clock::now();
    // Called on the store's thread once the commit returns, and here again after the keep: the
    // latch opens only once.
    const auto madeDurable = [durable] { durable->open(); };
    if (onKeep) {
        const auto handle = onKeep;
        co_await handle(result, madeDurable);
    } else {
        report(result);
    }
    madeDurable();
    // Logged once the model holds the result: from then on, nothing of it is left to keep.
    if (self)
        logStage("recovery_save"_L1, saveBegan);
}

QCoro::Task<> OperationController::insertResult(QUuid id, std::stop_token stop, Keeping keeping)
{
    const QPointer<OperationController> self(this);
    if (!isCurrent(id, stop) || !m_result || m_result->id != id)
        co_return;
    OperationResult result = *m_result;

    const std::shared_ptr<InsertionDestination> target = m_request->target;
    if (!target) {
        if (keeping.kept)
            co_await keeping.kept();
        if (!self || !isCurrent(id, stop))
            co_return;
        result.message = m_request->targetProblem.value_or(QString(noTargetText));
        setResult(result);
        setState(OperationState::recoverable);
        report(result);
        feedback(FeedbackCue::failure);
        co_return;
    }

    setState(OperationState::inserting);
    const Clock::time_point insertBegan = Clock::now();
    const InsertResult inserted = co_await target->insert(result.text, stop, keeping.durable);
    // The text is in: its timing ends here, not when the model has taken the result.
    if (inserted && self && isCurrent(id, stop)) {
        logStage("insertion"_L1, insertBegan);
        logSinceStop("stop_to_insert"_L1);
    }
    // The insertion reports only once the result is kept, also one that ended before its wait.
    if (keeping.kept && self)
        co_await keeping.kept();
    // When the operation was superseded or cancelled meanwhile, the text may have gone in, but
    // nothing is recorded: the cancel has already kept the words.
    if (!self || !isCurrent(id, stop))
        co_return;

    if (inserted) {
        result.receipt = inserted->receipt;
        result.inserted = true;
        result.retryTransform = false;
        result.message = (result.receipt ? "inserted"_L1 : "pasted"_L1) + " into "_L1 +
                         target->appName() + " without sending."_L1;
        setState(OperationState::completed);
        setResult(result);
        report(result);
        feedback(FeedbackCue::success);
        co_return;
    }

    result.message = message(inserted.error());
    if (isUncertain(inserted.error()))
        result.uncertain = true;
    setState(OperationState::recoverable);
    logSinceStop("stop_to_review"_L1);
    setResult(result);
    report(result);
    feedback(FeedbackCue::failure);
}

void OperationController::insertAgain(const QUuid &id)
{
    if (id != m_id || !m_request || !m_request->isValid() || !m_result || m_result->id != id ||
        m_state.isBusy() || m_result->inserted || m_result->uncertain || m_result->text.isEmpty())
        return;
    setState(OperationState::inserting);
    launch([this, id](std::stop_token stop) { return insertResult(id, std::move(stop)); });
}

void OperationController::undo(const QUuid &id)
{
    if (id != m_id || !m_request || !m_request->isValid() || !m_result || m_result->id != id ||
        !m_result->receipt || m_state.isBusy())
        return;
    setState(OperationState::inserting);
    launch([this, result = *m_result, id](std::stop_token stop) {
        return undoInsertion(result, id, std::move(stop));
    });
}

QCoro::Task<> OperationController::undoInsertion(OperationResult result, QUuid id,
                                                 std::stop_token stop)
{
    const QPointer<OperationController> self(this);
    const std::expected<void, InsertError> undone = co_await result.receipt->undo();
    if (!self || !isCurrent(id, stop))
        co_return;
    if (undone) {
        result.receipt.reset();
        result.inserted = false;
        result.message = restoredText;
        setResult(result);
        setState(OperationState::completed);
    } else {
        result.message = message(undone.error());
        setResult(result);
        setState(OperationState::recoverable);
    }
    report(result);
}

} // namespace talmora
