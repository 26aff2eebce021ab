/*
 * Runs the built program as a child process and signs in through its settings window as a user
 * would, by way of the status menu and the accessibility bus. The fixture owns what surrounds the
 * program: a local HTTP service that records requests, a panel for the status item and a temporary
 * folder for its environment. SetUp makes these ready, the test scripts the service's answer, and
 * start launches the program with the service's address. The outcome is read from outside the
 * process, in accessible widgets, X11 windows and recorded requests.
 */
#include "App/ProgramEnvironment.h"
#include "Service/AuthSession.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/Eventually.h"
#include "support/LocalHttpService.h"
#include "support/ProgramSignIn.h"
#include "support/StatusNotifierHost.h"
#include "support/WindowPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The built program with a panel on the session bus, pointed at a local service, its widgets
// on the accessibility bus.
class SettingsProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(service.isListening());
        ASSERT_TRUE(AccessibleProgram::connect());
        // The session's keyring is shared by the run's tests: start signed out.
        AuthSessionStore::storeSession(std::nullopt);
        // The panel listens before the program is launched, so the status item has a host from the
        // start.
        ASSERT_TRUE(panel.listen());
    }

    // Also runs after a failed assertion, so the program may still be up or may never have
    // started. It gets 10 seconds to end by itself and is then killed; the second wait lets the
    // process be gone before the members are destroyed.
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(10000);
            }
        }
    }

    void start()
    {
        // A child process takes its environment at launch, so all of this must be set before
        // program.start.
        QProcessEnvironment environment = programEnvironment(root.path());
        environment.insert(u"TALMORA_SERVICE_URL"_s, service.url().toString());
        // Makes Qt publish its widgets on the accessibility bus even when no screen reader is
        // active; waitFor, press and enter depend on that.
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(TALMORA_PROGRAM), {});
        // This tells only that the process runs, not that a window is up, so a test waits for a
        // widget next.
        ASSERT_TRUE(program.waitForStarted(20000));
    }

    AccessibleHandle waitFor(AtspiRole role, const QString &name) const
    {
        return AccessibleProgram(program.processId()).waitFor(role, name);
    }

    bool press(AtspiRole role, const QString &name) const
    {
        return AccessibleProgram(program.processId()).press(role, name);
    }

    bool enter(AtspiRole role, const QString &name, const QString &text) const
    {
        return AccessibleProgram(program.processId()).enter(role, name, text);
    }

    // Filters by path, so other requests the program makes do not count. The list is built anew on
    // each call and can therefore be polled.
    QList<RecordedRequest> signIns() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests())
            if (request.path == u"/api/auth/sign-in/email"_s)
                found.append(request);
        return found;
    }

    QTemporaryDir root;
    LocalHttpService service;
    StatusNotifierHost panel;
    // Declared last and so destroyed first, while the folder, the service and the panel still
    // exist.
    QProcess program;
};

// The status menu's "settings…" opens the window; on its account tab the user signs in with
// e-mail and password against the service; the pane and the main window's account block then
// show the account.
TEST_F(SettingsProgramTest, TheStatusMenuOpensSettingsWhereTheUserSignsIn)
{
    scriptSignIn(service, u"ada@example.com"_s);
    start();
    ASSERT_TRUE(waitFor(ATSPI_ROLE_PUSH_BUTTON, u"sign in, opens account settings"_s))
        << "the main window's account block offers the sign-in first";

    ASSERT_TRUE(panel.waitForItem(30000));
    ASSERT_TRUE(panel.click(u"settings…"_s));
    // The click returns without proof of a window, so the program's own windows are polled by
    // title for up to 30 seconds.
    TALMORA_ASSERT_EVENTUALLY(
        [&] {
            for (const X11Window &window : viewableWindows(program.processId()))
                if (window.title == u"settings"_s)
                    return true;
            return false;
        }(),
        30000);

    ASSERT_TRUE(press(ATSPI_ROLE_PAGE_TAB, u"account & privacy"_s));
    // The blanks around the address are deliberate: the request checked below must carry it
    // without them.
    ASSERT_TRUE(enter(ATSPI_ROLE_TEXT, u"email"_s, u" ada@example.com "_s));
    ASSERT_TRUE(enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));

    // first() needs a list that is not empty, so the test waits for the request before it reads
    // the fields.
    TALMORA_ASSERT_EVENTUALLY_EQ(signIns().size(), 1, 20000);
    EXPECT_EQ(signIns().first().json().value(u"email"_s).toString(), u"ada@example.com"_s);
    EXPECT_EQ(signIns().first().json().value(u"password"_s).toString(), u"secret"_s);
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"your account"_s)) << "the pane shows the account";
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"ada@example.com"_s));
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"active"_s));
    EXPECT_TRUE(
        waitFor(ATSPI_ROLE_PUSH_BUTTON, u"account ada@example.com, opens account settings"_s))
        << "the main window's account block shows the account";

    // The label checks above do not stop the test, so the picture is kept even when one of them
    // fails.
    keepPicture(screenImage(), u"settings"_s, u"program-signed-in"_s);
}

} // namespace
} // namespace talmora::test
