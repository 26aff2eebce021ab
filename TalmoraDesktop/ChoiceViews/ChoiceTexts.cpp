/*
 * Supplies the wording and the order of the options for output language, tone, capitals and
 * punctuation, so that views offering the same choice agree. The functions keep no state; only
 * toneName reads the model, for the name of a stored tone.
 */
#include "ChoiceViews/ChoiceTexts.h"

#include "Model/AppModel.h"
#include "Shared/SharedStore.h"
#include "WritingChoices/WritingMode.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora::ChoiceTexts {

QList<TargetLanguage> outputLanguages()
{
    return TargetLanguage::allCases();
}

QString outputLanguageTitle(TargetLanguage language)
{
    return language.title();
}

QString toneName(AppModel &model, const QString &toneID)
{
    if (toneID == WritingMode::defaultID)
        return u"natural"_s;
    return model.store()->mode(toneID).name;
}

QList<Casing> casings()
{
    return {Casing::normal, Casing::lowercase, Casing::uppercase};
}

QString casingMenuText(Casing casing)
{
    // Only the normal case is worded differently in the menu; the others share the panel's text,
    // so a change there shows in both.
    return casing == Casing::normal ? u"normal caps"_s : casingPanelText(casing);
}

QString casingPanelText(Casing casing)
{
    switch (casing) {
    case Casing::normal:
        return u"normal"_s;
    case Casing::lowercase:
        return u"lowercase"_s;
    case Casing::uppercase:
        return u"uppercase"_s;
    }
    // Reached only by a value outside the three cases.
    return {};
}

QList<PunctuationStyle> punctuations()
{
    return {PunctuationStyle::standard, PunctuationStyle::minimal};
}

QString punctuationText(PunctuationStyle punctuation)
{
    return punctuation == PunctuationStyle::minimal ? u"minimal"_s : u"standard"_s;
}

} // namespace talmora::ChoiceTexts
