// The delegate's windows: the main window, its section commands and the settings window.
#include "Shell/AppDelegate.h"

#include "Brand/Brand.h"
#include "Draft/DraftCommands.h"
#include "MainWindow/MainWindow.h"
#include "Meeting/MeetingSession.h"
#include "Palette/PaletteWindow.h"
#include "Shell/AppOperations.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

void AppDelegate::showMainWindow()
{
    if (!m_window)
        makeMainWindow();
    // A minimised window comes back as well: the user asked for it.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppDelegate::makeMainWindow()
{
    QPointer<AppDelegate> self(this);
    const auto openSettings = [self](SettingsTab tab) {
        if (self)
            self->showSettingsWindow(tab);
    };
    m_window = std::make_unique<MainWindow>(
        *m_model, *m_nav, openSettings,
        DraftEnvironment::live(m_shortcuts.get(), m_pillOperations.get()));
    connect(m_window.get(), &MainWindow::closed, this, &AppDelegate::mainWindowClosed);
    addSectionCommands();
    addSettingsShortcut(*m_window);
    addQuitShortcut(*m_window);
    // The draft menu's commands answer their keys while the main window is active.
    auto *draft = new DraftCommands(*m_model, m_window.get());
    draft->addTo(*m_window);
    addMenuBar(*draft);
}

// The program's menu shares the status menu's items, so that each key has one command.
void AppDelegate::addMenuBar(const DraftCommands &draft)
{
    auto *bar = new QMenuBar(m_window.get());
    bar->setObjectName(u"mac.menuBar"_s);
    // The kit's colours of the window it tops, whatever the desktop's style gives a menu bar.
    const Brand::Palette colours = Brand::palette();
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colours.canvas);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, colours.ink);
    bar->setPalette(palette);
    QMenu *program = bar->addMenu(u"talmora"_s);
    program->addAction(m_settingsItem);
    program->addSeparator();
    program->addAction(m_quitItem);

    QMenu *draftMenu = bar->addMenu(u"draft"_s);
    draftMenu->addAction(u"start or stop dictation"_s, this, &AppDelegate::toggle);
    draftMenu->addSeparator();
    draftMenu->addAction(draft.rewrite());
    draftMenu->addAction(draft.otherRewrites());
    draftMenu->addAction(u"rewrite selected text…"_s, this,
                         &AppDelegate::transformSelectionInPalette);
    draftMenu->addAction(draft.copyDraft());
    draftMenu->addAction(draft.insertDraft());
    m_window->setMenuBar(bar);
}

void AppDelegate::transformSelectionInPalette()
{
    if (m_environment.operations)
        m_environment.operations->transformSelection(true);
}

void AppDelegate::addSectionCommands()
{
    for (const MainSection section : allSections) {
        auto *command = new QAction(section.label(), m_window.get());
        command->setShortcut(section.shortcut());
        connect(command, &QAction::triggered, this, [this, section] { showSection(section); });
        m_window->addAction(command);
    }
}

void AppDelegate::showSection(MainSection section)
{
    m_nav->chooseSection(section);
    showMainWindow();
}

void AppDelegate::openDraftSection()
{
    m_nav->setSection(MainSection::draft);
    showMainWindow();
}

void AppDelegate::openMeetingsSection()
{
    m_nav->setSection(MainSection::notes);
    showMainWindow();
}

bool AppDelegate::isWindowFront() const
{
    // A hidden window can stay the application's active window until another takes it.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const auto front = [](const QWidget *window) {
        return window && window->isVisible() && window->isActiveWindow();
    };
    return front(m_window.get()) || front(m_paletteWindow.get());
}

// Closing hides the window; an operation still running stops, keeping its words, and a result
// at rest stays for review.
void AppDelegate::mainWindowClosed()
{
    if (isBusy())
        m_environment.operations->cancel();
    m_model->setScreenshotData(std::nullopt);
}

// The window first: it is made on first showing, and it presents the page.
void AppDelegate::screenshot()
{
    m_model->captureTarget();
    showMainWindow();
    m_model->setShowingScreenshot(true);
}

void AppDelegate::importSelected()
{
    m_nav->setSection(MainSection::draft);
    m_model->importSelection();
    showMainWindow();
}

} // namespace talmora
