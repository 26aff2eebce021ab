/*
 * Converts settings tabs to and from text through one table indexed by the enum value; the match
 * is case-sensitive and unknown text gives nullopt.
 */
#include "Navigation/SettingsTab.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kRawValues[] = {u"general", u"words", u"styles", u"account"};

} // namespace

QString SettingsTab::toRaw() const
{
    return kRawValues[m_value].toString();
}

std::optional<SettingsTab> SettingsTab::fromRaw(QStringView text)
{
    for (const SettingsTab tab : allSettingsTabs) {
        if (kRawValues[tab] == text)
            return tab;
    }
    return std::nullopt;
}

} // namespace talmora
