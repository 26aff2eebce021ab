/*
 * Works out which writing choices call for the AI rewrite and phrases them for the user. resolve
 * first asks Prompts whether the output language changes, then lets requirementsOf collect the
 * phrases, and for local processing adds a conflict sentence if the choices do not fit.
 * processingDetail puts such a phrase list into the paragraph about a mode.
 */
#include "WritingChoices/DictationRoute.h"

#include "WritingChoices/OutputShape.h"
#include "WritingChoices/Prompts.h"
#include "WritingChoices/WritingMode.h"

#include <QStringBuilder>

namespace talmora {

namespace {

// Compared with tone.id both in requirementsOf and in the local test of resolve, so the two agree
// on which tone needs no rewrite of its own.
constexpr QStringView kCleanToneID = u"clean";

constexpr QStringView kToneLead = u"apply the ";
constexpr QStringView kToneTail = u" tone";
constexpr QStringView kShapeLead = u"use the ";
constexpr QStringView kShapeTail = u" format";
constexpr QStringView kProperPolish = u"fix grammar and phrasing";
constexpr QStringView kRewritePolish = u"rewrite the wording";
constexpr QStringView kDescription = u"follow custom instructions";
constexpr QStringView kRomanScript = u"convert to Roman script";
constexpr QStringView kTranslateLead = u"translate to ";

constexpr QStringView kRequirementSeparator = u", ";
constexpr QStringView kConflictLead = u"AI rewrite is needed to ";
constexpr QStringView kConflictFallback = u"these writing choices";
constexpr QStringView kConflictTail = u". Choose AI rewrite, or reset to local cleanup.";

constexpr QStringView kAIDetailLead = u"Uses OpenAI to ";
constexpr QStringView kAIDetailFallback = u"rewrite your transcript";
constexpr QStringView kAIDetailTail = u". Adds network processing after speech recognition.";
constexpr QStringView kLocalDetail =
    u"Removes fillers and repetitions, applies your dictionary and capitals, and keeps the "
    u"recognized language and script. No AI rewrite request.";

// Instructions made up of whitespace count as absent, so a cleared text field does not force the
// AI rewrite.
bool hasContent(const std::optional<QString> &description)
{
    return description && !description->trimmed().isEmpty();
}

QString joinedOr(const QStringList &requirements, QStringView fallback)
{
    return requirements.isEmpty() ? fallback.toString() : requirements.join(kRequirementSeparator);
}

// The order of the checks is the order of the phrases shown. A non-clean tone named X with proper
// polish and nothing else gives "apply the X tone", then "fix grammar and phrasing".
QStringList requirementsOf(const WritingMode &tone, const OutputShape &shape, PolishLevel polish,
                           bool changesLanguage, TargetLanguage target)
{
    QStringList requirements;
    if (tone.id != kCleanToneID)
        requirements.append(kToneLead % tone.name % kToneTail);
    if (!shape.effectiveInstructions().isEmpty())
        requirements.append(kShapeLead % shape.name % kShapeTail);
    if (polish == PolishLevel::proper)
        requirements.append(kProperPolish.toString());
    else if (polish == PolishLevel::rewrite)
        requirements.append(kRewritePolish.toString());
    // One phrase covers both sources, so instructions on the tone and the shape together add it
    // once.
    if (hasContent(tone.customInstructions) || hasContent(shape.customInstructions))
        requirements.append(kDescription.toString());
    if (changesLanguage) {
        // The fixed output languages are named by their titles.
        requirements.append(target == TargetLanguage::asSpoken ? kRomanScript.toString()
                                                               : kTranslateLead % target.title());
    }
    return requirements;
}

} // namespace

DictationRoute DictationRoute::resolve(DictationProcessingMode processing, const WritingMode &tone,
                                       const OutputShape &shape, PolishLevel polish,
                                       const SpokenLanguage &spoken, TargetLanguage target)
{
    // An empty output language means the recognized language and script are kept.
    const bool changesLanguage = !Prompts::outputLanguage(spoken, target).isEmpty();
    DictationRoute route{processing, requirementsOf(tone, shape, polish, changesLanguage, target),
                         std::nullopt};
    // With AI processing the requirements are still filled in, but they cannot conflict.
    if (processing.isAI())
        return route;
    // Polish must be exactly light here, while requirementsOf has phrases for proper and rewrite.
    // A choice that failed this test without adding a phrase would get the fallback wording. With
    // proper polish alone the text is "AI rewrite is needed to fix grammar and phrasing. Choose AI
    // rewrite, or reset to local cleanup."
    const bool fitsLocal = tone.id == kCleanToneID && !hasContent(tone.customInstructions) &&
                           shape.effectiveInstructions().isEmpty() &&
                           polish == PolishLevel::light && !changesLanguage;
    if (!fitsLocal)
        route.conflict =
            kConflictLead % joinedOr(route.requirements, kConflictFallback) % kConflictTail;
    return route;
}

QString DictationRoute::processingDetail(DictationProcessingMode processing,
                                         const QStringList &requirements,
                                         const std::optional<QString> &replacement)
{
    if (replacement)
        return *replacement;
    if (processing.isAI())
        return kAIDetailLead % joinedOr(requirements, kAIDetailFallback) % kAIDetailTail;
    return kLocalDetail.toString();
}

} // namespace talmora
