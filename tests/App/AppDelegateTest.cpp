/*
 * Drives the application's delegate from launch to termination and checks what comes out: menu
 * states, windows, calls to the operations, alerts, notifications and requests to quit. A typical
 * test sets up its fakes, calls launch(), feeds input through menu actions, hot keys, key events,
 * desktop signals or the delegate's handlers, and then reads what the fakes recorded. Gesture
 * timing depends on a manual clock that the tests advance, while results that come through the
 * window system or a coroutine are waited for with a time limit. Behaviour that varies by data
 * sits in parameterised tables whose rows also name the tests. The final test uses no delegate and
 * runs the application's own event loop.
 */
#include "App/AppFakes.h"

#include "Defaults.h"
#include "FakeMeetingRecording.h"
#include "Keychain.h"
#include "MainWindow/MainWindow.h"
#include "Meeting/MeetingSession.h"
#include "Model/AppModelKeys.h"
#include "NotifyCenter.h"
#include "Palette/PaletteWindow.h"
#include "Paths.h"
#include "Pill/PillPanel.h"
#include "ScreenshotReply/ScreenshotReplyView.h"
#include "Settings/SettingsView.h"
#include "Shell/AppDelegate.h"
#include "Shell/TalmoraApp.h"
#include "Store/AccountDataStore.h"
#include "fake/FakeClickMonitor.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "fake/FakeSystemTray.h"
#include "fake/FakeWorkspace.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/Eventually.h"
#include "support/WindowPictures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

using Phase = Operations::Phase;
using Action = Shortcuts::Action;
using Intent = DictationGesture::Intent;

// The delegate on fakes: folders, keychain, desktop, shortcuts, the gesture's clock, the
// operation pipeline, the meeting, the clipboard, alerts and notifications.
class AppDelegateTest : public ::testing::Test
{
protected:
    // The same id goes to the fake workspace and to the model, which is how the program's own
    // activation can be told from that of another application, such as 200 or 300 in these tests.
    static constexpr qint64 ownProcess = 100;

    // The process-wide services are replaced before a delegate exists, so that launch() already
    // meets the fakes. Application 200 is in front from the start and therefore becomes the first
    // previous app.
    void SetUp() override
    {
        // The fake paths lie in this folder. A fatal failure here skips the test body, but
        // TearDown() still runs.
        ASSERT_TRUE(folder.isValid());
        Paths::install(&paths);
        NotifyCenter::install(&center);
        Keychain::install(&keychain);
        workspace.setCurrentProcess(ownProcess);
        workspace.setFrontmost(FakeWorkspace::application(200, u"Editor"_s));
    }

    void TearDown() override
    {
        // The delegate goes first: it holds pointers to the fakes, and its destructor should still
        // find them installed. The services are uninstalled after that, so no global is left
        // pointing into a destroyed fixture.
        delegate.reset();
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    // Collects the fakes into what the delegate is built from. The lambdas capture the fixture and
    // read its members when called, so a test can change pastePending or alertAnswer after launch.
    // With withPipeline false the delegate gets no operations object at all.
    AppDelegate::Environment environment(bool withPipeline = true)
    {
        AppDelegate::Environment environment;
        // A loopback address keeps requests made during a test on this machine.
        environment.model.serviceURL = QUrl(u"http://127.0.0.1:9/"_s);
        environment.model.processID = ownProcess;
        environment.model.meeting = &meeting;
        environment.model.frontmostApplication = [this] {
            return workspace.frontmostApplication();
        };
        environment.operations = withPipeline ? &operations : nullptr;
        environment.workspace = &workspace;
        environment.hotKeys = &hotKeys;
        environment.keyMonitor = &keyMonitor;
        // Test and delegate share this clock, so advancing it in a test moves the delegate's
        // gesture timing.
        environment.gestureClock = clock;
        environment.exposeAccessibility = [this](const RunningApplication &app) {
            exposed.append(app.processIdentifier);
        };
        environment.endAccessibility = [this] { ++exposureEnds; };
        environment.pasteHoldsClipboard = [this] { return pastePending; };
        environment.restoreClipboards = [this] { ++restores; };
        // Takes the place of a modal dialog: it records the alert, lets the hook act while the
        // alert counts as open, and then returns the prepared answer.
        environment.runAlert = [this](const AppDelegate::Alert &alert) {
            alerts.push_back(alert);
            // The exchange empties the hook before running it. An alert raised from inside the
            // hook therefore does not run it again.
            if (whileAlertOpen)
                std::exchange(whileAlertOpen, nullptr)();
            return alertAnswer;
        };
        environment.tray = &tray;
        environment.quick.clicks = &clicks;
        environment.notify = [this](const QString &summary, const QString &body) {
            notifications.append(summary + u" | "_s + body);
        };
        environment.terminate = [this] { ++terminations; };
        // One fixed screen of 1280 x 800 with the pointer at its centre, so the pill's place does
        // not depend on the machine that runs the tests.
        environment.pill.screens = [] {
            return QList<PillScreen>{{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), true}};
        };
        environment.pill.pointer = [] { return QPoint(640, 400); };
        return environment;
    }

    // Builds the delegate and takes it through launch. Anything that launch reads, such as stored
    // settings, tray availability or taken hot keys, has to be prepared before this call. The
    // reference stays valid until the delegate is reset or launched again.
    AppDelegate &launch(bool withPipeline = true)
    {
        delegate = std::make_unique<AppDelegate>(environment(withPipeline));
        // The model exists only once the delegate is constructed, and the fake operations are tied
        // to it before setUpAfterLaunch() connects the rest.
        operations.model = &delegate->model();
        delegate->setUpAfterLaunch();
        return *delegate;
    }

    // Opens the local settings suite, so a test can seed a value before launch or read back what
    // the program stored.
    static std::shared_ptr<Defaults> localDefaults() { return Defaults::open(QString(localSuite)); }

    // The dictation key (Right Ctrl) held alone long enough to start, as the shortcuts
    // deliver it.
    void holdDictationKey()
    {
        // Presses the key and passes the delay by 0.01 s. The key is still down afterwards; a test
        // that needs the release sends it itself.
        delegate->handleShortcut(Action::dictate, true);
        clock->advance(AppDelegate::heldAloneDelay + 0.01);
    }

    // Must stay above paths, whose initialiser reads folder.path(): members are initialised in the
    // order of declaration.
    QTemporaryDir folder;
    FakePaths paths{folder.path()};
    FakeNotifyCenter center;
    FakeKeychain keychain;
    FakeWorkspace workspace;
    FakeClickMonitor clicks;
    FakeHotKeys hotKeys;
    FakeKeyMonitor keyMonitor;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Writes down the name of each request in calls, in order, and lets a test set the phase and
    // the result that the delegate sees.
    FakeAppOperations operations;
    FakeMeeting meeting;
    bool pastePending = false;
    int restores = 0;
    std::vector<AppDelegate::Alert> alerts;
    // Index into the alert's buttons. For the paste question 0 keeps the program open and 1 puts
    // the clipboard back and quits.
    int alertAnswer = 0;
    // Runs once inside the next alert, as its event loop would deliver an event.
    std::function<void()> whileAlertOpen;
    FakeSystemTray tray;
    // Each entry is the summary and the body joined by " | ".
    QStringList notifications;
    QList<qint64> exposed;
    int exposureEnds = 0;
    // Counts requests to end the program; the test process itself goes on.
    int terminations = 0;
    // Declared last, so it would be destroyed before the fakes it points to even without the reset
    // in TearDown().
    std::unique_ptr<AppDelegate> delegate;
};

// The menu's entries in order: titles, "-" for a separator, a submenu's entries indented.
QStringList entries(const QMenu &menu, const QString &indent = {})
{
    // A submenu's own title comes first and its entries follow two spaces deeper, so "dictation
    // pill" is followed by "  show when idle". Callers that look a title up again have to trim it.
    QStringList titles;
    for (const QAction *action : menu.actions()) {
        titles.append(indent + (action->isSeparator() ? u"-"_s : action->text()));
        if (action->menu())
            titles += entries(*action->menu(), indent + u"  "_s);
    }
    return titles;
}

QAction *item(const QMenu &menu, const QString &title)
{
    // Searches depth first in menu order and returns the first entry with exactly this text, at
    // whatever level it sits, or null when there is none.
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction *inner = item(*action->menu(), title))
                return inner;
    }
    return nullptr;
}

TEST_F(AppDelegateTest, TheMenuListsItsEntriesInOrder)
{
    launch();
    // Compares the complete list, so adding, renaming or moving an entry means changing this
    // expectation as well.
    EXPECT_EQ(
        entries(*delegate->menu()),
        QStringList({u"start dictation"_s, u"start voice command"_s, u"start meeting notes"_s,
                     u"-"_s, u"rewrite selected text"_s, u"insert again"_s,
                     u"reply to a screenshot…"_s, u"bring in selected text"_s, u"-"_s,
                     u"open talmora"_s, u"settings…"_s, u"dictation pill"_s, u"  show when idle"_s,
                     u"  -"_s, u"  grow from the top of the screen"_s,
                     u"  float above the bottom of the screen"_s, u"-"_s, u"quit talmora"_s}));
    EXPECT_EQ(item(*delegate->menu(), u"quit talmora"_s)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(item(*delegate->menu(), u"settings…"_s)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The tray symbol opens this very menu, not a copy, so checks on delegate->menu() hold for the
    // tray too.
    EXPECT_EQ(delegate->statusItem()->contextMenu(), delegate->menu());
}

// The menu as the user sees it, with a result to insert again, and the status symbol at rest
// and while recording: each symbol draws something, and recording shows another one
// (scripts/pictures keeps the pictures).
TEST_F(AppDelegateTest, TheMenuRendersAsAnImage)
{
    launch();
    // Has to be set before popup(): the entries are brought up to date when the menu is about to
    // show, and "insert again" depends on the result.
    operations.result = u"hello"_s;
    delegate->menu()->popup(QPoint(40, 40));
    TALMORA_ASSERT_EVENTUALLY(delegate->menu()->isVisible(), 10000);
    const QImage image = delegate->menu()->grab().toImage();
    // Hidden before the checks, so a failing one does not leave a popup open for the tests that
    // follow.
    delegate->menu()->hide();
    ASSERT_FALSE(image.isNull());
    // A rough check of the shape: a menu that lost most of its rows would come out much flatter
    // than this.
    EXPECT_GT(image.height(), image.width() / 2);
    test::keepPicture(image, u"status-menu"_s, u"status-menu"_s);

    // Counts pixels with an alpha above 128 of 255, which leaves out the faint edges of smoothed
    // lines.
    const auto opaquePixels = [](const QImage &symbol) {
        int count = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                count += symbol.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        return count;
    };
    const QImage idle = delegate->statusItem()->icon().pixmap(64, 64).toImage();
    operations.begin(OperationKind::dictation, Phase::listening);
    // Taken straight after begin(), without running the event loop, so the icon has to change in
    // the same call.
    const QImage recording = delegate->statusItem()->icon().pixmap(64, 64).toImage();
    // At a pixel ratio of 1 the symbol has 64 x 64 = 4096 pixels, so more than 64 solid ones is
    // over 1.6 percent: enough to rule out a blank or nearly blank icon.
    EXPECT_GT(opaquePixels(idle), 64);
    EXPECT_GT(opaquePixels(recording), 64);
    EXPECT_NE(idle, recording);
    test::keepPicture(idle, u"status-menu"_s, u"status-idle"_s);
    test::keepPicture(recording, u"status-menu"_s, u"status-recording"_s);
}

// Without the operation pipeline the starters are disabled; meetings, the screenshot reply
// page, the main window, settings, the pill's choices and quitting always work.
TEST_F(AppDelegateTest, CommandsWithoutTheirObjectsAreDisabled)
{
    // Passes a null operations pointer, the case in which the delegate has nothing to start.
    launch(false);
    delegate->refreshMenu();
    QStringList enabled;
    // Titles of submenu entries arrive indented, hence the trimming. A "-" finds no action,
    // because a separator's text is empty, and so it drops out here.
    for (const QString &title : entries(*delegate->menu()))
        if (QAction *action = item(*delegate->menu(), title.trimmed());
            action && action->isEnabled())
            enabled.append(title.trimmed());
    EXPECT_EQ(enabled, QStringList({u"start meeting notes"_s, u"reply to a screenshot…"_s,
                                    u"bring in selected text"_s, u"open talmora"_s, u"settings…"_s,
                                    u"dictation pill"_s, u"show when idle"_s,
                                    u"grow from the top of the screen"_s,
                                    u"float above the bottom of the screen"_s, u"quit talmora"_s}));
}

// The main window is made and shown at launch and kept: closing only hides it, so its
// reactions run from launch, and the menu's command shows the same window again.
TEST_F(AppDelegateTest, TheMainWindowShowsAtLaunchAndClosingKeepsIt)
{
    launch();
    // A QPointer turns null when its object is destroyed, so the assertion after close() tells a
    // hidden window from a deleted one.
    QPointer<MainWindow> window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"talmora"_s);
    EXPECT_EQ(window->minimumSize(), QSize(780, 620));
    EXPECT_EQ(delegate->nav().section(), MainSection::draft);

    window->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());

    item(*delegate->menu(), u"open talmora"_s)->trigger();
    // The same address shows that the command brought back the existing window and built no second
    // one.
    EXPECT_EQ(delegate->window(), window.data());
    EXPECT_TRUE(window->isVisible());
    // The window system decides when a window gets to the front, so this is waited for, up to 10
    // s.
    TALMORA_ASSERT_EVENTUALLY(delegate->isWindowFront(), 10000);
    window->close();
    EXPECT_FALSE(delegate->isWindowFront());
}

// A transform for the palette shows the "rewrite" window with a palette of the session; a new
// session gets a new palette; closing the window ends the session.
TEST_F(AppDelegateTest, ThePaletteWindowFollowsTheTransformSession)
{
    launch();
    // Only the palette can make the application's window the front one.
    delegate->window()->close();
    AppModel &model = delegate->model();
    // prepareDraftTransform() works on the draft, so there has to be some text in it.
    model.setDraft(u"hello there"_s);
    model.prepareDraftTransform();
    ASSERT_TRUE(model.showingTransform());
    QPointer<PaletteWindow> window = delegate->paletteWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"rewrite"_s);
    EXPECT_EQ(window->sessionID(), model.transformSessionID());
    TALMORA_ASSERT_EVENTUALLY(delegate->isWindowFront(), 10000);

    // Kept only to compare addresses after the next session starts. The first palette may be gone
    // by then, so it must not be dereferenced.
    const TransformPalette *first = window->palette();
    // A second session while the window is open: the window stays and takes the new session's id,
    // and its palette is replaced.
    model.prepareDraftTransform();
    EXPECT_EQ(window->sessionID(), model.transformSessionID());
    EXPECT_NE(window->palette(), first);

    window->close();
    QCoreApplication::processEvents();
    // Closing has to reach the model as well as the screen; otherwise it would still report a
    // transform with no window showing it.
    EXPECT_FALSE(model.showingTransform());
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(delegate->isWindowFront());
}

// The quick panel watches the delegate's own desktop: it listens for clicks on the delegate's
// click monitor while open, and another application coming to the front on the delegate's
// workspace ends the quick rewrite.
TEST_F(AppDelegateTest, TheQuickPanelWatchesTheDelegatesDesktop)
{
    launch();
    AppModel &model = delegate->model();
    // The last argument asks for the quick form, which the assertion on transformQuick() confirms
    // before the desktop checks begin.
    model.openTransformSession(u"we should meet on thursday"_s, u"Editor"_s, true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.showingTransform());
    ASSERT_TRUE(model.transformQuick());
    EXPECT_EQ(clicks.monitorCount(), 1);

    // Application 300 is neither the program itself nor the one the text came from. Its activation
    // has to end the session and also take the click monitor away again.
    Q_EMIT workspace.applicationActivated(FakeWorkspace::application(300, u"Mail"_s));
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.showingTransform());
    EXPECT_EQ(clicks.monitorCount(), 0);
}

// The main window's menu bar: the program's menu and the draft menu, with the status menu's
// settings and quit (one command per key) and the draft's commands with their keys and
// enabling.
TEST_F(AppDelegateTest, TheMainWindowsMenuBarCarriesTheProgramsAndTheDraftsCommands)
{
    launch();
    // Found by object name, so renaming the menu bar breaks this lookup and the one in the colour
    // test.
    const auto *bar = delegate->window()->findChild<QMenuBar *>(u"mac.menuBar"_s);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    QStringList titles;
    for (const QAction *menu : bar->actions())
        titles.append(menu->text());
    // Fatal on purpose: the lines below pick the menus by position and would read past the list if
    // one were absent.
    ASSERT_EQ(titles, QStringList({u"talmora"_s, u"draft"_s}));
    const QMenu &program = *bar->actions().at(0)->menu();
    const QMenu &draft = *bar->actions().at(1)->menu();
    EXPECT_EQ(entries(program), QStringList({u"settings…"_s, u"-"_s, u"quit talmora"_s}));
    // Compares the action objects themselves. Qt treats a key that belongs to two active actions
    // as ambiguous and triggers neither, so both menus must share one action for Ctrl+Q and one
    // for the settings.
    EXPECT_EQ(item(program, u"quit talmora"_s), delegate->quitItem());
    EXPECT_EQ(item(program, u"settings…"_s), item(*delegate->menu(), u"settings…"_s));
    EXPECT_EQ(entries(draft), QStringList({u"start or stop dictation"_s, u"-"_s, u"rewrite"_s,
                                           u"shorten, translate…"_s, u"rewrite selected text…"_s,
                                           u"copy draft"_s, u"insert into the last app"_s}));
    // The last row expects an empty sequence, meaning that the dictation entry must show no key.
    const std::array<std::pair<QString, QKeySequence>, 5> keys{{
        {u"rewrite"_s, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {u"shorten, translate…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        {u"copy draft"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {u"insert into the last app"_s, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {u"start or stop dictation"_s, QKeySequence()},
    }};
    for (const auto &[title, key] : keys)
        EXPECT_EQ(item(draft, title)->shortcut(), key) << title.toStdString();

    // An empty draft has nothing to copy or shorten; one with text has.
    EXPECT_FALSE(item(draft, u"copy draft"_s)->isEnabled());
    EXPECT_FALSE(item(draft, u"shorten, translate…"_s)->isEnabled());
    EXPECT_TRUE(item(draft, u"start or stop dictation"_s)->isEnabled());
    EXPECT_TRUE(item(draft, u"rewrite selected text…"_s)->isEnabled());
    delegate->model().setDraft(u"hello there"_s);
    // Gives the changed draft a turn of the event loop to reach the enabled states of the menu.
    QCoreApplication::processEvents();
    EXPECT_TRUE(item(draft, u"copy draft"_s)->isEnabled());
    EXPECT_TRUE(item(draft, u"shorten, translate…"_s)->isEnabled());

    item(draft, u"start or stop dictation"_s)->trigger();
    item(draft, u"rewrite selected text…"_s)->trigger();
    // The draft menu sends the selection to the palette, while the tray menu's "rewrite selected
    // text" goes to the quick panel. The two entries have similar titles but make different calls.
    EXPECT_EQ(operations.calls, QStringList({u"toggleDictation"_s, u"transformInPalette"_s}));
}

// The window with its menu bar, light and dark, under TALMORA_RENDER_DIR: the bar takes the
// window's colours (never a light strip on a dark window) and its titles stand out from it.
TEST_F(AppDelegateTest, TheMenuBarFollowsTheWindowsColours)
{
    // The palette belongs to the whole application. The guard puts it back even when a fatal
    // assertion leaves the test early, so later tests keep the original colours.
    const QPalette original = QApplication::palette();
    const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
    for (const bool dark : {false, true}) {
        QApplication::setPalette(test::appearancePalette(original, dark));
        // launch() would build the second delegate before it destroyed the first, so the old one
        // is removed beforehand and two never share the fakes.
        delegate.reset();
        launch();
        MainWindow &window = *delegate->window();
        const auto *bar = window.findChild<QMenuBar *>(u"mac.menuBar"_s);
        ASSERT_TRUE(bar);
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage();
        // With the variable unset no picture is written, and the checks below run all the same.
        if (const QString folder = qEnvironmentVariable("TALMORA_RENDER_DIR"); !folder.isEmpty())
            picture.save(folder + (dark ? u"/main-window-menu-bar-dark.png"_s
                                        : u"/main-window-menu-bar-light.png"_s));
        const QRect area = bar->geometry();
        // Samples one pixel at mid-height, 4 pixels in from the bar's right end, well away from
        // the titles at the left. lightnessF() runs from 0 for black to 1 for white.
        const double background =
            QColor(picture.pixel(area.right() - 4, area.center().y())).lightnessF();
        EXPECT_EQ(background < 0.5, dark) << "bar lightness " << background;
        // Counts pixels in the first 120 columns whose lightness is more than 0.4 away from the
        // background. On a bar of 0.95, text of 0.2 differs by 0.75 and counts, while pale text of
        // 0.6 differs by 0.35 and does not.
        int inked = 0;
        for (int x = area.left(); x < area.left() + 120; ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                inked += std::abs(QColor(picture.pixel(x, y)).lightnessF() - background) > 0.4;
        EXPECT_GT(inked, 20) << "the titles do not stand out, dark " << dark;
        // The second picture shows the bar at the window's smallest size, where crowding would
        // show first. It is only saved and nothing is asserted on it.
        window.resize(window.minimumSize());
        QCoreApplication::processEvents();
        if (const QString folder = qEnvironmentVariable("TALMORA_RENDER_DIR"); !folder.isEmpty())
            window.grab().save(folder + (dark ? u"/main-window-menu-bar-minimum-dark.png"_s
                                              : u"/main-window-menu-bar-minimum-light.png"_s));
    }
}

// Ctrl+Q, pressed as a person presses it, quits from each window of the program through the
// quit guard: a paste still pending asks first, and keeping the program open keeps it.
struct QuitKeyCase
{
    const char *name;
    // "main" and "settings" pick those windows; front() takes other values to mean the palette
    // window.
    const char *window;
    bool pastePending;
};

class QuitKey : public AppDelegateTest, public ::testing::WithParamInterface<QuitKeyCase>
{
protected:
    // Opens the window named by the case and returns it without waiting. The test itself waits
    // until that window is active.
    QWidget *front()
    {
        const std::string window = GetParam().window;
        if (window == "main") {
            delegate->showMainWindow();
            return delegate->window();
        }
        // The other windows with the main window closed: its menu bar cannot answer for them.
        delegate->window()->close();
        // The settings and palette branches run with the main window already closed, so a quit
        // seen there came through the window under test.
        if (window == "settings") {
            delegate->showSettingsWindow();
            return delegate->settingsWindow();
        }
        // The palette window appears only with a transform session, and that needs a draft with
        // text.
        delegate->model().setDraft(u"hello there"_s);
        delegate->model().prepareDraftTransform();
        return delegate->paletteWindow();
    }
};

TEST_P(QuitKey, QuitsThroughTheQuitGuard)
{
    // The keys go through a real X server and reach whichever window has the focus, so both the
    // server and a window manager have to be there.
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    launch();
    QWidget *window = front();
    ASSERT_TRUE(window);
    // Keys sent before the window is active would land in another window, so activation is waited
    // for first.
    TALMORA_ASSERT_EVENTUALLY(QApplication::activeWindow() == window, 10000);
    pastePending = GetParam().pastePending;
    alertAnswer = 0; // keep talmora open

    ASSERT_TRUE(sendKey(XK_Control_L, true));
    ASSERT_TRUE(sendKey(XK_q, true));
    // Keeps the chord down for 150 ms while events are handled, as a real key press would, and
    // then releases in reverse order.
    QTest::qWait(150);
    ASSERT_TRUE(sendKey(XK_q, false));
    ASSERT_TRUE(sendKey(XK_Control_L, false));

    if (GetParam().pastePending) {
        TALMORA_ASSERT_EVENTUALLY_EQ(alerts.size(), 1u, 10000);
        EXPECT_EQ(alerts[0].message, u"talmora is still pasting"_s);
        // The alert was answered with "keep talmora open". The extra 200 ms give a quit that
        // wrongly went ahead time to show up in the count.
        QTest::qWait(200);
        EXPECT_EQ(terminations, 0);
    } else {
        TALMORA_ASSERT_EVENTUALLY_EQ(terminations, 1, 10000);
        EXPECT_TRUE(alerts.empty());
    }
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
constexpr QuitKeyCase quitKeyCases[] = {
    {"FromTheMainWindow", "main", false},
    {"FromTheSettingsWindow", "settings", false},
    {"FromThePaletteWindow", "palette", false},
    {"WithAPendingPasteFromTheMainWindow", "main", true},
    {"WithAPendingPasteFromTheSettingsWindow", "settings", true},
};
INSTANTIATE_TEST_SUITE_P(AppDelegate, QuitKey, ::testing::ValuesIn(quitKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, EachSectionCommandShowsItsSection)
{
    launch();
    MainWindow *window = delegate->window();
    // Launch leaves the window on the draft, so history comes first and draft last: each step then
    // has to change the section.
    for (const MainSection section :
         {MainSection::history, MainSection::notes, MainSection::draft}) {
        window->close();
        // Adds the section's number to Qt::Key_0, so a section numbered 2 is expected on Ctrl+2.
        const QKeySequence key(
            QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + section.shortcutNumber())));
        QAction *command = nullptr;
        // The command is looked up among the window's actions by its key, so a wrong or absent key
        // fails at the assertion below instead of going unnoticed.
        for (QAction *action : window->actions())
            if (action->shortcut() == key)
                command = action;
        ASSERT_NE(command, nullptr) << section.toRaw().toStdString();
        EXPECT_EQ(command->text(), section.label());
        command->trigger();
        EXPECT_EQ(delegate->nav().section(), section);
        EXPECT_TRUE(window->isVisible());
    }
}

// The pill's "edit in talmora" and "Open notes", and bringing in selected text, open the window
// on their sections.
TEST_F(AppDelegateTest, ThePillAndTheMenuOpenTheWindowOnTheirSection)
{
    launch();
    MainWindow *window = delegate->window();
    window->close();
    // Calls the pill's callback directly, which tests the delegate's connection without having to
    // click on a card.
    delegate->pill()->onOpenMeeting();
    EXPECT_EQ(delegate->nav().section(), MainSection::notes);
    EXPECT_TRUE(window->isVisible());

    window->close();
    delegate->pill()->onOpen();
    EXPECT_EQ(delegate->nav().section(), MainSection::draft);
    EXPECT_TRUE(window->isVisible());

    // Moves away from the draft first. Otherwise the window would already be on the expected
    // section and the check would prove nothing.
    delegate->nav().setSection(MainSection::history);
    window->close();
    item(*delegate->menu(), u"bring in selected text"_s)->trigger();
    EXPECT_EQ(delegate->nav().section(), MainSection::draft);
    EXPECT_TRUE(window->isVisible());
}

// The menu's screenshot command brings the main window forward with the reply page as its
// window-modal sheet; cancelling the page closes it and leaves the window.
TEST_F(AppDelegateTest, TheScreenshotCommandOpensTheReplyPageOnTheMainWindow)
{
    launch();
    MainWindow *window = delegate->window();
    window->close();
    item(*delegate->menu(), u"reply to a screenshot…"_s)->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(delegate->model().showingScreenshot());
    // Watches for the page's destruction: the wait after cancel() ends once this pointer has
    // turned null.
    QPointer<ScreenshotReplyView> page = window->screenshotPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    // Window-modal with the main window as its parent: the page blocks that window and not the
    // program's other ones.
    EXPECT_EQ(page->windowModality(), Qt::WindowModal);
    EXPECT_EQ(page->parentWidget(), window);

    page->cancel();
    TALMORA_ASSERT_EVENTUALLY(!page, 10000);
    EXPECT_FALSE(delegate->model().showingScreenshot());
    EXPECT_TRUE(window->isVisible());

    // A second showing is a page made afresh.
    item(*delegate->menu(), u"reply to a screenshot…"_s)->trigger();
    ASSERT_TRUE(window->screenshotPage());
    EXPECT_TRUE(window->screenshotPage()->isVisible());
}

// The pill's submenu shows its settings when it opens and changes them, which the pill keeps.
TEST_F(AppDelegateTest, ThePillsChoicesFollowAndChangeItsSettings)
{
    // Seeded before launch, because the pill takes its place from the stored setting when it
    // starts.
    localDefaults()->setValue(u"pill.placement"_s, u"bottom"_s);
    launch();
    PillController *pill = delegate->pill();
    ASSERT_TRUE(pill);
    // Announces the menu as opening, which makes the delegate bring its check marks up to date,
    // then returns them in the order idle, notch, bottom.
    const auto checks = [this] {
        Q_EMIT delegate->menu()->aboutToShow();
        return std::array{delegate->idlePillItem()->isChecked(), delegate->notchItem()->isChecked(),
                          delegate->bottomItem()->isChecked()};
    };
    // Nothing was stored for the idle pill, so its first value here is the default: shown.
    EXPECT_EQ(checks(), (std::array{true, false, true}));

    delegate->notchItem()->trigger();
    EXPECT_EQ(pill->placement(), PillPlacement::notch);
    EXPECT_EQ(localDefaults()->text(u"pill.placement"_s), u"notch"_s);
    // The two places are one choice: choosing one clears the other at once, and choosing the
    // chosen one again keeps it.
    EXPECT_TRUE(delegate->notchItem()->isChecked());
    EXPECT_FALSE(delegate->bottomItem()->isChecked());
    // An ordinary checkable action would lose its mark on this second trigger, and then neither
    // place would be chosen.
    delegate->notchItem()->trigger();
    EXPECT_TRUE(delegate->notchItem()->isChecked());
    EXPECT_EQ(pill->placement(), PillPlacement::notch);
    delegate->idlePillItem()->trigger();
    EXPECT_FALSE(pill->idleVisible());
    EXPECT_EQ(localDefaults()->boolean(u"pill.idle"_s), false);
    EXPECT_EQ(checks(), (std::array{false, true, false}));

    // Undoes both changes, which shows that each switch works in both directions and that the
    // stored place follows.
    delegate->bottomItem()->trigger();
    delegate->idlePillItem()->trigger();
    EXPECT_EQ(checks(), (std::array{true, false, true}));
    EXPECT_EQ(localDefaults()->text(u"pill.placement"_s), u"bottom"_s);
}

// The pill follows the operation from launch: its card shows while a dictation runs.
TEST_F(AppDelegateTest, ThePillShowsTheDictationsCard)
{
    launch();
    PillController *pill = delegate->pill();
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->phase(), PillController::Phase::idle());
    operations.begin(OperationKind::dictation, Phase::preparing);
    // The pill follows in the same call as the operation's change; no event loop runs between the
    // two lines.
    EXPECT_EQ(pill->phase(), PillController::Phase::preparing());
    operations.setPhase(Phase::listening);
    EXPECT_EQ(pill->phase(), PillController::Phase::listening());
    EXPECT_TRUE(pill->isPresented());
    ASSERT_TRUE(pill->panel());
    EXPECT_TRUE(pill->panel()->isVisible());
}

// The model's meeting session on a recorder of the test's; the microphone access and the
// notes wait until the test lets them go on, so every phase can be seen from the menu.
class MeetingMenu : public AppDelegateTest
{
protected:
    void SetUp() override
    {
        // The base class installs the fakes and has to run before anything that relies on them.
        AppDelegateTest::SetUp();
        // Activates an account in the store before a session uses it. A failure here would
        // otherwise surface later as a puzzling meeting error.
        ASSERT_TRUE(store.activate(u"https://service.example|user-a"_s));
    }

    // Does what launch() does, in the same order, but with a real MeetingSession made by the
    // model's factory hook. Only the session's surroundings are fakes. A change to launch()
    // probably belongs here as well.
    MeetingSession &launchWithMeeting()
    {
        AppDelegate::Environment given = environment();
        given.model.makeMeeting = [this](AppModel &) {
            MeetingSession::Environment session;
            session.accountData = &store;
            session.language = [] { return SpokenLanguage::english(); };
            // A successful result without a value: no particular microphone is named and no error
            // is reported.
            session.microphone = [] {
                return std::expected<std::optional<QByteArray>, QString>(std::nullopt);
            };
            // Suspends until the test opens the gate, which holds the session in its starting
            // phase. A coroutine lambda's captures live in the lambda object, so that object has
            // to outlast the suspended task.
            session.microphoneAccess = [this]() -> QCoro::Task<bool> {
                co_await qCoro(&accessGate, &test::Gate::opened);
                co_return true;
            };
            // The session shares ownership of the recorder with the fixture, which keeps it
            // reachable for sending updates and counting starts and finishes.
            session.makeRecorder = [this](MeetingRecording::UpdateHandler onUpdate,
                                          MeetingRecording::EndHandler onEnded) {
                recorder =
                    std::make_shared<FakeMeetingRecording>(std::move(onUpdate), std::move(onEnded));
                return std::shared_ptr<MeetingRecording>(recorder);
            };
            // Two layers: the outer function may fail with a text, and the function it returns is
            // the coroutine that writes the notes. The notes gate holds that coroutine back, so
            // the writing phase lasts as long as the test wants.
            session.makeTransform = [this]() -> std::expected<MeetingSession::Transform, QString> {
                return [this](QString, QString, std::optional<QString>, std::stop_token)
                           -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
                    co_await qCoro(&notesGate, &test::Gate::opened);
                    co_return u"Weekly sync\n\nWe reviewed the budget."_s;
                };
            };
            session.now = [] { return QDateTime::currentDateTimeUtc(); };
            // Keeps real system events on the test machine from reaching the session.
            session.observeSystemEvents = false;
            return std::make_unique<MeetingSession>(session);
        };
        delegate = std::make_unique<AppDelegate>(std::move(given));
        operations.model = &delegate->model();
        delegate->setUpAfterLaunch();
        return delegate->model().meeting();
    }

    void expectItem(const QString &title, bool enabled)
    {
        // The title and enabling are refreshed when the menu is about to show, so the signal comes
        // before the reading.
        Q_EMIT delegate->menu()->aboutToShow();
        EXPECT_EQ(delegate->meetingItem()->text(), title);
        EXPECT_EQ(delegate->meetingItem()->isEnabled(), enabled);
    }

    // Must be declared before store, whose file path is taken from it.
    QTemporaryDir storeFolder;
    AccountDataStore store{storeFolder.filePath(u"account.sqlite"_s)};
    test::Gate accessGate;
    test::Gate notesGate;
    // Null until a session has asked for a recorder, which cannot happen while the access gate is
    // closed.
    std::shared_ptr<FakeMeetingRecording> recorder;
};

TEST_F(MeetingMenu, StartsCancelsAndStopsTheMeetingByItsPhase)
{
    // This local is the real session and hides the fixture's fake of the same name.
    MeetingSession &meeting = launchWithMeeting();
    expectItem(u"start meeting notes"_s, true);
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora menu"_s);

    delegate->meetingItem()->trigger();
    ASSERT_EQ(meeting.phase(), MeetingSession::Phase::starting);
    expectItem(u"cancel meeting notes"_s, true);
    // The second trigger comes while access is still pending, so it has to cancel instead of
    // starting again.
    delegate->meetingItem()->trigger();
    EXPECT_EQ(meeting.phase(), MeetingSession::Phase::idle);

    delegate->meetingItem()->trigger();
    accessGate.open();
    TALMORA_ASSERT_EVENTUALLY_EQ(meeting.phase(), MeetingSession::Phase::recording, 10000);
    expectItem(u"stop and write meeting notes"_s, true);
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora, listening to a meeting"_s);
    recorder->update({{0, u"we reviewed the budget"_s}}, QString());
    QCoreApplication::processEvents();

    delegate->meetingItem()->trigger();
    // Waits for both conditions, the phase and the recorder's finish, because they need not become
    // true at the same moment.
    TALMORA_ASSERT_EVENTUALLY(
        meeting.phase() == MeetingSession::Phase::writing && recorder->finishes == 1, 10000);
    expectItem(u"writing meeting notes…"_s, false);
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora menu"_s);
    // Called directly because the menu entry is disabled now, and trigger() does nothing on a
    // disabled action. This reaches the delegate's own check of the phase.
    delegate->toggleMeeting();
    EXPECT_EQ(meeting.phase(), MeetingSession::Phase::writing) << "writing is left to finish";
    EXPECT_EQ(recorder->starts, 1);

    notesGate.open();
    TALMORA_ASSERT_EVENTUALLY_EQ(meeting.phase(), MeetingSession::Phase::idle, 10000);
    expectItem(u"start meeting notes"_s, true);
}

struct MenuStateCase
{
    const char *name;
    std::optional<Phase> phase; // none: no operation yet
    OperationKind kind;
    // A null pointer and an empty string are different cases: the first leaves the fake without a
    // result, the second gives it an empty one. Neither may enable "insert again".
    const char *resultText; // nullptr: no result
    const char *dictateTitle;
    bool dictateEnabled;
    bool startersEnabled; // voice command and rewrite selected text
    bool insertAgainEnabled;
};

class MenuState : public AppDelegateTest, public ::testing::WithParamInterface<MenuStateCase>
{
};

// Two rows are easy to misread. Listening for a transform shows "stop dictation", since only a
// command has a title of its own, and a result that is ready to insert stays unavailable while an
// operation is in progress.
constexpr MenuStateCase menuStateCases[] = {
    {"noOperation", std::nullopt, OperationKind::dictation, nullptr, "start dictation", true, true,
     false},
    {"atRestWithResult", Phase::atRest, OperationKind::dictation, "hello", "start dictation", true,
     true, true},
    {"atRestWithEmptyResult", Phase::atRest, OperationKind::dictation, "", "start dictation", true,
     true, false},
    {"preparing", Phase::preparing, OperationKind::dictation, "hello", "cancel setup", true, false,
     false},
    {"listeningToADictation", Phase::listening, OperationKind::dictation, "hello", "stop dictation",
     true, false, false},
    {"listeningToACommand", Phase::listening, OperationKind::command, "hello", "stop voice command",
     true, false, false},
    {"listeningToATransform", Phase::listening, OperationKind::transform, nullptr, "stop dictation",
     true, false, false},
    {"processing", Phase::processing, OperationKind::dictation, "hello", "finishing…", false, false,
     false},
    {"inserting", Phase::inserting, OperationKind::dictation, "hello", "finishing…", false, false,
     false},
};

TEST_P(MenuState, FollowsTheOperationWhenTheMenuOpens)
{
    const MenuStateCase &row = GetParam();
    launch();
    if (row.phase)
        operations.begin(row.kind, *row.phase);
    if (row.resultText)
        operations.result = QString::fromUtf8(row.resultText);
    // The delegate reads the prepared phase and result at this point, so both have to be in place
    // before the signal.
    Q_EMIT delegate->menu()->aboutToShow();

    EXPECT_EQ(delegate->dictateItem()->text(), QString::fromUtf8(row.dictateTitle));
    EXPECT_EQ(delegate->dictateItem()->isEnabled(), row.dictateEnabled);
    EXPECT_EQ(delegate->commandItem()->text(), u"start voice command"_s);
    EXPECT_EQ(delegate->commandItem()->isEnabled(), row.startersEnabled);
    EXPECT_EQ(delegate->transformItem()->isEnabled(), row.startersEnabled);
    EXPECT_EQ(delegate->insertLastItem()->isEnabled(), row.insertAgainEnabled);
    EXPECT_EQ(delegate->meetingItem()->text(), u"start meeting notes"_s);
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, MenuState, ::testing::ValuesIn(menuStateCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One binding and the key and modifiers that a menu should show for it. An empty expectedKey means
// that the binding has no key a menu can show.
struct KeyEquivalentCase
{
    const char *name;
    bool bound;
    quint16 key;
    quint64 modifiers;
    const char *character;
    const char *expectedKey;
    quint64 expectedModifiers;
};

class KeyEquivalentTable : public ::testing::TestWithParam<KeyEquivalentCase>
{
};

constexpr quint64 ctrlAlt = Modifier::ctrl | Modifier::alt;

// A single character is put in lower case, so "C" gives "c", and "Space" gives " ". Other named
// keys such as "Esc" or "Right Ctrl" give an empty key, yet the modifiers pass through unchanged:
// Esc with Shift still yields Shift.
constexpr KeyEquivalentCase keyEquivalentCases[] = {
    {"unbound", false, 0, 0, "", "", 0},
    {"letterInLowerCase", true, 8, ctrlAlt, "C", "c", ctrlAlt},
    {"symbol", true, 43, Modifier::super, ",", ",", Modifier::super},
    {"space", true, 49, Modifier::ctrl | Modifier::shift, "Space", " ",
     Modifier::ctrl | Modifier::shift},
    {"fnRoleKeepsItsMask", true, 62, 0, "Right Ctrl", "", 0},
    {"namedKeyHasNoKey", true, 53, Modifier::shift, "Esc", "", Modifier::shift},
};

TEST_P(KeyEquivalentTable, FromTheBinding)
{
    const KeyEquivalentCase &row = GetParam();
    // Left empty for the unbound row, which has to give the empty key with no modifiers.
    std::optional<Shortcuts::Binding> binding;
    if (row.bound)
        binding = Shortcuts::Binding{row.key, row.modifiers, QString::fromUtf8(row.character)};
    EXPECT_EQ(
        AppDelegate::keyEquivalent(binding),
        (AppDelegate::KeyEquivalent{QString::fromUtf8(row.expectedKey), row.expectedModifiers}));
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, KeyEquivalentTable, ::testing::ValuesIn(keyEquivalentCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, TheMenuShowsEachShortcutButNotTheDictationKey)
{
    launch();
    Shortcuts::Bindings bindings = delegate->shortcuts().bindings();
    bindings[Action::dictate] = {49, Modifier::ctrl | Modifier::shift, u"Space"_s};
    bindings[Action::command] = {8, ctrlAlt, u"C"_s};
    // Removes the binding altogether, so the entry must lose its shortcut instead of falling back
    // to a default.
    bindings.erase(Action::insertLast);
    delegate->shortcuts().setBindings(bindings);
    Q_EMIT delegate->menu()->aboutToShow();

    // The dictation key is held or pressed twice, which a menu shortcut cannot express. The entry
    // therefore shows none, although the action is bound, and explains the gesture in its tool
    // tip.
    EXPECT_TRUE(delegate->dictateItem()->shortcut().isEmpty());
    EXPECT_EQ(delegate->keyEquivalentOf(delegate->dictateItem()), AppDelegate::KeyEquivalent{});
    EXPECT_EQ(delegate->commandItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    EXPECT_EQ(delegate->keyEquivalentOf(delegate->commandItem()),
              (AppDelegate::KeyEquivalent{u"c"_s, ctrlAlt}));
    // This binding was not touched, so the default shows that the new set replaced only the edited
    // ones.
    EXPECT_EQ(delegate->transformItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    EXPECT_TRUE(delegate->insertLastItem()->shortcut().isEmpty());
    // The hint has to name the new chord, Ctrl+Shift+Space, and no longer Right Ctrl.
    EXPECT_EQ(delegate->dictateItem()->toolTip(),
              u"press and hold Ctrl+Shift+Space to talk; release to finish double-press "
              u"Ctrl+Shift+Space for "
              "hands-free; double-press again to finish"_s);
}

struct StatusCase
{
    const char *name;
    AppModel::CaptureState state;
    bool meetingRecording;
    const char *symbol;
    const char *label;
};

class StatusTable : public ::testing::TestWithParam<StatusCase>
{
};

// The capture state is considered before the meeting, whose label appears only when capture is
// idle. The busy rows share one symbol, so the label is what tells them apart.
constexpr StatusCase statusCases[] = {
    {"idle", AppModel::CaptureState::idle, false, "waveform", "talmora menu"},
    {"meeting", AppModel::CaptureState::idle, true, "waveform.circle.fill",
     "talmora, listening to a meeting"},
    {"preparing", AppModel::CaptureState::preparing, false, "waveform.circle.fill",
     "talmora, setting up dictation"},
    {"recordingWinsOverMeeting", AppModel::CaptureState::recording, true, "waveform.circle.fill",
     "talmora, recording"},
    {"finishing", AppModel::CaptureState::finishing, false, "waveform.circle.fill",
     "talmora, finishing dictation"},
};

TEST_P(StatusTable, SymbolAndLabel)
{
    // Both functions are static, so the table needs neither a delegate nor the fakes.
    const StatusCase &row = GetParam();
    EXPECT_EQ(AppDelegate::statusSymbol(row.state, row.meetingRecording),
              QString::fromUtf8(row.symbol));
    EXPECT_EQ(AppDelegate::statusLabel(row.state, row.meetingRecording),
              QString::fromUtf8(row.label));
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, StatusTable, ::testing::ValuesIn(statusCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, TheStatusItemFollowsTheCaptureState)
{
    launch();
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora menu"_s);
    // The tool tip is checked right after each change and without opening the menu: the tray
    // symbol is visible all the time and cannot wait for aboutToShow.
    operations.begin(OperationKind::dictation, Phase::listening);
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora, recording"_s);
    operations.setPhase(Phase::processing);
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora, finishing dictation"_s);
    operations.setPhase(Phase::atRest);
    EXPECT_EQ(delegate->statusItem()->toolTip(), u"talmora menu"_s);
}

TEST_F(AppDelegateTest, MenuActionsReachTheOperations)
{
    launch();
    operations.result = u"hello"_s;
    // Enables "insert again" now that there is a result. On a disabled entry trigger() would do
    // nothing and the call would be absent from the list.
    Q_EMIT delegate->menu()->aboutToShow();
    delegate->dictateItem()->trigger();
    delegate->transformItem()->trigger();
    delegate->insertLastItem()->trigger();
    delegate->commandItem()->trigger();
    // With its command listening, the same command() call now has to stop it, where the trigger
    // above started one.
    operations.setPhase(Phase::listening);
    delegate->command();
    EXPECT_EQ(operations.calls,
              QStringList({u"toggleDictation"_s, u"transformInQuickPanel"_s, u"insertAgain"_s,
                           u"startCommand"_s, u"stopListening"_s}));
}

TEST_F(AppDelegateTest, HoldingTheDictationKeyStartsAndReleasingStops)
{
    launch();
    holdDictationKey();
    ASSERT_EQ(operations.calls, QStringList({u"startDictation"_s}));
    // The delegate remembers which operation the key started. The release is matched against this
    // id, not just against whatever is running.
    EXPECT_EQ(delegate->heldDictationID(), operations.id());
    EXPECT_TRUE(delegate->model().dictationHeld());

    // The release is meant for a dictation that is already listening, so the fake is moved on from
    // its setup first.
    operations.setPhase(Phase::listening);
    delegate->handleShortcut(Action::dictate, false);
    EXPECT_EQ(operations.calls, QStringList({u"startDictation"_s, u"stopListening"_s}));
    EXPECT_FALSE(delegate->heldDictationID());
    EXPECT_FALSE(delegate->model().dictationHeld());
}

// Right Ctrl is also the right hand's Ctrl: what it does with another key, a button or the
// wheel within the first 0.3 s starts nothing at all, though the gesture's hold began at 0.1 s.
struct HeldAloneCase
{
    const char *name;
    // What happens 0.2 s after Right Ctrl went down, on the desktop's keys and pointer.
    std::vector<KeyEvent> meanwhile;
    bool starts;
};

// A modifier key reports itself as a change of flags: the Ctrl flag is set while the key is down
// and gone in the event for its release.
KeyEvent rightCtrl(bool isDown)
{
    KeyEvent event;
    event.type = KeyEvent::Type::flagsChanged;
    event.keyCode = Shortcuts::rightControlKey;
    event.isDown = isDown;
    event.modifierFlags = isDown ? quint64(Modifier::ctrl) : 0;
    return event;
}

// Something done while Ctrl is down, so the event carries the Ctrl flag. Button events use the
// same helper with unknownKey, as no key belongs to them.
KeyEvent withCtrl(KeyEvent::Type type, quint16 key)
{
    KeyEvent event;
    event.type = type;
    event.keyCode = key;
    event.modifierFlags = Modifier::ctrl;
    return event;
}

// const and not constexpr, because the rows hold std::vector values that own memory.
const HeldAloneCase heldAloneCases[] = {
    {"heldAloneStarts", {}, true},
    {"aLetterEndsItSilently", {withCtrl(KeyEvent::Type::keyDown, 8)}, false},
    {"aButtonOrTheWheelEndsItSilently",
     {withCtrl(KeyEvent::Type::buttonDown, KeyEvent::unknownKey)},
     false},
    {"aReleaseEndsItSilently", {rightCtrl(false)}, false},
};

class HeldAlone : public AppDelegateTest, public ::testing::WithParamInterface<HeldAloneCase>
{
};

TEST_P(HeldAlone, TheSharedDictationKeyStartsOnlyOnceHeldAlone)
{
    launch();
    // Enters through the key monitor and not through handleShortcut(), so the recognition of Right
    // Ctrl in the shortcuts is tested as well.
    keyMonitor.sendGlobal(rightCtrl(true));
    clock->advance(0.2);
    EXPECT_TRUE(operations.calls.isEmpty()) << "nothing starts before 0.3 s";
    for (const KeyEvent &event : GetParam().meanwhile)
        keyMonitor.sendGlobal(event);
    // Brings the time since the press to 0.2 + 0.2 = 0.4 s, past the 0.3 s that the key has to be
    // held alone.
    clock->advance(0.2);
    EXPECT_EQ(operations.calls,
              GetParam().starts ? QStringList({u"startDictation"_s}) : QStringList());
    EXPECT_EQ(delegate->model().dictationHeld(), GetParam().starts);
    EXPECT_FALSE(delegate->holdPending());
    keyMonitor.sendGlobal(rightCtrl(false));
    // Leaves a full second for anything late. A start that was called off must neither happen
    // after all nor turn into the hint for a lone tap.
    clock->advance(1.0);
    EXPECT_EQ(operations.calls.contains(u"startDictation"_s), GetParam().starts);
    EXPECT_FALSE(delegate->pill()->shortcutHintVisible());
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, HeldAlone, ::testing::ValuesIn(heldAloneCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, AChordDictationKeyStartsAtTheHoldThreshold)
{
    launch();
    Shortcuts::Bindings bindings = delegate->shortcuts().bindings();
    bindings[Action::dictate] = {49, Modifier::ctrl | Modifier::shift, u"Space"_s};
    delegate->shortcuts().setBindings(bindings);
    delegate->handleShortcut(Action::dictate, true);
    // A chord waits only for the gesture's own threshold. The longer delay is for a key that also
    // serves as a plain modifier, so reaching this shorter time has to be enough.
    clock->advance(DictationGesture::holdThreshold + 0.01);
    EXPECT_EQ(operations.calls, QStringList({u"startDictation"_s}));
}

TEST_F(AppDelegateTest, AReleaseAfterTheDictationWasCancelledStopsNothing)
{
    launch();
    holdDictationKey();
    operations.setPhase(Phase::listening);
    delegate->dictateItem()->trigger(); // the model cancels the setup...
    operations.cancel();                // ...and the operation comes to rest
    EXPECT_FALSE(delegate->heldDictationID());
    // The new dictation is listening too, so a release that looked only at the phase would stop
    // it. Only the remembered id tells the two apart.
    operations.begin(OperationKind::dictation, Phase::listening); // another one runs
    delegate->handleShortcut(Action::dictate, false);
    EXPECT_FALSE(operations.calls.contains(u"stopListening"_s));
}

TEST_F(AppDelegateTest, ALoneTapShowsTheGestureHint)
{
    launch();
    delegate->handleShortcut(Action::dictate, true);
    // 0.02 s is too short to count as a hold. The hint still has to wait until the time for a
    // second press has run out, as this could be the first half of a double press.
    clock->advance(0.02);
    delegate->handleShortcut(Action::dictate, false);
    clock->advance(DictationGesture::secondPressWindow + 0.01);
    EXPECT_EQ(delegate->model().message(), delegate->gestureHint());
    EXPECT_TRUE(operations.calls.isEmpty());
    EXPECT_TRUE(delegate->pill()->shortcutHintVisible());
}

TEST_F(AppDelegateTest, ALoneTapWhileBusyShowsNoPillHint)
{
    launch();
    operations.begin(OperationKind::command, Phase::listening);
    // Hands over the gesture's outcome directly, without going through presses and the clock. The
    // message is still set, but the pill must go on showing the running command.
    delegate->handleGestureIntent(Intent::showHint);
    EXPECT_EQ(delegate->model().message(), delegate->gestureHint());
    EXPECT_FALSE(delegate->pill()->shortcutHintVisible());
}

TEST_F(AppDelegateTest, ADoublePressTogglesHandsFree)
{
    launch();
    // The presses come at 0 and 0.07 s, each 0.02 s long, so the second falls within the window
    // for a double press. The pair has to give a single toggle, with no start from a hold in
    // between.
    for (int press = 0; press < 2; ++press) {
        delegate->handleShortcut(Action::dictate, true);
        clock->advance(0.02);
        delegate->handleShortcut(Action::dictate, false);
        clock->advance(0.05);
    }
    EXPECT_EQ(operations.calls, QStringList({u"toggleDictation"_s}));
}

TEST_F(AppDelegateTest, TheCommandShortcutWhileADictationRunsStoresNothing)
{
    launch();
    operations.begin(OperationKind::dictation, Phase::listening);
    delegate->handleShortcut(Action::command, true);
    EXPECT_EQ(operations.calls, QStringList({u"startCommand"_s}));
    // The start was asked for, but the running operation is still the dictation, so no held
    // command may be remembered. The release then has nothing to stop and the list of calls does
    // not grow.
    EXPECT_FALSE(delegate->heldCommand());
    delegate->handleShortcut(Action::command, false);
    EXPECT_EQ(operations.calls, QStringList({u"startCommand"_s}));
}

// The hot key itself, through the shortcuts, starts the command; its release stops it.
TEST_F(AppDelegateTest, TheCommandHotKeyHoldsAVoiceCommand)
{
    launch();
    const QList<FakeHotKeys::Registration> registered = hotKeys.registered();
    // Finds the command's hot key by key code 8 and reuses the modifiers it was registered with,
    // so the test does not repeat the default chord. The iterator points into the local list
    // above, which has to stay alive.
    const auto registration = std::ranges::find_if(
        registered, [](const FakeHotKeys::Registration &r) { return r.key == 8; });
    ASSERT_NE(registration, registered.end());
    ASSERT_TRUE(hotKeys.send(8, registration->modifiers, true));
    ASSERT_EQ(operations.calls, QStringList({u"startCommand"_s}));
    ASSERT_TRUE(delegate->heldCommand());
    // The second member is the id of the operation that the key started, which ties the release to
    // this command.
    EXPECT_EQ(delegate->heldCommand()->second, *operations.id());
    operations.setPhase(Phase::listening);
    ASSERT_TRUE(hotKeys.send(8, registration->modifiers, false));
    EXPECT_EQ(operations.calls, QStringList({u"startCommand"_s, u"stopListening"_s}));
    EXPECT_FALSE(delegate->heldCommand());
}

TEST_F(AppDelegateTest, TheCancelKeyIsRegisteredOnlyWhileBusy)
{
    launch();
    // Key 53 without modifiers. A registered hot key is taken away from other programs, so it must
    // not be held while there is nothing to cancel.
    const auto escapeRegistered = [this] { return hotKeys.isRegistered(53, 0); };
    EXPECT_FALSE(escapeRegistered());
    operations.begin(OperationKind::dictation, Phase::preparing);
    EXPECT_TRUE(escapeRegistered());
    // Cancelling has to drop the pending screenshot along with the operation, which the check on
    // screenshotData() confirms.
    delegate->model().setScreenshotData(QByteArray("image"));
    ASSERT_TRUE(hotKeys.send(53, 0, true));
    EXPECT_EQ(operations.calls, QStringList({u"cancel"_s}));
    EXPECT_FALSE(delegate->model().screenshotData());
    EXPECT_FALSE(escapeRegistered());
    EXPECT_EQ(delegate->pill()->phase(), PillController::Phase::idle());
}

// A card the pill shows at rest also holds the cancel key, which only takes the card away.
TEST_F(AppDelegateTest, TheCancelKeyIsRegisteredWhileThePillShowsACard)
{
    launch();
    const auto escapeRegistered = [this] { return hotKeys.isRegistered(53, 0); };
    PillController *pill = delegate->pill();
    // Puts a card on the pill while no operation runs. The key is then registered on account of
    // the card alone.
    pill->setPhase(PillController::Phase::error(u"no words were heard. try again."_s));
    ASSERT_TRUE(pill->isPresented());
    EXPECT_TRUE(escapeRegistered());

    ASSERT_TRUE(hotKeys.send(53, 0, true));
    // No cancel may reach the operations: there is none to cancel, and the key press is spent on
    // the card.
    EXPECT_TRUE(operations.calls.isEmpty());
    EXPECT_EQ(pill->phase(), PillController::Phase::idle());
    EXPECT_FALSE(pill->isPresented());
    EXPECT_FALSE(escapeRegistered());
}

struct SleepCase
{
    const char *name;
    OperationKind kind;
    Phase phase;
    bool cancelled;
};

class SleepTable : public AppDelegateTest, public ::testing::WithParamInterface<SleepCase>
{
};

// Preparing counts the same as listening here. A dictation that is already being processed goes
// on, and a voice command is left alone even while it listens.
constexpr SleepCase sleepCases[] = {
    {"preparingDictation", OperationKind::dictation, Phase::preparing, true},
    {"listeningDictation", OperationKind::dictation, Phase::listening, true},
    {"processingDictation", OperationKind::dictation, Phase::processing, false},
    {"listeningCommand", OperationKind::command, Phase::listening, false},
};

TEST_P(SleepTable, SleepCancelsOnlyAListeningDictation)
{
    launch();
    operations.begin(GetParam().kind, GetParam().phase);
    Q_EMIT workspace.willSleep();
    EXPECT_EQ(operations.calls.contains(u"cancel"_s), GetParam().cancelled);
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, SleepTable, ::testing::ValuesIn(sleepCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, AShortcutResetCancelsOnlyTheHeldDictation)
{
    launch();
    holdDictationKey();
    operations.setPhase(Phase::listening);
    // A reset means that the release of the held key may never arrive, so the dictation it started
    // has to be ended here.
    delegate->handleShortcutReset();
    EXPECT_EQ(operations.calls, QStringList({u"startDictation"_s, u"cancel"_s}));
    EXPECT_FALSE(delegate->model().dictationHeld());

    // This dictation was not started by a held key, so the second reset leaves it alone and the
    // count stays at 1.
    operations.begin(OperationKind::dictation, Phase::listening);
    delegate->handleShortcutReset();
    EXPECT_EQ(operations.calls.count(u"cancel"_s), 1);
}

TEST_F(AppDelegateTest, ActivationsOfOtherApplicationsBecomeThePreviousApp)
{
    launch();
    // Taken over at launch from the application that SetUp() put in front, before an activation
    // has been signalled.
    EXPECT_EQ(delegate->model().previousApp()->processIdentifier, 200);
    EXPECT_EQ(exposed, QList<qint64>({200}));

    // The program's own activation must not replace the previous app, which would otherwise become
    // the program itself. It is not passed on for accessibility either, as the list at the end
    // shows.
    Q_EMIT workspace.applicationActivated(FakeWorkspace::application(ownProcess, u"talmora"_s));
    EXPECT_EQ(delegate->model().previousApp()->processIdentifier, 200);
    Q_EMIT workspace.applicationActivated(FakeWorkspace::application(300, u"Mail"_s));
    EXPECT_EQ(delegate->model().previousApp()->processIdentifier, 300);
    EXPECT_EQ(delegate->model().previousApp()->localizedName, u"Mail"_s);
    EXPECT_EQ(exposed, QList<qint64>({200, 300}));
}

// Summary and body as the notify fake joins them. The body ends with the gesture hint for the
// default dictation key, so a change to the hint or to the default changes this text too.
const QString whereTheMenuIs =
    u"talmora is running | this desktop shows no tray icons, so talmora's menu is in its window; "
    "start talmora again to bring the window back. press and hold Right Ctrl to talk; release to "
    "finish double-press Right Ctrl for hands-free; double-press again to finish."_s;

TEST_F(AppDelegateTest, WithoutATrayOneNotificationSaysWhereTheMenuIs)
{
    // Set before launch, because this test is about what the delegate finds when it starts.
    tray.setAvailable(false);
    launch();
    EXPECT_EQ(notifications, QStringList({whereTheMenuIs}));
}

// Starting the program again is the user asking for it: the closed (or minimised) main window
// shows and comes to the front, with or without a tray; where the menu is was said at launch.
struct SecondStartCase
{
    const char *name;
    bool trayAvailable;
    bool minimised;
};

class SecondStart : public AppDelegateTest, public ::testing::WithParamInterface<SecondStartCase>
{
};

TEST_P(SecondStart, ShowsAndRaisesTheMainWindow)
{
    tray.setAvailable(GetParam().trayAvailable);
    launch();
    QPointer<MainWindow> window = delegate->window();
    ASSERT_TRUE(window);
    // Covers the two ways in which the window can be out of sight. A minimised window has to be
    // restored as well as shown, hence the separate check below.
    if (GetParam().minimised)
        window->showMinimized();
    else
        window->close();
    QCoreApplication::processEvents();
    // A copy of what was said at launch: one message without a tray and none with one. Comparing
    // with it shows that the second start added nothing in either case.
    const QStringList atLaunch = notifications;

    // An empty list stands for a later start without arguments.
    delegate->handleArguments({});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(notifications, atLaunch);
    TALMORA_ASSERT_EVENTUALLY(delegate->isWindowFront(), 10000);
}

constexpr SecondStartCase secondStartCases[] = {
    {"WithATray", true, false},
    {"WithoutATray", false, false},
    {"MinimisedWithoutATray", false, true},
};
INSTANTIATE_TEST_SUITE_P(AppDelegate, SecondStart, ::testing::ValuesIn(secondStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A sign-in callback handed over by a later start is the sign-in's: no window comes up.
TEST_F(AppDelegateTest, ACallbackFromASecondStartShowsNoWindow)
{
    launch();
    delegate->window()->close();
    QCoreApplication::processEvents();
    // Differs from the plain second start only in its argument, so it is the callback address that
    // keeps the window closed.
    delegate->handleArguments({u"talmora-apple://callback?state=abc"_s});
    EXPECT_FALSE(delegate->window()->isVisible());
}

// The tray followed: a tray that goes away while the program runs gets the one notification;
// one that comes back and goes again gets no second.
TEST_F(AppDelegateTest, ATrayThatGoesSaysOnceWhereTheMenuIs)
{
    launch();
    EXPECT_TRUE(notifications.isEmpty());
    tray.setAvailable(false);
    EXPECT_EQ(notifications, QStringList({whereTheMenuIs}));
    tray.setAvailable(true);
    tray.setAvailable(false);
    // Asking for the window by a second start must not repeat the notification either.
    delegate->handleArguments({});
    EXPECT_EQ(notifications.size(), 1);
}

TEST_F(AppDelegateTest, AShortcutInUseAtLaunchIsANotification)
{
    // Marks key 17 with Ctrl+Alt as held by another program. This has to be in place before
    // launch, when the shortcuts are registered.
    hotKeys.taken.insert({17, Modifier::ctrl | Modifier::alt});
    launch();
    EXPECT_EQ(
        notifications,
        QStringList({u"talmora could not set a shortcut | Ctrl+Alt+T is in use. choose another "
                     u"shortcut for rewrite selected text, or use the menu."_s}));
}

TEST_F(AppDelegateTest, WithATrayNoNotification)
{
    launch();
    EXPECT_TRUE(notifications.isEmpty());
}

// Quit guards.

TEST_F(AppDelegateTest, QuittingWithNothingPendingEndsAtOnce)
{
    launch();
    // No paste is pending and the meeting has nothing unsaved, so the request goes through within
    // this call.
    delegate->quit();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(AppDelegateTest, APendingPasteAsksAndKeepingTheAppOpenChangesNothing)
{
    launch();
    pastePending = true;
    // Both guards have a reason to act. The paste question comes first, and declining it ends the
    // attempt, so the meeting is not even asked to save.
    meeting.unsavedWork = true;
    alertAnswer = 0;
    EXPECT_EQ(delegate->confirmTermination(), AppDelegate::TerminateReply::terminateCancel);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, u"talmora is still pasting"_s);
    EXPECT_EQ(alerts[0].informativeText,
              u"the other app has not taken your text yet, so your clipboard is on hold. "
              "quitting now puts the old clipboard back, and a late paste would use that "
              "instead."_s);
    // The order matters as much as the wording, since an answer is the index of a button.
    EXPECT_EQ(alerts[0].buttons, QStringList({u"keep talmora open"_s, u"put it back and quit"_s}));
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(meeting.saves, 0);
    EXPECT_EQ(terminations, 0);
}

TEST_F(AppDelegateTest, APendingPasteThenAnUnsavedMeetingQuitsOnlyOnceSaved)
{
    launch();
    pastePending = true;
    meeting.unsavedWork = true;
    alertAnswer = 1;
    // Answer 1 puts the clipboard back at once, but the unsaved meeting still turns the reply into
    // "later". The program ends from the completed save, not from this call.
    EXPECT_EQ(delegate->confirmTermination(), AppDelegate::TerminateReply::terminateLater);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(meeting.saves, 1);
    EXPECT_TRUE(delegate->finishingMeetingForQuit());
    EXPECT_EQ(terminations, 0);

    meeting.finishSave();
    TALMORA_ASSERT_EVENTUALLY_EQ(terminations, 1, 10000);
    EXPECT_FALSE(delegate->finishingMeetingForQuit());
    // Still only the paste question: a save that succeeds asks nothing more.
    EXPECT_EQ(alerts.size(), 1u);
}

// A second termination signal while the alert is open: the open alert still decides.
TEST_F(AppDelegateTest, AQuitWhileTheGuardsAlertIsOpenStacksNoSecondAlert)
{
    launch();
    pastePending = true;
    alertAnswer = 0;
    // Sends the second request from inside the first alert, as a nested event loop would. It must
    // neither open another alert nor quit, and the first alert's answer of 0 still counts.
    whileAlertOpen = [this] { delegate->quit(); };
    delegate->quit();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(restores, 0);
}

TEST_F(AppDelegateTest, ASecondQuitWhileTheMeetingSavesWaitsForTheFirst)
{
    launch();
    meeting.unsavedWork = true;
    EXPECT_EQ(delegate->confirmTermination(), AppDelegate::TerminateReply::terminateLater);
    // The second request gets the same reply but joins the save already under way, so the count of
    // saves stays at 1.
    EXPECT_EQ(delegate->confirmTermination(), AppDelegate::TerminateReply::terminateLater);
    EXPECT_EQ(meeting.saves, 1);
    meeting.finishSave();
    TALMORA_ASSERT_EVENTUALLY_EQ(terminations, 1, 10000);
}

struct FailedSaveCase
{
    const char *name;
    const char *problem; // nullptr: the meeting has none
    // The text the user should read: the meeting's own problem if it has one, otherwise the
    // general sentence.
    const char *shown;
};

class FailedMeetingSave : public AppDelegateTest,
                          public ::testing::WithParamInterface<FailedSaveCase>
{
};

constexpr FailedSaveCase failedSaveCases[] = {
    {"withTheMeetingsProblem", "the disk is full.", "the disk is full."},
    {"withoutAProblem", nullptr, "talmora will stay open so your transcript can be recovered."},
};

TEST_P(FailedMeetingSave, KeepsTheAppOpenAndSaysWhy)
{
    launch();
    meeting.unsavedWork = true;
    meeting.saveSucceeds = false;
    if (GetParam().problem)
        meeting.problemText = QString::fromUtf8(GetParam().problem);
    delegate->quit();
    // The save ends without success, so quitting is called off and the alert explains why.
    meeting.finishSave();
    TALMORA_ASSERT_EVENTUALLY_EQ(alerts.size(), 1u, 10000);
    EXPECT_EQ(alerts[0].message, u"the meeting could not be saved"_s);
    EXPECT_EQ(alerts[0].informativeText, QString::fromUtf8(GetParam().shown));
    // With one button there is nothing to decide: the program stays open whatever the prepared
    // answer is.
    EXPECT_EQ(alerts[0].buttons, QStringList({u"keep talmora open"_s}));
    EXPECT_EQ(terminations, 0);
    // Has to be cleared after a failure. If it stayed set, the next quit would wait for a save
    // that is no longer running.
    EXPECT_FALSE(delegate->finishingMeetingForQuit());

    // The next quit tries again.
    delegate->quit();
    EXPECT_EQ(meeting.saves, 2);
    meeting.finishSave();
    TALMORA_ASSERT_EVENTUALLY_EQ(alerts.size(), 2u, 10000);
    EXPECT_EQ(terminations, 0);
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, FailedMeetingSave, ::testing::ValuesIn(failedSaveCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, TerminatingClosesTheMeetingStopsTheShortcutsAndGivesBackAccessibility)
{
    launch();
    // Makes sure that there were hot keys to give back; without this the check for an empty list
    // would pass even if nothing were ever registered.
    ASSERT_FALSE(hotKeys.registered().isEmpty());
    delegate->applicationWillTerminate();
    EXPECT_EQ(meeting.closes, 1);
    EXPECT_TRUE(hotKeys.registered().isEmpty());
    EXPECT_EQ(exposureEnds, 1);
}

// The application object keeps running when its last window closes: its event loop ends only
// by the test's own exit code, which a quit would replace with 0.
TEST(TalmoraApp, ClosingTheLastWindowDoesNotQuit)
{
    // The setting belongs to the application object that other tests use too, so it is remembered
    // here and restored at the end.
    const bool previous = QApplication::quitOnLastWindowClosed();
    TalmoraApp::configure();
    QWidget window;
    window.show();
    // The zero timer puts the exit off by one turn of the event loop, so that a quit set off by
    // the closing would get its chance first.
    const QMetaObject::Connection closed =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp,
                         [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(7); }); });
    // Closes the window from inside the running loop, since exec() has to be active for the
    // last-window signal to matter.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    // A limit of 20 s: exit code 9 means that the closing was never reported, and the test fails
    // instead of hanging.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(9); });
    EXPECT_EQ(QApplication::exec(), 7);
    // The connection hangs on the application, which outlives this test, and would otherwise end a
    // later test's event loop.
    QObject::disconnect(closed);
    QApplication::setQuitOnLastWindowClosed(previous);
}

} // namespace
} // namespace talmora::test
