/*
 * Exercises the styles page of the settings window on a live X desktop, with fakes behind the
 * application delegate. The fixture installs the process-wide fakes, builds the delegate on them
 * and launches it; a test then opens the page through openPane() and acts with keys, clicks or a
 * pointer drag. Results are read from both sides: the widgets on the page and the shared store
 * behind them. Because the window reacts through the event loop, the tests wait for a state before
 * acting on it, focus above all.
 */
#include "App/AppFakes.h"

#include "Keychain.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Pill/PillController.h"
#include "Settings/SettingsView.h"
#include "Shared/SharedStore.h"
#include "Shell/AppDelegate.h"
#include "Styles/StyleEditor.h"
#include "Styles/StyleList.h"
#include "Styles/StylesView.h"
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

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// Presses the left button at `from`, moves to `to` in small steps and releases there, as a hand
// on the mouse does. It runs on its own connection and thread: the drag's own event loop holds
// the test's thread until the drop.
void dragWithThePointer(QPoint from, QPoint to)
{
    // The deleter closes the connection on whichever path leaves the function. Without a display
    // nothing is dragged, and the caller notices through its own timed wait.
    const std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr),
                                                               &XCloseDisplay);
    if (!display)
        return;
    // The 23 pauses of one drag add up to at least 690 ms, well inside the 10 seconds the test
    // waits for the drop.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    // Screen -1 means the one the pointer is on. Xlib buffers requests, so without a flush before
    // each pause the events would reach the server in one burst.
    XTestFakeMotionEvent(display.get(), -1, from.x(), from.y(), 0);
    XFlush(display.get());
    pause();
    XTestFakeButtonEvent(display.get(), 1, True, 0);
    XFlush(display.get());
    pause();
    constexpr int steps = 20;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing keeps the path even and ends it exactly at `to`: over 100
        // pixels, step 1 is 5 pixels along and step 20 is 100.
        const QPoint at = from + (to - from) * step / steps;
        XTestFakeMotionEvent(display.get(), -1, at.x(), at.y(), 0);
        XFlush(display.get());
        pause();
    }
    pause();
    XTestFakeButtonEvent(display.get(), 1, False, 0);
    XFlush(display.get());
}

// The delegate on fakes, on the session's desktop, with the settings window open on the
// formats and tones tab.
class StylesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
        ASSERT_TRUE(folder.isValid());
        Paths::install(&paths);
        NotifyCenter::install(&center);
        Keychain::install(&keychain);
        workspace.setCurrentProcess(100);
        AppDelegate::Environment environment;
        // A loopback address keeps any request made with it on this machine.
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
        // One fixed 1280 by 800 screen with the pointer at its centre keeps the pill's
        // surroundings independent of the real desktop.
        environment.pill.screens = [] {
            return QList<PillScreen>{{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), true}};
        };
        environment.pill.pointer = [] { return QPoint(640, 400); };
        // The environment carries plain pointers to the fixture's fakes, so those must outlive the
        // delegate.
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        // The fake had to be handed over before a model existed; the link back is made here, ahead
        // of the launch setup.
        operations.model = &delegate->model();
        delegate->setUpAfterLaunch();
    }

    // The delegate goes while its fakes are still installed. The globals are then cleared in
    // reverse order of installation, before the members they point to are destroyed.
    void TearDown() override
    {
        delegate.reset();
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    // The folder is declared ahead of the paths because they take its name when they are
    // constructed.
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
    std::unique_ptr<AppDelegate> delegate;

    // Waits until the window is exposed and active, since key focus depends on it. The checks are
    // EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
    StylesView &openPane()
    {
        delegate->showSettingsWindow(SettingsTab::styles);
        SettingsView *window = delegate->settingsWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *qobject_cast<StylesView *>(window->page(SettingsTab::styles));
    }

    QStringList storedFormatNames()
    {
        QStringList names;
        for (const OutputShape &format : delegate->model().store()->shapes())
            names.append(format.name);
        return names;
    }
};

// The sheet opens over the window, holds typed text against Escape until "discard", and stores
// on Return.
TEST_F(StylesWindowTest, TheEditorIsASheetOverTheWindowDrivenByKeys)
{
    StylesView &pane = openPane();
    // Comparing with the names found at the start keeps the test independent of how many formats
    // the store begins with.
    const QStringList before = storedFormatNames();
    auto *create = pane.findChild<QAbstractButton *>(u"mac.styles.newFormat"_s);
    QTest::mouseClick(create, Qt::LeftButton);
    TALMORA_ASSERT_EVENTUALLY(pane.editor() && pane.editor()->isVisible(), 10000);
    StyleEditor *editor = pane.editor();
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->parentWidget()->window(), delegate->settingsWindow());
    TALMORA_ASSERT_EVENTUALLY(QApplication::activeWindow() == editor, 10000);

    auto *name = editor->findChild<QLineEdit *>(u"mac.styles.name"_s);
    TALMORA_ASSERT_EVENTUALLY(name->hasFocus(), 10000);
    // Qt reads an ampersand in a button's text as a mnemonic mark, so this name also shows that
    // the stored and listed names keep it.
    QTest::keyClicks(name, u"Q&A"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    TALMORA_ASSERT_EVENTUALLY(editor->confirmation() && editor->confirmation()->isVisible(), 10000);
    QTest::mouseClick(editor->confirmation()->findChild<QAbstractButton *>(u"mac.styles.discard"_s),
                      Qt::LeftButton);
    TALMORA_ASSERT_EVENTUALLY(!pane.editor(), 10000);
    EXPECT_EQ(storedFormatNames(), before);

    QTest::mouseClick(create, Qt::LeftButton);
    TALMORA_ASSERT_EVENTUALLY(pane.editor() && pane.editor()->isVisible(), 10000);
    // The first sheet is gone, so the editor and its name field must be looked up again.
    editor = pane.editor();
    name = editor->findChild<QLineEdit *>(u"mac.styles.name"_s);
    TALMORA_ASSERT_EVENTUALLY(name->hasFocus(), 10000);
    QTest::keyClicks(name, u"Q&A"_s);
    QTest::keyClick(name, Qt::Key_Tab);
    auto *description = editor->findChild<QPlainTextEdit *>(u"mac.styles.description"_s);
    TALMORA_ASSERT_EVENTUALLY(description->hasFocus(), 10000);
    QTest::keyClicks(description, u"questions, then answers"_s);
    // Return in a plain text edit starts a new line, so the focus goes back to the single-line
    // name field first.
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_Return);
    TALMORA_ASSERT_EVENTUALLY(!pane.editor(), 10000);
    EXPECT_EQ(storedFormatNames(), before + QStringList{u"Q&A"_s});
    EXPECT_EQ(pane.formatList()->entries().last().name, u"Q&A"_s);
}

// Alt+Down on a focused row moves it in the stored order, and the focus goes with it.
TEST_F(StylesWindowTest, AltAndAnArrowMoveTheFocusedRow)
{
    StylesView &pane = openPane();
    StyleList *tones = pane.toneList();
    const QString first = tones->entries().first().id;
    tones->useButton(0)->setFocus();
    TALMORA_ASSERT_EVENTUALLY(tones->useButton(0)->hasFocus(), 10000);
    QTest::keyClick(tones->useButton(0), Qt::Key_Down, Qt::AltModifier);
    // The row that was at index 0 must now be at index 1; the store and the focus are checked
    // after the list has changed.
    TALMORA_ASSERT_EVENTUALLY_EQ(tones->entries().at(1).id, first, 10000);
    EXPECT_EQ(delegate->model().store()->modes().at(1).id, first);
    EXPECT_TRUE(tones->useButton(1)->hasFocus());
}

// A row dragged with the pointer below the third row lands there, in the list and the store.
TEST_F(StylesWindowTest, ARowDraggedWithThePointerLandsWhereItIsDropped)
{
    StylesView &pane = openPane();
    StyleList *formats = pane.formatList();
    QStringList expected;
    for (const StyleList::Entry &entry : formats->entries())
        expected.append(entry.id);
    QWidget *first = formats->useButton(0);
    QWidget *third = formats->useButton(2);
    const QPoint from = first->mapToGlobal(QPoint(first->width() / 2, first->height() / 2));
    // Three pixels above the third button's lower edge is in its lower half, which makes the drop
    // count as below that row.
    const QPoint to = third->mapToGlobal(QPoint(third->width() / 2, third->height() - 3));
    {
        // The thread joins at the end of this block, also when the assertion leaves the test
        // early, so the button is released before anything else runs.
        std::jthread hand(dragWithThePointer, from, to);
        // Takes the first id out and puts it at index 2: a, b, c, d becomes b, c, a, d.
        expected.move(0, 2);
        TALMORA_ASSERT_EVENTUALLY_EQ(formats->entries().at(2).id, expected.at(2), 10000);
    }
    QStringList stored;
    for (const OutputShape &format : delegate->model().store()->shapes())
        stored.append(format.id);
    EXPECT_EQ(stored, expected);
}

} // namespace
} // namespace talmora::test
