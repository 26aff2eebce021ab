#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/ReplyIntent.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

struct OutputShape;

// The named texts that instruction prompts are made of, and the pickers that choose the part
// for one writing choice. The builders' own framing texts stay with the builders.
namespace Prompts {

extern const QStringView dictationBase;
extern const QStringView keyboardBase;
extern const QStringView screenshotBase;

extern const QStringView cleanTone;
extern const QStringView casualTone;
extern const QStringView formalTone;
extern const QStringView flirtyTone;
extern const QStringView funnyTone;
extern const QStringView hinglishFormalTone;
extern const QStringView hinglishCasualTone;
extern const QStringView hinglishHint;

extern const QStringView markdownNote;
extern const QStringView messageShape;
extern const QStringView noteShape;
extern const QStringView prdShape;
extern const QStringView todoShape;
extern const QStringView promptShape;
extern const QStringView codingPromptShape;
extern const QStringView emailShape;
extern const QStringView slackShape;
extern const QStringView bulletsShape;
extern const QStringView stepsShape;
extern const QStringView tldrShape;
extern const QStringView postShape;

extern const QStringView normalCasing;
// Lowercase without a punctuation style also sets texting punctuation.
extern const QStringView lowercaseTextingCasing;
extern const QStringView lowercaseCasing;
extern const QStringView uppercaseCasing;

// The format's effective instructions, with the markdown note for Markdown formats.
QString shapePart(const OutputShape &shape);
// The rewrite level takes its document variant for Markdown formats.
QString polishPart(PolishLevel level, const OutputShape &shape);
QString casingPart(Casing casing, std::optional<PunctuationStyle> style);
// Empty without a style.
QString punctuationPart(std::optional<PunctuationStyle> style);
// The output language of dictation and replies; empty when the words need no change.
QString outputLanguage(const SpokenLanguage &spoken, TargetLanguage target);
// The output language of typed text and format choices; never empty.
QString transformOutputLanguage(TargetLanguage target);
QString intentText(ReplyIntent intent);
// The source text of a screenshot reply: the conversation, then the gist or the draft request.
QString replyMessage(const std::optional<QString> &gist, ReplyIntent intent,
                     const std::optional<QString> &transcript);

} // namespace Prompts

} // namespace talmora
