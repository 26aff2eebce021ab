/*
 * Measures how long a dictation prompt can get without the user's description, then checks whether
 * a description still fits. largestPrompt builds real prompts through PromptBuilder::dictation,
 * and the two fixed sizes cache its result for an empty tone part and an empty format part. The
 * problem functions add the join and the description to the matching fixed size and leave the
 * verdict to tooLongMessage. Changes to the prompt texts are therefore picked up without editing
 * numbers here.
 */
#include "Writing/PromptBudget.h"

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "Writing/PromptBuilder.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/Prompts.h"
#include "WritingChoices/WritingMode.h"

#include <QStringBuilder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora::PromptBudget {

namespace {

// Room for the "\n\n" that joins a description's part to its neighbours.
constexpr qsizetype kJoinLength = 2;

constexpr QStringView kMessageLead = u"this description is too long to use. shorten it to ";
constexpr QStringView kMessageMiddle =
    u" characters or fewer so the assembled instructions stay within ";
constexpr QStringView kMessageTail = u".";

// Unlike casings and languages, which come from lists their types provide, polish levels are
// listed by hand; a new one has to be added here or largestPrompt will not measure it.
constexpr PolishLevel::Value kPolishLevels[] = {PolishLevel::light, PolishLevel::proper,
                                                PolishLevel::rewrite};
// No style at all is a separate choice, passed on to the prompt parts as such.
const std::optional<PunctuationStyle> kPunctuationChoices[] = {
    std::nullopt, PunctuationStyle::standard, PunctuationStyle::minimal};

// With a fixed size of 3,000 this gives 8,000 - 2 - 3,000 = 4,998. The clamp keeps the offered
// number from going negative when the fixed text alone fills the limit.
qsizetype offeredLimit(qsizetype fixedSize)
{
    return std::max<qsizetype>(0, limit - kJoinLength - fixedSize);
}

// A tone with an empty tone part, which the join drops.
WritingMode placeholderTone()
{
    return WritingMode(u"budget"_s, u"budget"_s, {}, {}, std::nullopt, {}, std::nullopt);
}

} // namespace

qsizetype largestPrompt(const std::optional<WritingMode> &tone, const QList<OutputShape> &shapes)
{
    // Tries the full product of choices, because the length of one part can depend on another
    // choice, as with polish and shape. An empty shapes list gives 0.
    const QList<WritingMode> tones = tone ? QList<WritingMode>{*tone} : WritingMode::builtIns();
    const QList<Casing> casings = Casing::allCases();
    const QList<TargetLanguage> targets = TargetLanguage::allCases();
    qsizetype largest = 0;
    for (const WritingMode &candidate : tones) {
        for (const OutputShape &shape : shapes) {
            for (const PolishLevel polish : kPolishLevels) {
                for (const Casing casing : casings) {
                    for (const SpokenLanguage &spoken : SpokenLanguage::all()) {
                        for (const TargetLanguage target : targets) {
                            for (const std::optional<PunctuationStyle> &punctuation :
                                 kPunctuationChoices) {
                                const qsizetype length =
                                    PromptBuilder::dictation(candidate, spoken, target, shape,
                                                             polish, casing, punctuation)
                                        .size();
                                largest = std::max(largest, length);
                            }
                        }
                    }
                }
            }
        }
    }
    return largest;
}

qsizetype toneFixedSize()
{
    // The static runs the costly search on the first call only; later calls return the stored
    // number.
    static const qsizetype size = largestPrompt(placeholderTone(), OutputShape::knownShapes());
    return size;
}

qsizetype formatFixedSize()
{
    // No tone means the search covers the built-in ones, so the room left for a format holds
    // beside the longest of them.
    static const qsizetype size = largestPrompt(std::nullopt, {OutputShape::defaultShape()});
    return size;
}

qsizetype toneDescriptionLimit()
{
    return offeredLimit(toneFixedSize());
}

std::optional<QString> toneDescriptionProblem(const WritingMode &tone)
{
    const QString description = tone.customInstructions.value_or(QString()).trimmed();
    if (description.isEmpty())
        return std::nullopt;
    // With a fixed size of 3,000, a description of 4,998 units totals exactly 8,000 and passes;
    // 4,999 gives the message offering 4,998.
    return tooLongMessage(toneFixedSize() + kJoinLength + description.size(),
                          offeredLimit(toneFixedSize()));
}

std::optional<QString> formatDescriptionProblem(const OutputShape &shape)
{
    // The whole format part counts: its "Shape: " header and, for Markdown, the note.
    const QString part = Prompts::shapePart(shape);
    // An empty part is dropped by the join, so it costs neither text nor separator.
    if (part.isEmpty())
        return std::nullopt;
    return tooLongMessage(formatFixedSize() + kJoinLength + part.size(),
                          offeredLimit(formatFixedSize()));
}

// The parameter offeredLimit hides the helper function of the same name, so callers compute the
// number beforehand.
std::optional<QString> tooLongMessage(qsizetype total, qsizetype offeredLimit)
{
    if (total <= limit)
        return std::nullopt;
    return kMessageLead % QString::number(offeredLimit) % kMessageMiddle % QString::number(limit) %
           kMessageTail;
}

} // namespace talmora::PromptBudget
