/*
 * Chooses the text that a result shows or keeps, and copies a result into the form the model
 * archives.
 */
#include "Model/OperationResult.h"

#include "Model/OperationRequest.h"

namespace talmora {

QString OperationResult::visibleText() const
{
    // A command that failed without text shows its raw words, while an empty dictation or
    // transform stays empty.
    if (text.isEmpty() &&
        (kind == OperationKind::command || kind == OperationKind::screenshotReply))
        return raw;
    return text;
}

Operations::Result OperationResult::toModelResult() const
{
    // uncertain, retryTransform and receipt are not carried over; they stay with the controller's
    // own result.
    Operations::Result result;
    result.id = id;
    result.kind = kind.toRaw();
    result.raw = raw;
    result.text = text;
    result.original = original;
    result.message = message;
    result.inserted = inserted;
    result.modeID = writing.modeID;
    result.shape = writing.shape;
    result.polish = writing.polish;
    result.casing = writing.casing;
    result.punctuation = writing.punctuation;
    result.engine = writing.engine;
    result.createdAt = createdAt;
    return result;
}

QString keptText(const OperationRequest *request, const QString &words)
{
    if (!request)
        return words;
    switch (request->kind) {
    case OperationKind::screenshotReply:
        return {};
    case OperationKind::command:
        return request->source;
    case OperationKind::dictation:
    case OperationKind::transform:
        break;
    }
    return words;
}

QString keptOriginal(const OperationRequest *request)
{
    // Without a request the original is empty, whereas keptText then returns the words.
    if (!request || request->kind == OperationKind::screenshotReply)
        return {};
    return request->source;
}

} // namespace talmora
