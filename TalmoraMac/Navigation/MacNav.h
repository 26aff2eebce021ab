#pragma once

#include "Navigation/MacSection.h"
#include "Navigation/SettingsTab.h"

#include <QObject>

namespace talmora {

// Which section the main window shows and which tab the settings window shows (and opens on
// when asked without a tab). One exists for the life of the process, made by the application
// delegate right after the model and shared by both windows and the menu; never persisted, so
// every launch starts on the draft and the general tab.
class MacNav final : public QObject
{
    Q_OBJECT

public:
    explicit MacNav(QObject *parent = nullptr) : QObject(parent) {}

    MacSection section() const { return m_section; }
    // A section the program shows by itself (a recovered draft, saved meeting notes).
    void setSection(MacSection section);
    // A section the user chose (a sidebar row, a section command): announced as chosen too, so
    // that only the user's choice stops a running operation.
    void chooseSection(MacSection section);

    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab tab);

Q_SIGNALS:
    void sectionChanged(talmora::MacSection section);
    // After sectionChanged, for a change the user chose.
    void sectionChosen(talmora::MacSection section);
    void settingsTabChanged(talmora::SettingsTab tab);

private:
    MacSection m_section = MacSection::draft;
    SettingsTab m_settingsTab = SettingsTab::general;
};

} // namespace talmora
