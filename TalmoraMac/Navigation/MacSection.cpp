#include "Navigation/MacSection.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kRawValues[] = {u"draft", u"history", u"notes"};
constexpr QStringView kLabels[] = {u"draft", u"history", u"meetings"};
constexpr QStringView kIconNames[] = {u"document-edit", u"document-open-recent",
                                      u"audio-input-microphone"};

} // namespace

QString MacSection::toRaw() const
{
    return kRawValues[m_value].toString();
}

std::optional<MacSection> MacSection::fromRaw(QStringView text)
{
    for (const MacSection section : allMacSections) {
        if (kRawValues[section] == text)
            return section;
    }
    return std::nullopt;
}

QString MacSection::label() const
{
    return kLabels[m_value].toString();
}

QString MacSection::iconName() const
{
    return kIconNames[m_value].toString();
}

} // namespace talmora
