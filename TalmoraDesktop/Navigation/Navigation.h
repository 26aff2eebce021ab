#pragma once

#include "Navigation/MainSection.h"
#include "Navigation/SettingsTab.h"

#include <QObject>

namespace talmora {

// Which section the main window shows and which tab the settings window shows (and opens on
// when asked without a tab). One exists for the life of the process, made by the application
// delegate right after the model and shared by both windows and the menu; never persisted, so
// every launch starts on the draft and the general tab.
class Navigation final : public QObject
{
    Q_OBJECT

public:
    explicit Navigation(QObject *parent = nullptr) : QObject(parent) {}

    MainSection section() const { return m_section; }
    // A section the program shows by itself (a recovered draft, saved meeting notes).
    void setSection(MainSection section);
    // A section the user chose (a sidebar row, a section command): announced as chosen too, so
    // that only the user's choice stops a running operation.
    void chooseSection(MainSection section);

    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab tab);

Q_SIGNALS:
    void sectionChanged(talmora::MainSection section);
    // After sectionChanged, for a change the user chose.
    void sectionChosen(talmora::MainSection section);
    void settingsTabChanged(talmora::SettingsTab tab);

private:
    MainSection m_section = MainSection::draft;
    SettingsTab m_settingsTab = SettingsTab::general;
};

} // namespace talmora
