/*
 * Keeps the texts and the successor of each polish level in one table indexed by the enum value,
 * so the rows must stay in the order of PolishLevel::Value.
 */
#include "WritingChoices/PolishLevel.h"

namespace talmora {

namespace {

struct LevelRow
{
    QStringView raw;
    QStringView label;
    QStringView detail;
    PolishLevel::Value next;
};

// In case order.
constexpr LevelRow kLevels[] = {
    {u"light", u"light touch", u"light touch. fillers out, your words kept.", PolishLevel::proper},
    {u"proper", u"proper", u"proper. grammar fixed, your words kept.", PolishLevel::rewrite},
    {u"rewrite", u"rewrite", u"rewrite. says what you meant, best phrasing.", PolishLevel::light},
};

} // namespace

QString PolishLevel::toRaw() const
{
    return kLevels[m_value].raw.toString();
}

std::optional<PolishLevel> PolishLevel::fromRaw(QStringView text)
{
    // The comparison is exact, so "Light" gives nullopt; a new level must be added to this list
    // too.
    for (const Value value : {light, proper, rewrite}) {
        if (kLevels[value].raw == text)
            return PolishLevel(value);
    }
    return std::nullopt;
}

QString PolishLevel::label() const
{
    return kLevels[m_value].label.toString();
}

QString PolishLevel::detail() const
{
    return kLevels[m_value].detail.toString();
}

PolishLevel PolishLevel::next() const
{
    // The last row points back to light, which closes the cycle.
    return kLevels[m_value].next;
}

} // namespace talmora
