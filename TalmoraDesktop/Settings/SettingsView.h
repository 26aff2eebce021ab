#pragma once

#include "Navigation/SettingsTab.h"

#include <QIcon>
#include <QString>
#include <QUuid>
#include <QWidget>

class QTabWidget;
class QVBoxLayout;

namespace talmora {

class AppModel;
class Navigation;
class Shortcuts;

// The settings window's content: the four pages as tabs whose selection is the shared
// Navigation::settingsTab, both ways. Every page is made afresh when the account store's context
// gets a new generation (sign-in, sign-out, a switch of account); the selected tab survives.
// A change of tab stops an operation that is running.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 680;
    static constexpr int height = 600;

    // The general page needs the shortcut manager; without one the tab shows a placeholder.
    SettingsView(AppModel &model, Navigation &nav, Shortcuts *shortcuts = nullptr,
                 QWidget *parent = nullptr);

    static QString title(SettingsTab tab);
    static QIcon icon(SettingsTab tab);

    QTabWidget *tabs() const { return m_tabs; }
    QWidget *page(SettingsTab tab) const;
    // The account context generation the pages were made for.
    const QUuid &generation() const { return m_generation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildPages();
    void checkGeneration();
    void settingsTabChanged(SettingsTab tab);
    QWidget *makePage(SettingsTab tab);
    QWidget *makeGeneralPage();
    QWidget *makeStylesPage();
    QWidget *placeholderPage(SettingsTab tab);

    AppModel &m_model;
    Navigation &m_nav;
    Shortcuts *m_shortcuts;
    QVBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabs = nullptr;
    QUuid m_generation;
};

} // namespace talmora
