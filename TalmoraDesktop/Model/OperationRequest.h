#pragma once

#include "Model/DictationWriting.h"
#include "Model/OperationKind.h"
#include "Model/WritingSnapshot.h"
#include "Writing/TransformClient.h"
#include "WritingChoices/DictionaryEntry.h"
#include "WritingChoices/TextSnippet.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talmora {

class InsertionDestination;

// The input of one operation, as the model's starters describe it.
struct OperationRequest
{
    // The AI rewrite: text, instructions and an optional context block in, rewritten text out.
    using Transform = std::function<QCoro::Task<std::expected<QString, TransformFailure>>(
        QString text, QString instructions, std::optional<QString> context)>;

    OperationKind kind;
    // The text to work on when it does not come from speech; also the fallback words of a
    // result when nothing was heard.
    QString source;
    // Absent: no AI rewrite.
    std::optional<QString> instructions;
    // The field the text may go into.
    std::shared_ptr<InsertionDestination> target;
    // Why there is no usable target; shown instead of inserting.
    std::optional<QString> targetProblem;
    // The text is meant for another app, not only the draft.
    bool external = false;
    bool automaticallyInsert = false;
    QList<DictionaryEntry> entries;
    QList<TextSnippet> snippets;
    WritingSnapshot writing;
    std::optional<DictationWriting> dictationWriting;
    // Absent when the account or consent does not allow a rewrite.
    Transform transform;
    // Whether the account and consent captured with the request still hold.
    std::function<bool()> isValid = [] { return true; };
};

} // namespace talmora
