/*
 * Builds an AppDelegate on fakes and checks when its settings window appears, which tab it shows
 * and that one window object is reused. The window is reached through the menu item, the model's
 * callbacks, the pill's fix and a keyboard shortcut, and the tests then look at it through
 * settingsWindow(), which is null until the first opening. The chosen tab is read either from the
 * tab widget's index or from the delegate's navigation state. Windows are shown and activated
 * asynchronously on a real desktop, so those checks poll instead of reading the state once. The
 * fakes must be installed before the delegate is built and removed after it is gone.
 */
#include "App/AppFakes.h"

#include "Keychain.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Pill/PillController.h"
#include "Settings/SettingsView.h"
#include "Shell/AppDelegate.h"
#include "fake/FakeClickMonitor.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "fake/FakeSystemTray.h"
#include "fake/FakeWorkspace.h"
#include "support/DesktopSession.h"
#include "support/Eventually.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The delegate on fakes, on the session's desktop: how the settings window is made, kept and
// opened on its tab.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests wait for windows to become visible and active, and activation depends on a
        // window manager as well as a display.
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
        ASSERT_TRUE(folder.isValid());
        // These installs hand out pointers to members of this fixture, so they come before the
        // delegate is built and are cleared again in TearDown.
        Paths::install(&paths);
        NotifyCenter::install(&center);
        Keychain::install(&keychain);
        // The same number as environment.model.processID below, so the fake workspace and the
        // model agree on the current process.
        workspace.setCurrentProcess(100);
        AppDelegate::Environment environment;
        environment.model.serviceURL = QUrl(u"http://127.0.0.1:9/"_s);
        environment.model.processID = 100;
        environment.model.meeting = &meeting;
        environment.operations = &operations;
        environment.workspace = &workspace;
        environment.hotKeys = &hotKeys;
        environment.keyMonitor = &keyMonitor;
        environment.gestureClock = std::make_shared<ManualClock>();
        environment.tray = &tray;
        environment.quick.clicks = &clicks;
        environment.pill.screens = [] {
            return QList<PillScreen>{{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), true}};
        };
        // The middle of the single 1280 by 800 screen above (1280 / 2 and 800 / 2), so the pointer
        // lies inside the screen the pill is given.
        environment.pill.pointer = [] { return QPoint(640, 400); };
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        // The fake operations need the model, which exists only once the delegate does. The
        // delegate was given a pointer to them, so filling in the model now still reaches it, and
        // it is in place before the launch setup runs. The environment has been moved from and
        // must not be used here.
        operations.model = &delegate->model();
        delegate->setUpAfterLaunch();
    }

    void TearDown() override
    {
        // The delegate goes first because it was built with pointers to the fakes; the installed
        // ones are withdrawn only when it can no longer use them.
        delegate.reset();
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    // Matches the item by its exact text, with the single ellipsis character, and gives null when
    // no action has it, so callers must check the result.
    QAction *settingsItem() const
    {
        for (QAction *action : delegate->menu()->actions())
            if (action->text() == u"settings…"_s)
                return action;
        return nullptr;
    }

    // Must stay above paths: members are initialised in declaration order, and paths takes the
    // folder's path.
    QTemporaryDir folder;
    FakePaths paths{folder.path()};
    FakeNotifyCenter center;
    FakeKeychain keychain;
    FakeWorkspace workspace;
    FakeClickMonitor clicks;
    FakeSystemTray tray;
    FakeHotKeys hotKeys;
    FakeKeyMonitor keyMonitor;
    FakeAppOperations operations;
    FakeMeeting meeting;
    // Declared after the fakes it points to, so member destruction, which runs in reverse order,
    // would also remove it before them.
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(SettingsWindowTest, TheMenuOpensTheWindowOnceAndClosingKeepsIt)
{
    EXPECT_EQ(delegate->settingsWindow(), nullptr) << "made on first use";
    QAction *item = settingsItem();
    ASSERT_NE(item, nullptr);
    // The item was fetched before this refresh and is used after it, so a refresh has to update
    // the existing action; rebuilding the menu would leave the pointer dangling.
    delegate->refreshMenu();
    EXPECT_TRUE(item->isEnabled());

    item->trigger();
    SettingsView *window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    TALMORA_ASSERT_EVENTUALLY(window->isVisible(), 10000);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), u"settings"_s);
    EXPECT_EQ(window->size(), QSize(680, 600));
    EXPECT_EQ(window->tabs()->currentIndex(), 0) << "opens on the tab last shown";

    // The same pointer is read after closing, so closing has to hide the window and not delete it.
    window->close();
    TALMORA_ASSERT_EVENTUALLY(!window->isVisible(), 10000);
    // The tab changes while the window is hidden; reopening must pick up the new choice, index 2
    // for styles, instead of the index 0 it showed before.
    delegate->nav().setSettingsTab(SettingsTab::styles);
    item->trigger();
    EXPECT_EQ(delegate->settingsWindow(), window);
    TALMORA_ASSERT_EVENTUALLY(window->isVisible(), 10000);
    EXPECT_EQ(window->tabs()->currentIndex(), 2);
}

// The model's callbacks, which the pill's and the other windows' actions call, open the window
// on their tab.
TEST_F(SettingsWindowTest, TheModelsSettingsCallbacksOpenTheirTab)
{
    // Pointers to the model's std::function members, each with the tab index it must lead to. The
    // order 3, 0, 2 never repeats an index, so each call has to switch the tab to pass.
    const std::pair<std::function<void()> AppModel::*, int> callbacks[] = {
        {&AppModel::showAccountSettings, 3},
        {&AppModel::showGeneralSettings, 0},
        {&AppModel::showStyleSettings, 2},
    };
    // One delegate serves all the rounds: the first call has to create the window, while the later
    // ones switch tabs in a window that is already open.
    for (const auto &[callback, index] : callbacks) {
        (delegate->model().*callback)();
        ASSERT_NE(delegate->settingsWindow(), nullptr);
        TALMORA_ASSERT_EVENTUALLY(delegate->settingsWindow()->isVisible(), 10000);
        EXPECT_EQ(delegate->settingsWindow()->tabs()->currentIndex(), index);
    }
}

// The pill's recovery fixes go through the model's callbacks: "settings" opens general.
TEST_F(SettingsWindowTest, ThePillsSettingsFixOpensTheGeneralTab)
{
    // Starts on another tab, so finding general at the end shows that the fix changed it.
    delegate->nav().setSettingsTab(SettingsTab::account);
    delegate->pill()->openPrivacySettings(PillRecoveryAction::settings);
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    TALMORA_ASSERT_EVENTUALLY(delegate->settingsWindow()->isVisible(), 10000);
    EXPECT_EQ(delegate->nav().settingsTab(), SettingsTab::general);
}

TEST_F(SettingsWindowTest, CtrlCommaOpensItFromAWindowThatCarriesTheShortcut)
{
    QWidget other;
    other.setWindowTitle(u"another talmora window"_s);
    other.resize(300, 200);
    delegate->addSettingsShortcut(other);
    other.show();
    other.activateWindow();
    // Qt matches window shortcuts against the active window, so a key sent before activation could
    // miss the shortcut.
    TALMORA_ASSERT_EVENTUALLY(QApplication::activeWindow() == &other, 10000);

    QTest::keyClick(&other, Qt::Key_Comma, Qt::ControlModifier);

    ASSERT_NE(delegate->settingsWindow(), nullptr);
    TALMORA_ASSERT_EVENTUALLY(delegate->settingsWindow()->isVisible(), 10000);
}

} // namespace
} // namespace talmora::test
