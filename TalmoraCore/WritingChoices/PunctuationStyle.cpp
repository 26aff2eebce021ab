/*
 * Turns a punctuation style into its raw text or description, and raw text back into a style,
 * through one table indexed by the enum value.
 */
#include "WritingChoices/PunctuationStyle.h"

namespace talmora {

namespace {

struct StyleRow
{
    QStringView raw;
    QStringView detail;
};

// In case order.
constexpr StyleRow kStyles[] = {
    {u"standard", u"Complete sentences with normal punctuation."},
    {u"minimal", u"Lighter punctuation, keeping meaning and structure."},
};

} // namespace

QString PunctuationStyle::toRaw() const
{
    return kStyles[m_value].raw.toString();
}

std::optional<PunctuationStyle> PunctuationStyle::fromRaw(QStringView text)
{
    // A new style must join this list too, or its raw text yields nullopt.
    for (const Value value : {standard, minimal}) {
        if (kStyles[value].raw == text)
            return PunctuationStyle(value);
    }
    return std::nullopt;
}

QString PunctuationStyle::detail() const
{
    return kStyles[m_value].detail.toString();
}

} // namespace talmora
