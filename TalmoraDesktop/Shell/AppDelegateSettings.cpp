// The settings window: made once, kept when closed, opened on a tab by the menu, the model's
// settings callbacks and Ctrl+,.
#include "Shell/AppDelegate.h"

#include "Settings/SettingsView.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

void AppDelegate::installSettingsCallbacks()
{
    const QPointer<AppDelegate> self(this);
    const auto opener = [self](SettingsTab tab) {
        return [self, tab] {
            if (self)
                self->showSettingsWindow(tab);
        };
    };
    m_model->showAccountSettings = opener(SettingsTab::account);
    m_model->showGeneralSettings = opener(SettingsTab::general);
    m_model->showStyleSettings = opener(SettingsTab::styles);
}

void AppDelegate::makeSettingsWindow()
{
    m_settingsWindow = std::make_unique<SettingsView>(*m_model, *m_nav, m_shortcuts.get());
    m_settingsWindow->setWindowTitle(u"settings"_s);
    m_settingsWindow->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                     Qt::WindowMinimizeButtonHint);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_settingsWindow->move(screen->availableGeometry().center() -
                               m_settingsWindow->rect().center());
    addSettingsShortcut(*m_settingsWindow);
    addQuitShortcut(*m_settingsWindow);
}

// The tab is set before the window exists or shows, so a window made now opens on it.
void AppDelegate::showSettingsWindow(std::optional<SettingsTab> tab)
{
    if (tab)
        m_nav->setSettingsTab(*tab);
    if (!m_settingsWindow)
        makeSettingsWindow();
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void AppDelegate::addSettingsShortcut(QWidget &window)
{
    if (m_settingsItem)
        window.addAction(m_settingsItem);
}

void AppDelegate::addQuitShortcut(QWidget &window)
{
    if (m_quitItem)
        window.addAction(m_quitItem);
}

void AppDelegate::openSettingsWindow()
{
    showSettingsWindow();
}

} // namespace talmora
