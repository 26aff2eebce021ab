/*
 * Keeps the current section and settings tab and signals only real changes.
 */
#include "Navigation/MacNav.h"

namespace talmora {

void MacNav::setSection(MacSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    Q_EMIT sectionChanged(section);
}

void MacNav::chooseSection(MacSection section)
{
    // setSection returns silently for an unchanged section, so without this test sectionChosen
    // would still be sent.
    if (section == m_section)
        return;
    setSection(section);
    Q_EMIT sectionChosen(section);
}

void MacNav::setSettingsTab(SettingsTab tab)
{
    if (tab == m_settingsTab)
        return;
    m_settingsTab = tab;
    Q_EMIT settingsTabChanged(tab);
}

} // namespace talmora
