/*
 * Checks the workspace against a real desktop and a real D-Bus session bus. The desktop tests
 * start target windows and compare the frontmost, activation and termination answers with the
 * process ids those windows report. The sleep tests send logind's signal from a separate bus
 * connection, and the workspace turns it into its own sleep and wake signals only when that
 * connection owns logind's name. In both sleep tests the name is registered before the workspace
 * is built, and it is given up again at the end.
 */
#include "linux/X11Workspace.h"

#include "support/DesktopSession.h"
#include "support/TargetWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using namespace talmora::test;

namespace {

TEST(X11WorkspaceDesktop, FrontmostApplicationIsTheActiveWindowsProcess)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    X11Workspace workspace;
    // The spy exists before the first window starts, so an activation during startup is already
    // counted.
    QSignalSpy activated(&workspace, &Workspace::applicationActivated);
    auto first = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"First"_s);
    ASSERT_TRUE(first) << first.error().toStdString();
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, (*first)->processId());
    EXPECT_EQ(front->window, (*first)->windowId());
    EXPECT_FALSE(front->bundleIdentifier.isEmpty());
    EXPECT_FALSE(workspace.isTerminated(*front));
    // wait() returns true only for a further signal. If the notice came before this line, the wait
    // may time out, and the count then accepts the earlier notice.
    EXPECT_TRUE(activated.wait(2000) || !activated.isEmpty());

    auto second = TargetWindow::start(TargetWindow::Toolkit::Qt, u"Second"_s);
    ASSERT_TRUE(second) << second.error().toStdString();
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, (*second)->processId());

    // The first window was already announced once while it started. Searching from this count on
    // keeps that old notice from passing for the new one.
    const qsizetype before = activated.size();
    workspace.activate(*front);
    EXPECT_TRUE((*first)->waitForFocus());
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, (*first)->processId());
    // The window manager's property change arrives when it arrives, and a late activation of
    // the second window may follow it: look for the first's among the notices since.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (qsizetype i = before; i < activated.size(); ++i) {
                if (activated.at(i).at(0).value<RunningApplication>().processIdentifier ==
                    (*first)->processId())
                    return true;
            }
            return false;
        },
        10000));

    // The process id is read first, because reset() destroys the object that reports it.
    const qint64 pid = (*first)->processId();
    first->reset();
    // With just the process id filled in, the answer has to come from the process, not from a
    // window or bundle identifier.
    RunningApplication gone;
    gone.processIdentifier = pid;
    EXPECT_TRUE(workspace.isTerminated(gone));
}

// A window that vanished between reading the active window and its properties is no
// application, and no X error ends the process.
TEST(X11WorkspaceDesktop, VanishedWindowIsNoApplication)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    X11Workspace workspace;
    EXPECT_FALSE(workspace.applicationOf(0x7ffffff0));
}

class SleepSignal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test body, so the tests below use the bus without asking
        // again.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no D-Bus session bus";
    }

    // The caller picks the connection and thereby the sender: path, interface and member are the
    // same for both tests. True announces sleep and false the wake after it. Sending does not wait
    // for delivery, so callers wait on a spy.
    static void sendPrepareForSleep(QDBusConnection connection, bool start)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(u"/org/freedesktop/login1"_s,
                                       u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
        signal << start;
        connection.send(signal);
    }
};

// logind's signal stands in on the session bus: the sender must own logind's name.
TEST_F(SleepSignal, FromLogindItSaysSleepAndWake)
{
    // A named connection has its own unique bus name, which makes it a different sender from
    // sessionBus(), the connection the workspace listens on.
    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-logind"_s);
    ASSERT_TRUE(logind.registerService(u"org.freedesktop.login1"_s));
    X11Workspace workspace(QDBusConnection::sessionBus());
    QSignalSpy sleeping(&workspace, &Workspace::willSleep);
    QSignalSpy waking(&workspace, &Workspace::didWake);
    sendPrepareForSleep(logind, true);
    EXPECT_TRUE(sleeping.wait(2000));
    sendPrepareForSleep(logind, false);
    EXPECT_TRUE(waking.wait(2000));
    // Both the service name and the connection name are released, since the next test claims the
    // same two again.
    logind.unregisterService(u"org.freedesktop.login1"_s);
    QDBusConnection::disconnectFromBus(u"fake-logind"_s);
}

TEST_F(SleepSignal, FromAnyoneElseItIsIgnored)
{
    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-logind"_s);
    ASSERT_TRUE(logind.registerService(u"org.freedesktop.login1"_s));
    // Logind's name has an owner here too, but this other connection sends the signal, so the
    // sender is all that differs from the test above.
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"impostor"_s);
    X11Workspace workspace(QDBusConnection::sessionBus());
    QSignalSpy sleeping(&workspace, &Workspace::willSleep);
    sendPrepareForSleep(impostor, true);
    // Silence is the expected outcome, so a passing run spends the full 500 ms here.
    EXPECT_FALSE(sleeping.wait(500));
    logind.unregisterService(u"org.freedesktop.login1"_s);
    QDBusConnection::disconnectFromBus(u"fake-logind"_s);
    QDBusConnection::disconnectFromBus(u"impostor"_s);
}

} // namespace
