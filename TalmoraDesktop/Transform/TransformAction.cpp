/*
 * Turns an action value into the texts shown, stored and sent for it. One table, indexed by the
 * enum's numeric value, supplies raw name, title and detail, and a second list of the raw names
 * serves the way back from text. The rewrite sentences come from the core's transform with the
 * same raw name, except for the format action, whose sentence is kept here.
 */
#include "Transform/TransformAction.h"

#include "Vocabulary/RawValue.h"
#include "Writing/WritingTransformAction.h"

namespace talmora {

namespace {

// A row's position is its key: translate is enum value 5, so kActions[5] must describe it.
// Reordering the enum or the table alone would mislabel actions.
struct ActionRow
{
    QStringView raw;
    QStringView title;
    QStringView detail;
};

// In case order.
constexpr std::array<ActionRow, 8> kActions{{
    {u"polish", u"polish", u"fix grammar, drop the filler"},
    {u"shorten", u"shorten", u"keep what matters"},
    {u"bullets", u"make bullets", u"make it easy to scan"},
    {u"formal", u"more formal", u"professional and considered"},
    {u"casual", u"more casual", u"natural and conversational"},
    {u"translate", u"translate", u"say it in another language"},
    {u"writingChoices", u"turn into\u2026", u"a format with its saved preferences"},
    {u"custom", u"something else", u"say what to change"},
}};

// Spelled out by index, so a new action needs an entry here too; raising only the size would
// compile and leave an empty name at the end.
constexpr std::array<QStringView, 8> kActionRawValues{
    kActions[0].raw, kActions[1].raw, kActions[2].raw, kActions[3].raw,
    kActions[4].raw, kActions[5].raw, kActions[6].raw, kActions[7].raw};

constexpr QStringView kWritingChoicesInstruction =
    u"Apply the chosen format and its saved tone, capitalization, punctuation and output "
    u"language.";

} // namespace

const QString &TransformAction::preservationRule()
{
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid.
    static const QString rule = WritingTransformAction::preserveSource.toString();
    return rule;
}

QString TransformAction::toRaw() const
{
    return kActions[m_value].raw.toString();
}

std::optional<TransformAction> TransformAction::fromRaw(QStringView text)
{
    return raw::caseOf<TransformAction>(kActionRawValues, text);
}

QList<TransformAction> TransformAction::allCases()
{
    return raw::allCases<TransformAction, kActions.size()>();
}

QString TransformAction::title() const
{
    return kActions[m_value].title.toString();
}

QString TransformAction::detail() const
{
    return kActions[m_value].detail.toString();
}

QString TransformAction::instruction(std::optional<TargetLanguage> language,
                                     const QString &customText) const
{
    if (m_value == writingChoices)
        return kWritingChoicesInstruction.toString();
    // Every other action has a core namesake; without a language the translation keeps the
    // words' language, which gives no sentence.
    const std::optional<WritingTransformAction> core = WritingTransformAction::fromRaw(toRaw());
    // The lookup result is used unchecked, so a new action needs either a core transform of the
    // same raw name or its own branch above.
    return core->instruction(language.value_or(TargetLanguage::asTranscribed), customText);
}

} // namespace talmora
