#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace talmora {

struct OutputShape;
struct WritingMode;

// Keeps the user's tone and format descriptions short enough that every assembled dictation
// prompt stays within the instruction limit of a rewrite request.
namespace PromptBudget {

// UTF-16 code units of an assembled instruction text.
inline constexpr qsizetype limit = 8000;

// The longest dictation prompt of a tone (every built-in tone when none is given) with any of
// the formats and every other choice.
qsizetype largestPrompt(const std::optional<WritingMode> &tone, const QList<OutputShape> &shapes);

// The longest prompt whose tone part is empty, and the longest with an empty format part.
// Each is computed once, on first use.
qsizetype toneFixedSize();
qsizetype formatFixedSize();

qsizetype toneDescriptionLimit();
// None when the description fits beside the largest rest of the prompt; otherwise the message.
std::optional<QString> toneDescriptionProblem(const WritingMode &tone);
std::optional<QString> formatDescriptionProblem(const OutputShape &shape);
// None when total is within the limit; otherwise the message offering offeredLimit.
std::optional<QString> tooLongMessage(qsizetype total, qsizetype offeredLimit);

} // namespace PromptBudget

} // namespace talmora
