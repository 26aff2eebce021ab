#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/WritingMode.h"

#include <QSet>
#include <QString>

#include <optional>

// Finishes a text on the local route with code only: sentence capitals, a standalone "i",
// and the trailing full stop of minimal punctuation.
namespace talmora::LocalDraft {

// The local route's finishing: exactly VerbatimLiterals::formatProtected, so addresses, code and
// identifiers keep their letters.
QString format(const QString &text, Casing casing, std::optional<PunctuationStyle> punctuation);

// Sentence case, all lower or all upper case; then, under minimal punctuation (or lower case
// without a punctuation style), one final full stop removed unless it ends "..".
QString applyCasing(const QString &text, Casing casing,
                    std::optional<PunctuationStyle> punctuation);

// Abbreviations that do not end a sentence, lower-cased, each with its final ".".
const QSet<QString> &abbreviations();

// Capitals at the start, after a line feed, and after a sentence mark that is not part of an
// abbreviation; a lone lower-case "i" becomes "I". Capitals already there are never lowered.
QString sentenceCase(const QString &text);

// True when the local finishing already meets every writing choice, so the draft needs no
// model request: the clean tone without custom text, a format that asks for nothing, light
// polish, and no output-language instruction.
bool suffices(const WritingMode &mode, const OutputShape &shape, PolishLevel polish,
              const SpokenLanguage &spoken, TargetLanguage target);

} // namespace talmora::LocalDraft
