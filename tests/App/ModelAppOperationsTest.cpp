#include "Shell/ModelAppOperations.h"
#include "App/AppFakes.h"
#include "FakeSpeechSource.h"
#include "Keychain.h"
#include "MainWindow/MainWindow.h"
#include "Model/OperationController.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Pill/PillPanel.h"
#include "Pill/PillRootView.h"
#include "Shell/AppDelegate.h"
#include "Shell/ControllerOperationControls.h"
#include "fake/FakeClickMonitor.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePasteboard.h"
#include "fake/FakePaths.h"
#include "fake/FakeSystemTray.h"
#include "fake/FakeWorkspace.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/TargetWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Xlib last: its macros break Qt headers.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

using Phase = Operations::Phase;
using Action = Shortcuts::Action;

// The delegate with the application's own pipeline: the real controller as the model's
// operations, reached by the shell through the adapter, with a fake speech source.
class ModelAppOperationsTest : public ::testing::Test
{
protected:
    static constexpr int timeout = 20'000;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Paths::install(&paths);
        NotifyCenter::install(&center);
        Keychain::install(&keychain);
        workspace.setCurrentProcess(100);
        workspace.setFrontmost(FakeWorkspace::application(200, u"Editor"_s));

        AppDelegate::Environment environment;
        environment.model.serviceURL = QUrl(u"http://127.0.0.1:9/"_s);
        environment.model.processID = 100;
        environment.model.operations = &controller;
        // This application in front: a dictation's words go to the draft.
        environment.model.frontmostApplication = [] {
            return std::optional(
                RunningApplication{100, u"com.kelvanor.talmora.mac"_s, u"talmora"_s});
        };
        environment.model.makeSpeech = [this](const AppModel::SpeechSettings &) {
            ++speechSources;
            return std::static_pointer_cast<SpeechSource>(speech);
        };
        environment.makeOperations = [this](AppModel &model) -> std::unique_ptr<AppOperations> {
            return std::make_unique<ModelAppOperations>(model, controller);
        };
        environment.makePillOperations = [this]() -> std::unique_ptr<OperationControls> {
            return std::make_unique<ControllerOperationControls>(controller);
        };
        environment.pill = PillController::Environment::live();
        environment.workspace = &workspace;
        environment.hotKeys = &hotKeys;
        environment.keyMonitor = &keyMonitor;
        environment.gestureClock = clock;
        environment.tray = &tray;
        environment.quick.clicks = &clicks;
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        delegate->setUpAfterLaunch();
    }

    void TearDown() override
    {
        delegate.reset();
        Pasteboard::install(nullptr);
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    // A dictation into the draft, listening.
    void listen(OperationKind kind = OperationKind::dictation)
    {
        OperationRequest request;
        request.kind = kind;
        ASSERT_TRUE(controller.startListening(std::move(request), speech));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() == OperationState::listening; },
                                    timeout));
    }
    bool waitForListening()
    {
        return QTest::qWaitFor([&] { return controller.state() == OperationState::listening; },
                               timeout);
    }
    bool waitForRest()
    {
        return QTest::qWaitFor([&] { return controller.state().isAtRest(); }, timeout);
    }

    // A button of the card the pill shows now.
    QAbstractButton *pillButton(const QString &name) const
    {
        PillPanel *panel = delegate->pill()->panel();
        auto *root = panel ? qobject_cast<PillRootView *>(panel->content()) : nullptr;
        QWidget *card = root ? root->card() : nullptr;
        return card ? card->findChild<QAbstractButton *>(name) : nullptr;
    }

    QTemporaryDir folder;
    FakePaths paths{folder.path()};
    FakeNotifyCenter center;
    FakeKeychain keychain;
    FakeWorkspace workspace;
    FakeClickMonitor clicks;
    FakeSystemTray tray;
    FakeHotKeys hotKeys;
    FakeKeyMonitor keyMonitor;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    OperationController controller;
    int speechSources = 0;
    std::shared_ptr<FakeSpeechSource> speech = std::make_shared<FakeSpeechSource>();
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ModelAppOperationsTest, ThePipelineEnablesTheCommandsThatStartOperations)
{
    delegate->refreshMenu();

    EXPECT_TRUE(delegate->dictateItem()->isEnabled());
    EXPECT_TRUE(delegate->commandItem()->isEnabled());
    EXPECT_TRUE(delegate->transformItem()->isEnabled());
    EXPECT_FALSE(delegate->insertLastItem()->isEnabled()); // nothing to insert yet
}

TEST_F(ModelAppOperationsTest, TheShellSeesTheControllersOperation)
{
    listen(OperationKind::command);
    delegate->refreshMenu();

    EXPECT_EQ(delegate->model().captureState(), AppModel::CaptureState::recording);
    EXPECT_EQ(delegate->dictateItem()->text(), u"stop voice command"_s);
    EXPECT_FALSE(delegate->commandItem()->isEnabled());
    EXPECT_FALSE(delegate->transformItem()->isEnabled());
}

TEST_F(ModelAppOperationsTest, StoppingFromTheMenuEndsInTheResultItCanInsertAgain)
{
    speech->finalWords = u"notes for later"_s;
    listen(OperationKind::command);

    delegate->command(); // the voice command's action stops a listening command
    ASSERT_TRUE(waitForRest());

    EXPECT_EQ(speech->finishes, 1);
    ASSERT_TRUE(controller.result());
    delegate->refreshMenu();
    EXPECT_TRUE(delegate->insertLastItem()->isEnabled());
}

// Escape cancels keeping the words: a cancel that discarded them would leave no result.
TEST_F(ModelAppOperationsTest, TheCancelKeyKeepsTheWordsHeardSoFar)
{
    listen();
    speech->speak(u"half a sentence"_s);

    delegate->handleShortcut(Action::cancel, true);
    ASSERT_TRUE(waitForRest());

    EXPECT_EQ(speech->cancels, 1);
    ASSERT_TRUE(controller.result());
    EXPECT_EQ(controller.result()->text, u"half a sentence"_s);
    EXPECT_EQ(controller.result()->message, QString(OperationController::cancelledText));
}

// The dictation key reaches the model's dictation start, and its release the controller.
TEST_F(ModelAppOperationsTest, HoldingTheDictationKeyDictatesIntoTheDraft)
{
    speech->finalWords = u"notes for later"_s;

    // Right Ctrl, held alone long enough to start.
    delegate->handleShortcut(Action::dictate, true);
    clock->advance(AppDelegate::heldAloneDelay + 0.01);
    ASSERT_TRUE(waitForListening());
    EXPECT_EQ(speechSources, 1);
    EXPECT_EQ(delegate->heldDictationID(), controller.id());

    delegate->handleShortcut(Action::dictate, false);
    ASSERT_TRUE(waitForRest());

    EXPECT_EQ(speech->finishes, 1);
    EXPECT_FALSE(delegate->model().draft().isEmpty());
    EXPECT_TRUE(delegate->model().draft().contains(u"notes for later"_s, Qt::CaseInsensitive));
}

TEST_F(ModelAppOperationsTest, TheMenuItemStartsAndStopsADictation)
{
    speech->finalWords = u"notes for later"_s;

    delegate->toggle();
    ASSERT_TRUE(waitForListening());
    delegate->refreshMenu();
    EXPECT_EQ(delegate->dictateItem()->text(), u"stop dictation"_s);

    delegate->toggle();
    ASSERT_TRUE(waitForRest());
    EXPECT_EQ(speech->finishes, 1);
}

// The pill reads and drives the application's own controller: its card follows the
// dictation, its stop reaches the controller, its result offers the words, and its copy puts
// them on the clipboard through the model.
TEST_F(ModelAppOperationsTest, ThePillDrivesTheControllersDictation)
{
    FakePasteboard board;
    Pasteboard::install(&board);
    speech->finalWords = u"notes for later"_s;
    PillController *pill = delegate->pill();
    ASSERT_TRUE(pill);
    // The result card is for a user in another application: over the program's own main
    // window the result shows there instead.
    ASSERT_TRUE(delegate->window());
    delegate->window()->close();

    delegate->model().startDictation(false);
    ASSERT_TRUE(waitForListening());
    EXPECT_EQ(pill->phase(), PillController::Phase::listening());
    QAbstractButton *stop = pillButton(u"mac.pill.stop"_s);
    ASSERT_TRUE(stop);
    stop->click();
    ASSERT_TRUE(waitForRest());
    EXPECT_EQ(speech->finishes, 1);

    ASSERT_TRUE(controller.result());
    const QUuid id = controller.result()->id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return pillButton(u"mac.pill.copy"_s); }, timeout))
        << "phase " << int(pill->phase().kind);
    pillButton(u"mac.pill.copy"_s)->click();
    EXPECT_EQ(board.plainText(), controller.result()->visibleText());
    EXPECT_EQ(pill->copied(), id);
}

// On the desktop: a dictation started through the model puts the pill on screen, and the
// application the user was typing in keeps the keyboard all along.
TEST_F(ModelAppOperationsTest, ThePillShowsDuringADictationWithoutTakingTheFocus)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    const auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Typing here"_s);
    ASSERT_TRUE(target) << target.error().toStdString();
    const std::optional<X11Window> before = activeWindow();
    ASSERT_TRUE(before);

    speech->finalWords = u"notes for later"_s;
    delegate->model().startDictation(false);
    ASSERT_TRUE(waitForListening());
    speech->speak(u"notes for later"_s);
    PillPanel *panel = delegate->pill()->panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return panel->isVisible() && panel->windowHandle() &&
                   panel->windowHandle()->isExposed();
        },
        timeout));
    QTest::qWait(300); // let the window manager act on the new window, if it would
    EXPECT_TRUE((*target)->hasFocus());
    const std::optional<X11Window> after = activeWindow();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->id, before->id);

    ASSERT_TRUE(sendKey(XK_h, true) && sendKey(XK_h, false));
    EXPECT_TRUE((*target)->waitForText(u"h"_s));

    const QString folder = QCoreApplication::applicationDirPath() + u"/pill-screens"_s;
    QDir().mkpath(folder);
    screenImage().save(folder + u"/application-listening.png"_s);
    controller.stopListening();
    ASSERT_TRUE(waitForRest());
}

} // namespace
} // namespace talmora::test
