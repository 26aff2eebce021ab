#pragma once

#include "Model/MacOperationKind.h"
#include "Model/MacOperations.h"
#include "Model/MacWritingSnapshot.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>

namespace talmora {

class MacInsertionReceipt;
struct MacOperationRequest;

// The outcome of one operation.
struct MacOperationResult
{
    QUuid id;
    MacOperationKind kind;
    // The words as heard, or the source text the run started from.
    QString raw;
    // Empty when nothing usable was produced.
    QString text;
    // The request's source; empty for a screenshot reply.
    QString original;
    QString message;
    bool inserted = false;
    // The insertion may or may not have landed.
    bool uncertain = false;
    // The rewrite step failed and may run again.
    bool retryTransform = false;
    // Proof of an insertion, for undo.
    std::shared_ptr<MacInsertionReceipt> receipt;
    MacWritingSnapshot writing;
    // When the operation began.
    QDateTime createdAt;

    // The text to show or copy: a command or screenshot reply with no text shows its words.
    QString visibleText() const;
    // The fields the model archives and shows.
    MacOperations::Result toModelResult() const;
};

// The text of a result made from unfinished words: nothing for a screenshot reply, the
// selected text for a command (the words were its instruction), the words otherwise.
QString keptText(const MacOperationRequest *request, const QString &words);
// The original of such a result: the request's source, empty for a screenshot reply or when no
// request is held.
QString keptOriginal(const MacOperationRequest *request);

} // namespace talmora
