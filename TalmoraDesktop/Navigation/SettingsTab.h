#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace talmora {

// The settings window's tabs, in their order. The settings window owns their titles and pages.
class SettingsTab
{
public:
    enum Value
    {
        general,
        words,
        styles,
        account
    };

    SettingsTab() = default;
    constexpr SettingsTab(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Case-sensitive: any other text is no tab.
    static std::optional<SettingsTab> fromRaw(QStringView text);

private:
    Value m_value = general;
};

inline constexpr std::array allSettingsTabs{
    SettingsTab(SettingsTab::general), SettingsTab(SettingsTab::words),
    SettingsTab(SettingsTab::styles), SettingsTab(SettingsTab::account)};

inline size_t qHash(SettingsTab tab, size_t seed = 0)
{
    return qHash(tab.toRaw(), seed);
}

} // namespace talmora
