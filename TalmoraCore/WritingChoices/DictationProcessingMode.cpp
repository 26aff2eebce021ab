/*
 * Keeps the raw text, title and wait summary of the processing modes in one table, which the
 * accessors index by enum value and fromRaw searches for an exact match.
 */
#include "WritingChoices/DictationProcessingMode.h"

namespace talmora {

namespace {

struct ModeRow
{
    QStringView raw;
    QStringView title;
    QStringView waitSummary;
};

// In case order.
constexpr ModeRow kModes[] = {
    {u"local", u"local cleanup", u"local cleanup \u00B7 no AI rewrite wait"},
    {u"ai", u"AI rewrite", u"AI rewrite \u00B7 adds network wait"},
};

} // namespace

QString DictationProcessingMode::toRaw() const
{
    return kModes[m_value].raw.toString();
}

std::optional<DictationProcessingMode> DictationProcessingMode::fromRaw(QStringView text)
{
    // The modes are listed by hand, so a mode added to the enum and the table but not here could
    // not be read back.
    for (const Value value : {local, ai}) {
        if (kModes[value].raw == text)
            return DictationProcessingMode(value);
    }
    return std::nullopt;
}

QString DictationProcessingMode::title() const
{
    return kModes[m_value].title.toString();
}

QString DictationProcessingMode::waitSummary() const
{
    return kModes[m_value].waitSummary.toString();
}

} // namespace talmora
