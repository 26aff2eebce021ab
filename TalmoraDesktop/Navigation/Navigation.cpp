/*
 * Holds the shown section and settings tab, storing each new value before signalling it; repeats
 * signal nothing.
 */
#include "Navigation/Navigation.h"

namespace talmora {

void Navigation::setSection(MainSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    Q_EMIT sectionChanged(section);
}

void Navigation::chooseSection(MainSection section)
{
    // Needed besides setSection's own check, which would not stop sectionChosen below.
    if (section == m_section)
        return;
    setSection(section);
    Q_EMIT sectionChosen(section);
}

void Navigation::setSettingsTab(SettingsTab tab)
{
    if (tab == m_settingsTab)
        return;
    m_settingsTab = tab;
    Q_EMIT settingsTabChanged(tab);
}

} // namespace talmora
