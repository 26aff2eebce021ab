#include "App/ProgramEnvironment.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LocalHttpService.h"
#include "support/ProgramSignIn.h"
#include "support/TargetWindow.h"
#include "support/WindowPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The built program pointed at a local service that signs in and rewrites, with a GTK window
// whose field holds the text; its widgets are driven over the accessibility bus as a screen
// reader would, its keys through XTest.
class PaletteProgramTest : public ::testing::Test
{
protected:
    static constexpr int timeout = 30000;

    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(service.isListening());
        ASSERT_TRUE(AccessibleProgram::connect());
    }

    void TearDown() override
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    void scriptService()
    {
        scriptSignIn(service, u"ada@example.com"_s);
        service.script("POST", u"/v1/transform"_s,
                       ScriptedReply::json(200, {{u"text"_s, u"Hello there, friend."_s}}));
    }

    // Starts the program and waits for its main window, which takes the focus at launch.
    void start()
    {
        QProcessEnvironment environment = programEnvironment(root.path());
        environment.insert(u"TALMORA_SERVICE_URL"_s, service.url().toString());
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TALMORA_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const std::optional<X11Window> active = activeWindow();
                return active && active->title == u"talmora"_s;
            },
            timeout))
            << "the main window did not take the focus";
    }

    AccessibleProgram accessible() const { return AccessibleProgram(program.processId()); }

    // Selects the field's text and presses the transform shortcut until the quick panel is
    // there: the program may still take its own window for the one in front for a moment.
    bool openQuickPanelOnSelection(TargetWindow &target)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!target.activate() || !sendKeys({XK_Control_L, XK_a}))
                return false;
            QTest::qWait(300);
            if (!sendKeys({XK_Control_L, XK_Alt_L, XK_t}))
                return false;
            if (accessible().find(ATSPI_ROLE_PUSH_BUTTON, u"more options, press 0"_s, 5000))
                return true;
        }
        return false;
    }

    AccessibleHandle waitFor(AtspiRole role, const QString &name)
    {
        AccessibleHandle found = accessible().waitFor(role, name, timeout);
        if (!found)
            saveScreen(u"program-missing"_s);
        return found;
    }

    bool press(AtspiRole role, const QString &name, const QString &actionName = u"Press"_s)
    {
        const bool pressed = accessible().press(role, name, actionName);
        if (!pressed)
            saveScreen(u"program-missing"_s);
        return pressed;
    }

    // Signs in on the settings window's account page and allows sharing with OpenAI.
    void signInAndConsent()
    {
        ASSERT_TRUE(sendKeys({XK_Control_L, XK_comma}));
        ASSERT_TRUE(press(ATSPI_ROLE_PAGE_TAB, u"account & privacy"_s));
        // The session's keyring may still hold the account of an earlier run.
        bool signedIn = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                signedIn = bool(accessible().find(ATSPI_ROLE_LABEL, u"your account"_s, 0));
                return signedIn || accessible().find(ATSPI_ROLE_TEXT, u"email"_s, 0) != nullptr;
            },
            timeout));
        if (!signedIn) {
            ASSERT_TRUE(accessible().enter(ATSPI_ROLE_TEXT, u"email"_s, u"ada@example.com"_s));
            ASSERT_TRUE(accessible().enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
            ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));
            ASSERT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"your account"_s));
        }
        const QString consent = u"let talmora send my text to OpenAI"_s;
        const AccessibleHandle toggle = waitFor(ATSPI_ROLE_CHECK_BOX, consent);
        ASSERT_TRUE(toggle);
        // The switch answers a click, not a screen reader's toggle: it takes the focus and
        // the space bar, as from the keyboard.
        if (!AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_CHECKED)) {
            ASSERT_TRUE(accessible().focus(ATSPI_ROLE_CHECK_BOX, consent));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_FOCUSED); },
                timeout));
            ASSERT_TRUE(sendKeys({XK_space}));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleHandle toggle = waitFor(ATSPI_ROLE_CHECK_BOX, consent);
                return toggle && AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_CHECKED);
            },
            timeout));
    }

    QList<RecordedRequest> transforms() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests())
            if (request.path == u"/v1/transform"_s)
                found.append(request);
        return found;
    }

    void saveScreen(const QString &name) const { keepPicture(screenImage(), u"palette"_s, name); }

    // From the field's text, selected, to the palette's preview of polish.
    void previewPolishOf(TargetWindow &target)
    {
        ASSERT_TRUE(openQuickPanelOnSelection(target)) << "the quick panel did not open";
        ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"more options, press 0"_s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<X11Window> active = activeWindow();
                return active && active->title == u"rewrite"_s;
            },
            timeout))
            << "the palette did not become the active window";
        ASSERT_TRUE(
            press(ATSPI_ROLE_CHECK_BOX, u"polish, fix grammar, drop the filler"_s, u"Toggle"_s));
        ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"preview polish"_s));
        ASSERT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"Hello there, friend."_s));
    }

    std::unique_ptr<TargetWindow> signedInWithField()
    {
        scriptService();
        auto target =
            TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s, u"hello there friend"_s);
        EXPECT_TRUE(target) << target.error().toStdString();
        if (!target)
            return nullptr;
        start();
        signInAndConsent();
        return std::move(*target);
    }

    QTemporaryDir root;
    LocalHttpService service;
    QProcess program;
};

// Text selected in a GTK field goes to the palette (through the quick panel's "more options"),
// the chosen change is previewed, and "replace selection" puts the rewrite into the field.
TEST_F(PaletteProgramTest, TheChosenRewriteReplacesTheSelectionInAGtkField)
{
    const std::unique_ptr<TargetWindow> target = signedInWithField();
    ASSERT_TRUE(target && !HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(previewPolishOf(*target));
    ASSERT_EQ(transforms().size(), 1);
    EXPECT_TRUE(
        transforms().first().json().value(u"text"_s).toString().contains(u"hello there friend"_s));
    saveScreen(u"program-preview"_s);

    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"replace selection"_s));
    EXPECT_TRUE(target->waitForText(u"Hello there, friend."_s, std::chrono::seconds(20)))
        << "the field holds: " << target->text().toStdString();
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"replacement"_s));
    saveScreen(u"program-replaced"_s);
}

// The field's text changed after the preview: nothing is typed into it, and the palette says
// why.
TEST_F(PaletteProgramTest, AFieldThatChangedSinceTheSelectionIsLeftAlone)
{
    const std::unique_ptr<TargetWindow> target = signedInWithField();
    ASSERT_TRUE(target && !HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(previewPolishOf(*target));

    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(sendKeys({XK_End}) && sendKeys({XK_s}));
    ASSERT_TRUE(target->waitForText(u"hello there friends"_s))
        << "the field holds: " << target->text().toStdString();
    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"replace selection"_s));
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL,
                        u"the text there changed while you were talking, so nothing was "
                        u"replaced. your words are saved: use insert again."_s));
    QTest::qWait(1000);
    EXPECT_EQ(target->text(), u"hello there friends"_s);
    saveScreen(u"program-stale"_s);
}

} // namespace
} // namespace talmora::test
