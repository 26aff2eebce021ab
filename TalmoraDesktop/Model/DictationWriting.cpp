/*
 * Merges an app's saved writing choices over a base set and decides whether a dictation may run
 * with the outcome. resolve copies the base and replaces a field only when its saved text maps to
 * a known value; for processing, style, format and language, a text that does not map is recorded
 * by name in unavailableChoices. conflict reads that list first and asks the route only when it is
 * empty, so an unusable saved choice is reported ahead of the route's own conflict.
 */
#include "Model/DictationWriting.h"

#include "WritingChoices/DictationRoute.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The saved value under the key, when the set holds one.
std::optional<QString> savedValue(const DictationWriting::SavedChoices &saved,
                                  QLatin1StringView key)
{
    // A key stored with an empty text still counts as saved and goes on to be looked up; none
    // means the key is absent.
    const auto found = saved.constFind(key);
    if (found == saved.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

DictationWriting DictationWriting::resolve(const SavedChoices &saved, const DictationWriting &base,
                                           const QList<WritingMode> &tones,
                                           const QList<OutputShape> &formats)
{
    DictationWriting writing = base;
    // Names the base brought along are dropped before the empty check, so the list speaks of this
    // saved set alone.
    writing.unavailableChoices.clear();
    if (saved.isEmpty())
        return writing;

    if (const std::optional<QString> value = savedValue(saved, processingKey)) {
        if (const std::optional<DictationProcessingMode> mode =
                DictationProcessingMode::fromRaw(*value))
            writing.processing = *mode;
        else
            writing.unavailableChoices.append(u"processing mode"_s);
    }
    if (const std::optional<QString> value = savedValue(saved, styleKey)) {
        // The saved text is matched against the ids of the tones passed in. With no match the
        // base's mode stays in place, but the added name still makes conflict refuse.
        const auto tone = std::ranges::find(tones, *value, &WritingMode::id);
        if (tone != tones.end())
            writing.mode = *tone;
        else
            writing.unavailableChoices.append(u"style"_s);
    }
    if (const std::optional<QString> value = savedValue(saved, shapeKey)) {
        const auto format = std::ranges::find(formats, *value, &OutputShape::id);
        if (format != formats.end())
            writing.shape = *format;
        else
            writing.unavailableChoices.append(u"format"_s);
    }
    if (const std::optional<QString> value = savedValue(saved, languageKey)) {
        if (const std::optional<TargetLanguage> target = TargetLanguage::fromRaw(*value))
            writing.target = *target;
        else
            writing.unavailableChoices.append(u"language"_s);
    }
    // From here on an unknown text keeps the base's value without adding a name, so it cannot make
    // conflict refuse the dictation.
    if (const std::optional<QString> value = savedValue(saved, polishKey)) {
        if (const std::optional<PolishLevel> polish = PolishLevel::fromRaw(*value))
            writing.polish = *polish;
    }
    if (const std::optional<QString> value = savedValue(saved, casingKey)) {
        if (const std::optional<Casing> casing = Casing::fromRaw(*value))
            writing.casing = *casing;
    }
    if (const std::optional<QString> value = savedValue(saved, punctuationKey)) {
        if (const std::optional<PunctuationStyle> punctuation = PunctuationStyle::fromRaw(*value))
            writing.punctuation = *punctuation;
    }
    return writing;
}

DictationRoute DictationWriting::route() const
{
    // Casing and punctuation take no part in the route. The spoken language has no saved key, so
    // after resolve it is still the base's.
    return DictationRoute::resolve(processing, mode, shape, polish, spoken, target);
}

std::optional<QString> DictationWriting::conflict() const
{
    if (!unavailableChoices.isEmpty()) {
        // With a style and a language that were not found, the text begins "The saved app's style,
        // language is unavailable."
        return "The saved app's "_L1 + unavailableChoices.join(", "_L1) +
               " is unavailable. Save new writing choices for this app or clear its saved "
               "choices."_L1;
    }
    return route().conflict;
}

} // namespace talmora
