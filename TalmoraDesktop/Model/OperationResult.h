#pragma once

#include "Model/OperationKind.h"
#include "Model/Operations.h"
#include "Model/WritingSnapshot.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>

namespace talmora {

class InsertionReceipt;
struct OperationRequest;

// The outcome of one operation.
struct OperationResult
{
    QUuid id;
    OperationKind kind;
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
    std::shared_ptr<InsertionReceipt> receipt;
    WritingSnapshot writing;
    // When the operation began.
    QDateTime createdAt;

    // The text to show or copy: a command or screenshot reply with no text shows its words.
    QString visibleText() const;
    // The fields the model archives and shows.
    Operations::Result toModelResult() const;
};

// The text of a result made from unfinished words: nothing for a screenshot reply, the
// selected text for a command (the words were its instruction), the words otherwise.
QString keptText(const OperationRequest *request, const QString &words);
// The original of such a result: the request's source, empty for a screenshot reply or when no
// request is held.
QString keptOriginal(const OperationRequest *request);

} // namespace talmora
