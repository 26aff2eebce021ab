/*
 * Gives results their shown and archived forms and decides what a run that ended early keeps.
 * Words that keptText holds back are not lost: the controller also stores them as raw, which
 * visibleText falls back to.
 */
#include "Model/MacOperationResult.h"

#include "Model/MacOperationRequest.h"

namespace talmora {

QString MacOperationResult::visibleText() const
{
    if (text.isEmpty() &&
        (kind == MacOperationKind::command || kind == MacOperationKind::screenshotReply))
        return raw;
    return text;
}

MacOperations::Result MacOperationResult::toModelResult() const
{
    // The uncertain and retryTransform flags and the receipt are not carried over.
    MacOperations::Result result;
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

QString keptText(const MacOperationRequest *request, const QString &words)
{
    if (!request)
        return words;
    switch (request->kind) {
    case MacOperationKind::screenshotReply:
        return {};
    case MacOperationKind::command:
        // With "Dear all" selected and "make it shorter" heard, the text stays "Dear all" and the
        // instruction survives in raw.
        return request->source;
    case MacOperationKind::dictation:
    case MacOperationKind::transform:
        break;
    }
    return words;
}

QString keptOriginal(const MacOperationRequest *request)
{
    if (!request || request->kind == MacOperationKind::screenshotReply)
        return {};
    return request->source;
}

} // namespace talmora
