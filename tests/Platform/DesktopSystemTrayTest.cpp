/*
 * Checks that the tray's availability follows the desktop as tray hosts appear and vanish. Each
 * test starts with no host, watches the change signal, brings one up and takes it away again,
 * comparing the signal's value with isAvailable() after each step. The first uses a real panel
 * program, the second just claims the watcher's bus name.
 */
#include "linux/DesktopSystemTray.h"

#include "support/DesktopSession.h"
#include "support/DesktopX11.h"

#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

// Either kind of tray host makes the desktop's tray available, and its going takes it away:
// the XEmbed tray of a panel program, and a StatusNotifierWatcher on the session bus.
TEST(DesktopSystemTrayDesktop, FollowsAnXEmbedTrayComingAndGoing)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    // A tray already running would make the first availability true, and no change would follow.
    ASSERT_FALSE(x11TrayRunning());
    DesktopSystemTray tray;
    EXPECT_FALSE(tray.isAvailable());
    QSignalSpy changes(&tray, &SystemTray::availabilityChanged);

    QProcess panel;
    panel.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--height"_s, u"32"_s});
    // Also runs when an assertion fails. It waits for the panel to end, so that the next test does
    // not find its tray still there.
    const auto stop = qScopeGuard([&panel] {
        panel.terminate();
        if (!panel.waitForFinished(10000))
            panel.kill();
        panel.waitForFinished(10000);
    });
    ASSERT_TRUE(panel.waitForStarted(20000));
    ASSERT_TRUE(changes.wait(30000));
    // Taking the entry out leaves the spy empty, so the next first entry is the change to
    // unavailable.
    EXPECT_EQ(changes.takeFirst().first().toBool(), true);
    EXPECT_TRUE(tray.isAvailable());

    panel.terminate();
    ASSERT_TRUE(changes.wait(30000));
    EXPECT_EQ(changes.takeFirst().first().toBool(), false);
    EXPECT_FALSE(tray.isAvailable());
}

TEST(DesktopSystemTrayDesktop, FollowsAStatusNotifierWatcherComingAndGoing)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    ASSERT_FALSE(x11TrayRunning());
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    DesktopSystemTray tray;
    EXPECT_FALSE(tray.isAvailable());
    QSignalSpy changes(&tray, &SystemTray::availabilityChanged);

    // Owning the name is enough; no watcher object stands behind it.
    ASSERT_TRUE(bus.registerService(u"org.kde.StatusNotifierWatcher"_s));
    const auto release =
        qScopeGuard([&bus] { bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s); });
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_EQ(changes.takeFirst().first().toBool(), true);
    // A tray made now never saw the change, so it must find the watcher by itself when built.
    EXPECT_TRUE(DesktopSystemTray().isAvailable());

    bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_EQ(changes.takeFirst().first().toBool(), false);
    EXPECT_FALSE(tray.isAvailable());
}

} // namespace
