#pragma once

#include "Vocabulary/Casing.h"
#include "WritingChoices/PunctuationStyle.h"

#include <QString>

#include <functional>
#include <optional>

namespace talmora {

// Spans that must come out exactly as recognised (fenced and inline code, web and e-mail
// addresses, camelCase and snake_case identifiers) are swapped for opaque placeholders while a
// text step runs, then put back.
namespace VerbatimLiterals {

// Protects the literals of text, applies step to the text with placeholders, restores them.
QString protecting(const QString &text, const std::function<QString(const QString &)> &step);

// The transcript clean-up passes run inside the protection.
QString cleanProtected(const QString &text);

// LocalDraft::applyCasing run inside the protection.
QString formatProtected(const QString &text, Casing casing,
                        std::optional<PunctuationStyle> punctuation);

} // namespace VerbatimLiterals

} // namespace talmora
