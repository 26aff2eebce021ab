/*
 * Gives a section its raw text, label and keyboard shortcut, and finds a section by its raw text.
 */
#include "Navigation/MainSection.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kSectionRawValues[] = {u"draft", u"history", u"notes"};
// Also in case order. The raw value "notes" is labelled "meetings", so a label cannot stand in for
// a raw value in fromRaw.
constexpr QStringView kLabels[] = {u"draft", u"history", u"meetings"};

} // namespace

QString MainSection::toRaw() const
{
    return kSectionRawValues[m_value].toString();
}

std::optional<MainSection> MainSection::fromRaw(QStringView text)
{
    for (const MainSection section : allSections) {
        if (kSectionRawValues[section] == text)
            return section;
    }
    return std::nullopt;
}

QString MainSection::label() const
{
    return kLabels[m_value].toString();
}

QKeySequence MainSection::shortcut() const
{
    // Qt's digit keys are consecutive, so a shortcut number of 2 gives Ctrl+2; this works for 0 to
    // 9 only.
    return QKeySequence(
        QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + shortcutNumber())));
}

} // namespace talmora
