#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/ReplyIntent.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace talmora {

struct OutputShape;
struct WritingMode;

// Assembles the instruction text of each kind of rewrite request from its parts.
namespace PromptBuilder {

// Drops empty parts (a part of spaces stays) and joins the rest with a blank line.
QString joinParts(const QStringList &parts);

// Without a punctuation style, lowercase casing takes its texting variant and no punctuation
// part is added.

// A spoken source.
QString dictation(const WritingMode &tone, const SpokenLanguage &spoken, TargetLanguage target,
                  const OutputShape &shape, PolishLevel polish, Casing casing,
                  std::optional<PunctuationStyle> punctuation);
// Typed or selected text: the rewrite base, then the choices as one part. The spoken language
// is not used.
QString keyboardRewrite(const WritingMode &tone, const SpokenLanguage &spoken,
                        TargetLanguage target, const OutputShape &shape, PolishLevel polish,
                        Casing casing, std::optional<PunctuationStyle> punctuation);
// The saved choices of a format, without a base text. The spoken language is not used.
QString formatChoices(const WritingMode &tone, const SpokenLanguage &spoken, TargetLanguage target,
                      const OutputShape &shape, PolishLevel polish, Casing casing,
                      std::optional<PunctuationStyle> punctuation);
// A reply drafted from a chat screenshot.
QString screenshotReply(ReplyIntent intent, const WritingMode &tone, const SpokenLanguage &spoken,
                        TargetLanguage target, const OutputShape &shape, PolishLevel polish,
                        Casing casing, std::optional<PunctuationStyle> punctuation);

// Whether the target changes the language of the words.
bool needsTranslation(const SpokenLanguage &spoken, TargetLanguage target);

// A quick transform: the leading text, then the instruction inserted as given.
QString transform(const QString &instruction, const QString &leading);
// An edit of a source text, or a new draft when there is none, following the user's words.
QString instructionEdit(const QString &instruction, bool hasSource, const QString &middle);

} // namespace PromptBuilder

} // namespace talmora
