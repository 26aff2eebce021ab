/*
 * Turns the words of an operation into its final text, then either hands that text to insertResult
 * or leaves it for review. run prepares the words, chooses between local formatting, the prepared
 * text and an AI rewrite, and publishes the result; rewrite makes the model call and checks its
 * reply, and retry sends the raw words of a failed rewrite through run again. The operation may be
 * cancelled or superseded during a co_await, so results are published only while isCurrent(id,
 * stop) holds, and a QPointer tells whether the controller itself still exists.
 */
#include "Model/OperationController.h"

#include "Desktop/InsertionDestination.h"
#include "Desktop/OperationError.h"
#include "Writing/LocalDraft.h"
#include "Writing/PromptBuilder.h"
#include "Writing/VoiceRecovery.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Dictations get the whole preparation; text someone selected or asked for stays as it is.
DraftPolicy policyFor(OperationKind kind)
{
    return kind == OperationKind::dictation ? DraftPolicy::full : DraftPolicy::passthrough;
}

// A voice command with selected text works on that text; its words are the instruction.
QString workingText(const OperationRequest &request, const QString &words)
{
    // With the source "Dear Sam" and the words "make it shorter", the source is returned here and
    // the words reach the model later, through instructionEdit in rewrite.
    if (request.kind == OperationKind::command && !request.source.isEmpty())
        return request.source;
    return words;
}

bool formatsLocally(const OperationRequest &request)
{
    // A true answer guarantees that dictationWriting is set, which run relies on when it reads
    // casing and punctuation from it. Conflicting choices answer false and fall through to the
    // other branches there.
    return request.kind == OperationKind::dictation && request.dictationWriting &&
           request.dictationWriting->processing == DictationProcessingMode::local &&
           !request.dictationWriting->conflict();
}

QString rewriteStatus(OperationKind kind)
{
    switch (kind) {
    case OperationKind::dictation:
        return OperationState::rewritingDictation;
    case OperationKind::command:
        return OperationState::followingInstruction;
    case OperationKind::transform:
    case OperationKind::screenshotReply:
        break;
    }
    return OperationState::transforming;
}

} // namespace

QCoro::Task<> OperationController::run(QString words, std::optional<QString> notice, QUuid id,
                                       std::stop_token stop)
{
    const QPointer<OperationController> self(this);
    if (!isCurrent(id, stop) || !m_request)
        co_return;
    // A copy, so that the choices stay the same for the whole run even if the held request changes
    // while this coroutine is suspended.
    const OperationRequest request = *m_request;
    const Clock::time_point runBegan = Clock::now();

    const QString working = workingText(request, words);
    // Blank text skips prepare and takes the same path as a failed preparation.
    const std::expected<PreparedText, DraftFailure> prepared =
        working.trimmed().isEmpty() ? std::unexpected(DraftFailure::empty)
                                    : DraftPipeline::prepare(working, policyFor(request.kind),
                                                             request.entries, request.snippets);
    if (!prepared) {
        // The result keeps the raw words but has no text; a notice takes precedence over the
        // no-words message.
        if (isCurrent(id, stop))
            endInReview(makeResult(id, words, QString(), notice.value_or(QString(noWordsText))),
                        FeedbackCue::failure);
        co_return;
    }
    logStage("preparation"_L1, runBegan);

    // A cut-short recording or the engine's notice: the prepared words go to review as they are.
    if (notice) {
        if (isCurrent(id, stop))
            endInReview(makeResult(id, words, keptText(&request, prepared->text), *notice),
                        FeedbackCue::failure);
        co_return;
    }

    QString finalText = prepared->text;
    // One of three ways is taken: local formatting, the prepared text, or the rewrite. Exact text
    // comes through all of them unchanged. In the middle way only a dictation without instructions
    // may change, and only by casing: "Hello Sam" becomes "hello sam" when lowercase is chosen.
    if (formatsLocally(request)) {
        if (!prepared->isExactText) {
            const Clock::time_point formatBegan = Clock::now();
            finalText = LocalDraft::format(prepared->text, request.dictationWriting->casing,
                                           request.dictationWriting->punctuation);
            logStage("local_cleanup"_L1, formatBegan);
            if (!isCurrent(id, stop))
                co_return;
        }
    } else if (!request.instructions || prepared->isExactText) {
        if (request.kind == OperationKind::dictation && !request.instructions &&
            !prepared->isExactText && request.writing.casing == "lowercase"_L1)
            finalText = finalText.toLower();
    } else {
        const std::optional<QString> rewritten =
            co_await rewrite(words, *prepared, request, id, stop);
        // Without a value there is nothing left to publish: rewrite has already passed its failure
        // to failRewrite, or the operation is no longer current.
        if (!self || !rewritten)
            co_return;
        finalText = *rewritten;
    }

    if (!isCurrent(id, stop))
        co_return;
    const OperationResult review = makeResult(id, words, finalText, readyText);
    // Has to come before the insertion, because insertResult works from the held result and
    // returns at once when that does not carry this id.
    setResult(review);
    // A screenshot reply goes to review even when automatic insertion is asked for.
    if (request.automaticallyInsert && request.external &&
        request.kind != OperationKind::screenshotReply) {
        co_await insertResult(id, stop, keepWhileInserting(review));
        co_return;
    }
    const Clock::time_point saveBegan = Clock::now();
    report(review);
    if (!self)
        co_return;
    logStage("recovery_save"_L1, saveBegan);

    // The held result said the text was ready; the copy that ends the run says why it waits
    // instead. A target problem is shown only for an external request, while the cue depends on
    // the problem alone.
    OperationResult final = review;
    final.message = request.external ? request.targetProblem.value_or(QString(reviewText))
                                     : QString(savedInDraftText);
    if (isCurrent(id, stop))
        endInReview(final, request.targetProblem ? FeedbackCue::failure : FeedbackCue::success);
}

// Gives the finished text, or nullopt once the ending has been dealt with: failures go through
// failRewrite, and a stale operation ends silently. The parameters are taken by value because
// references could dangle while the coroutine is suspended.
QCoro::Task<std::optional<QString>> OperationController::rewrite(QString words,
                                                                 PreparedText prepared,
                                                                 OperationRequest request, QUuid id,
                                                                 std::stop_token stop)
{
    const QPointer<OperationController> self(this);
    // Calling an empty std::function would throw, so a request without a transform ends here, in a
    // result that can be retried.
    if (!request.transform) {
        failRewrite(
            words, prepared,
            message(OperationError{OperationError::Kind::message, QString(signInToRewriteText)}),
            id, stop);
        co_return std::nullopt;
    }

    // For a command the spoken words become the instruction, along with whether there is source
    // text to edit. Other kinds pass on the request's instructions, or an empty string.
    const QString instructions =
        request.kind == OperationKind::command
            ? PromptBuilder::instructionEdit(words, !request.source.isEmpty(),
                                             request.instructions.value_or(QString()))
            : request.instructions.value_or(QString());
    // Checked before the state changes, so input of an invalid length never reaches the transform.
    if (const std::expected<void, DraftFailure> valid =
            DraftPipeline::validateLengths(prepared.text, instructions);
        !valid) {
        failRewrite(words, prepared, message(valid.error()), id, stop);
        co_return std::nullopt;
    }

    setState(OperationState::processingWith(rewriteStatus(request.kind)));
    const Clock::time_point callBegan = Clock::now();
    const std::optional<QString> context =
        request.target ? request.target->surroundingContext() : std::nullopt;
    const std::expected<QString, TransformFailure> reply =
        co_await request.transform(prepared.text, instructions, context);
    if (!self)
        co_return std::nullopt;
    logStage("transform"_L1, callBegan);
    // A failure needs no isCurrent check here because failRewrite makes it; a successful reply is
    // checked just below.
    if (!reply) {
        failRewrite(words, prepared, VoiceRecovery::describe(reply.error()), id, stop);
        co_return std::nullopt;
    }
    // A late reply of a cancelled or superseded operation is dropped here.
    if (!isCurrent(id, stop))
        co_return std::nullopt;

    const Clock::time_point finishBegan = Clock::now();
    const std::expected<Draft, EmptyDraftError> finished =
        DraftPipeline::finishModelText(*reply, policyFor(request.kind), request.entries);
    if (!finished) {
        failRewrite(words, prepared, message(finished.error()), id, stop);
        co_return std::nullopt;
    }
    logStage("finish_cleanup"_L1, finishBegan);
    // Measured after the cleanup, in UTF-16 units as QString counts them; a text of exactly
    // maxReplyLength still passes.
    if (finished->text.size() > maxReplyLength) {
        failRewrite(
            words, prepared,
            message(OperationError{OperationError::Kind::message, QString(tooLongToKeepText)}), id,
            stop);
        co_return std::nullopt;
    }
    if (!isCurrent(id, stop))
        co_return std::nullopt;
    co_return finished->text;
}

// Ends a failed rewrite in review with the text from before it, so no words are lost, and sets the
// flag that retry requires. For a command that text is the selected source, not the spoken
// instruction.
void OperationController::failRewrite(const QString &words, const PreparedText &prepared,
                                      const QString &message, const QUuid &id,
                                      const std::stop_token &stop)
{
    if (!isCurrent(id, stop))
        return;
    OperationResult result = makeResult(id, words, keptText(&*m_request, prepared.text), message);
    result.retryTransform = true;
    endInReview(result, FeedbackCue::failure);
}

// Ignored unless the id is current, the request still valid, the rewrite marked for retry and the
// controller at rest. The busy state is set before the launch, so a second call is turned away.
// The raw words are copied into the task and prepared afresh, without a notice.
void OperationController::retry(const QUuid &id)
{
    if (id != m_id || !m_request || !m_request->isValid() || !m_result || m_result->id != id ||
        !m_result->retryTransform || m_state.isBusy())
        return;
    setState(OperationState::processingWith(OperationState::retrying));
    launch([this, words = m_result->raw, id](std::stop_token stop) {
        return run(words, std::nullopt, id, std::move(stop));
    });
}

} // namespace talmora
