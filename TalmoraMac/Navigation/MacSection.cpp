/*
 * Gives sections their raw text, label and shortcut, using tables indexed by the enum value.
 */
#include "Navigation/MacSection.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kSectionRawValues[] = {u"draft", u"history", u"notes"};
// Only the last label differs from its raw value, so labels must not be passed to fromRaw.
constexpr QStringView kLabels[] = {u"draft", u"history", u"meetings"};

} // namespace

QString MacSection::toRaw() const
{
    return kSectionRawValues[m_value].toString();
}

std::optional<MacSection> MacSection::fromRaw(QStringView text)
{
    for (const MacSection section : allMacSections) {
        if (kSectionRawValues[section] == text)
            return section;
    }
    return std::nullopt;
}

QString MacSection::label() const
{
    return kLabels[m_value].toString();
}

QKeySequence MacSection::shortcut() const
{
    // The digit keys are consecutive: number 2 gives Key_2. Qt maps ControlModifier to Command on
    // macOS.
    return QKeySequence(
        QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + shortcutNumber())));
}

} // namespace talmora
