#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/PunctuationStyle.h"

#include <QList>
#include <QString>

namespace talmora {

class AppModel;

// The words the writing-choice views show for each choice.
namespace ChoiceTexts {

// The output languages in the order every menu lists them: the language's own order.
QList<TargetLanguage> outputLanguages();
// The language's own title: "same as spoken", "same language · Roman script", "English",
// "Hinglish", "Hindi (हिन्दी)".
QString outputLanguageTitle(TargetLanguage language);
// "natural" for the built-in clean tone, otherwise the stored tone's name.
QString toneName(AppModel &model, const QString &toneID);
QList<Casing> casings();
// The format menu's names: "normal caps", "lowercase", "uppercase".
QString casingMenuText(Casing casing);
// The preferences panel's names: "normal", "lowercase", "uppercase".
QString casingPanelText(Casing casing);
QList<PunctuationStyle> punctuations();
QString punctuationText(PunctuationStyle punctuation);

} // namespace ChoiceTexts

} // namespace talmora
