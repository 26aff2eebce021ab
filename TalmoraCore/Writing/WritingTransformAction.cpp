/*
 * Maps the quick transforms to their raw texts and instructions through one table indexed by the
 * enum value. toRaw and fromRaw are the two directions over that table. instruction uses it for
 * the actions with fixed wording, while translate and custom build theirs from the arguments.
 */
#include "Writing/WritingTransformAction.h"

#include "Vocabulary/RawValue.h"

#include <QStringBuilder>

namespace talmora {

namespace {

// The enum value is the row index, so a new case needs its row at the same position; otherwise
// toRaw and instruction would give it another action's text.
struct ActionRow
{
    QStringView raw;
    // Empty for the two actions whose instruction depends on their arguments.
    QStringView instruction;
};

// In case order.
constexpr ActionRow kActions[] = {
    {u"polish",
     u"Correct grammar and remove filler without changing meaning or rewriting the author's "
     u"voice."},
    {u"shorten", u"Make this concise without losing essential information."},
    {u"bullets", u"Turn this into a concise bullet list."},
    {u"formal", u"Use a professional, formal tone."},
    {u"casual", u"Use a natural, casual tone."},
    {u"translate", u""},
    {u"custom", u""},
};

constexpr QStringView kTranslateLead = u"Translate the source into ";

} // namespace

const QStringView WritingTransformAction::preserveSource =
    u"Preserve the source's tone, language, layout, capitalization and punctuation unless the "
    u"selected transform explicitly changes them.";

QString WritingTransformAction::toRaw() const
{
    return kActions[m_value].raw.toString();
}

std::optional<WritingTransformAction> WritingTransformAction::fromRaw(QStringView text)
{
    // The match is exact and case-sensitive: "polish" is found, "Polish" gives nullopt.
    for (const WritingTransformAction action : allCases()) {
        if (kActions[action].raw == text)
            return action;
    }
    return std::nullopt;
}

QList<WritingTransformAction> WritingTransformAction::allCases()
{
    return raw::allCases<WritingTransformAction, std::size(kActions)>();
}

QString WritingTransformAction::instruction(TargetLanguage target,
                                            const QString &typedInstruction) const
{
    switch (m_value) {
    // A fixed target with the title X gives "Translate the source into X."
    case translate: {
        // The fixed output languages are named by their titles; the others keep the language.
        return target.isFixedLanguage() ? kTranslateLead % target.title() % u'.' : QString();
    }
    case custom:
        return typedInstruction.trimmed();
    default:
        return kActions[m_value].instruction.toString();
    }
}

} // namespace talmora
