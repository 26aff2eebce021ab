/*
 * Converts a tab to its raw text and back through one table indexed by the enum value.
 */
#include "Navigation/SettingsTab.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kSettingsTabRawValues[] = {u"general", u"words", u"styles", u"account"};

} // namespace

QString SettingsTab::toRaw() const
{
    // The enum value is the index: styles is 2, the third entry.
    return kSettingsTabRawValues[m_value].toString();
}

std::optional<SettingsTab> SettingsTab::fromRaw(QStringView text)
{
    for (const SettingsTab tab : allSettingsTabs) {
        if (kSettingsTabRawValues[tab] == text)
            return tab;
    }
    return std::nullopt;
}

} // namespace talmora
