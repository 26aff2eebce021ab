#include "App/ProgramEnvironment.h"
#include "linux/BrowserWebAuthSession.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/Eventually.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/Xlib.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The desktop's notification service, as far as the program uses it: what it was sent.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        received.append(summary + u" | "_s + body);
        return uint(received.size());
    }
};

// Whether a window of the program sits inside the tray's window, in `xwininfo -tree` output:
// a line naming talmora indented below the tray's line.
bool dockedInTray()
{
    QProcess tree;
    tree.start(u"xwininfo"_s, {u"-root"_s, u"-tree"_s});
    if (!tree.waitForFinished(10000))
        return false;
    qsizetype trayIndent = -1; // none while outside the tray's lines
    for (const QString &line : QString::fromUtf8(tree.readAllStandardOutput()).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        if (trayIndent >= 0 && indent <= trayIndent)
            trayIndent = -1;
        if (trayIndent < 0 && line.contains(u"\"trayer\""_s))
            trayIndent = indent;
        else if (trayIndent >= 0 && line.contains(u"\"talmora\""_s))
            return true;
    }
    return false;
}

// The built program started with folders of its own (home, XDG folders, the temporary folder
// that holds its sockets), on the session's display and bus.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    void TearDown() override
    {
        for (QProcess *process : {&first, &second}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    QProcessEnvironment environment() const { return programEnvironment(root.path()); }

    // The program's private temporary folder, where its sockets lie.
    QString socketFolder() const
    {
        return root.filePath(u"tmp/talmora-"_s + QString::number(::geteuid()));
    }

    void start(QProcess &process, const QStringList &arguments,
               const QProcessEnvironment &env) const
    {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TALMORA_PROGRAM), arguments);
        ASSERT_TRUE(process.waitForStarted(20000));
    }

    bool instanceListens() const
    {
        QLocalSocket probe;
        probe.connectToServer(socketFolder() + u"/instance"_s);
        const bool connected = probe.waitForConnected(200);
        probe.abort();
        return connected;
    }

    QTemporaryDir root;
    QProcess first;
    QProcess second;
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoInOneLineAndFails)
{
    QProcessEnvironment env = environment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    start(first, {}, env);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_NE(first.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(first.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().contains(u"no desktop session"_s)) << lines.first().toStdString();
}

TEST_F(ProgramTest, ASecondStartHandsItsArgumentsToTheRunningCopyAndEnds)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    start(first, {}, environment());
    TALMORA_ASSERT_EVENTUALLY(instanceListens(), 30000);

    // The running copy made its socket for its owner alone and registered the URL scheme.
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(socketFolder() + u"/instance"_s).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & (S_IRWXG | S_IRWXO), 0u);
    QFile entry(
        root.filePath(u"data/applications/com.kelvanor.talmora.mac.apple-callback.desktop"_s));
    TALMORA_ASSERT_EVENTUALLY(entry.exists(), 20000);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("x-scheme-handler/talmora-apple"));

    start(second, {u"hello"_s}, environment());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    QByteArray log;
    TALMORA_ASSERT_EVENTUALLY(
        (log += first.readAllStandardError()).contains("a later start handed over 1 arguments"),
        20000);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Two starts at the same moment still give one running copy: the other hands over and ends.
TEST_F(ProgramTest, TwoStartsAtOnceLeaveOneCopy)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    start(first, {}, environment());
    start(second, {}, environment());
    TALMORA_ASSERT_EVENTUALLY(
        first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning, 30000);
    QProcess &ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess &running = &ended == &first ? second : first;
    EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(instanceListens());
}

TEST_F(ProgramTest, ACallbackArgumentReachesTheWaitingSignIn)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    ASSERT_TRUE(QDir().mkpath(socketFolder()));
    QFile::setPermissions(socketFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    BrowserWebAuthSessions sessions(socketFolder() + u"/url-callback"_s,
                                    [](const QUrl &, std::function<void()>) { return true; });
    std::optional<QUrl> received;
    std::unique_ptr<WebAuthSession> session =
        sessions.make(QUrl(u"https://appleid.apple.com/auth/authorize"_s), u"talmora-apple"_s,
                      [&received](std::optional<QUrl> url, std::optional<WebAuthSession::Error>) {
                          received = url;
                      });
    ASSERT_TRUE(session->start());

    const QUrl callback(u"talmora-apple://callback?state=abc"_s);
    start(first, {callback.toString()}, environment());
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    TALMORA_ASSERT_EVENTUALLY(received.has_value(), 20000);
    EXPECT_EQ(*received, callback);
    EXPECT_FALSE(instanceListens());
}

// A request to end from outside goes through the quit path: the event loop ends, the program
// takes its sockets away and exits normally, where the signal's default would kill it. The
// request comes once the main window shows, which hides itself when asked to close.
TEST_F(ProgramTest, TermAndIntEndItThroughItsQuitPath)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    const auto mainWindowActive = [] {
        const std::optional<X11Window> active = activeWindow();
        return active && active->title == u"talmora"_s;
    };
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        start(first, {}, environment());
        QByteArray log;
        TALMORA_ASSERT_EVENTUALLY(
            (log += first.readAllStandardError()).contains("launched: the shortcuts are listening"),
            30000);
        TALMORA_ASSERT_EVENTUALLY(mainWindowActive(), 30000);
        ASSERT_EQ(::kill(pid_t(first.processId()), signalNumber), 0);
        ASSERT_TRUE(first.waitForFinished(20000))
            << signalNumber << (log + first.readAllStandardError()).toStdString();
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << signalNumber;
        EXPECT_EQ(first.exitCode(), 0) << signalNumber;
        EXPECT_FALSE(QFile::exists(socketFolder() + u"/instance"_s)) << signalNumber;
    }
}

// The tray's own program on the desktop, stopped when it goes.
class Tray
{
public:
    Tray()
    {
        m_process.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s,
                                      u"--widthtype"_s, u"request"_s, u"--height"_s, u"32"_s});
    }
    ~Tray() { stop(); }
    Tray(const Tray &) = delete;
    Tray &operator=(const Tray &) = delete;

    bool started() { return m_process.waitForStarted(20000); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

// The desktop's notification service on the session bus while it lives.
class NotificationServiceOnBus
{
public:
    bool registered()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_registered = bus.registerObject(u"/org/freedesktop/Notifications"_s, &service,
                                          QDBusConnection::ExportAllSlots) &&
                       bus.registerService(u"org.freedesktop.Notifications"_s);
        return m_registered;
    }
    ~NotificationServiceOnBus()
    {
        if (!m_registered)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(u"org.freedesktop.Notifications"_s);
        bus.unregisterObject(u"/org/freedesktop/Notifications"_s);
    }

    NotificationService service;

private:
    bool m_registered = false;
};

class SecondStartTest : public ProgramTest
{
protected:
    // The program's main window when it is the active window.
    std::optional<unsigned long> activeMainWindow() const
    {
        const std::optional<X11Window> active = activeWindow();
        if (!active || active->title != u"talmora"_s || active->processId != first.processId())
            return std::nullopt;
        return active->id;
    }

    bool viewable(unsigned long window) const
    {
        const std::vector<X11Window> windows = viewableWindows(first.processId());
        return std::any_of(windows.begin(), windows.end(),
                           [window](const X11Window &shown) { return shown.id == window; });
    }

    // Closes the main window through the window manager, starts the program again, and expects
    // the running copy to show the same window in front.
    void closeAndStartAgain()
    {
        std::optional<unsigned long> window;
        TALMORA_ASSERT_EVENTUALLY((window = activeMainWindow()).has_value(), 30000);
        ASSERT_TRUE(requestClose(*window));
        // The window manager, busy after the earlier tests' windows, has passed over the request
        // now and then; the program's part is to hide its window on the request it forwards.
        if (!QTest::qWaitFor([&] { return !viewable(*window); }, 5000))
            ASSERT_TRUE(sendCloseRequest(*window));
        TALMORA_ASSERT_EVENTUALLY(!viewable(*window), 20000);
        start(second, {}, environment());
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 0);
        TALMORA_ASSERT_EVENTUALLY(viewable(*window), 20000);
        TALMORA_ASSERT_EVENTUALLY(activeMainWindow() == window, 20000);
    }

    bool logged(const QByteArray &line)
    {
        m_log += first.readAllStandardError();
        return m_log.contains(line);
    }

    void stopFirst()
    {
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(20000));
        m_log.clear();
    }

    NotificationServiceOnBus notifications;

private:
    QByteArray m_log;
};

// Without a tray: one notification at launch says where the menu is, and a second start
// brings the closed window back without another. A tray that comes later takes the icon; its
// going says nothing more.
TEST_F(SecondStartTest, WithoutATrayItBringsTheWindowBackAndSaysOnceWhereTheMenuIs)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    ASSERT_FALSE(x11TrayRunning());
    ASSERT_TRUE(notifications.registered());
    const QStringList &received = notifications.service.received;

    start(first, {}, environment());
    TALMORA_ASSERT_EVENTUALLY_EQ(received.size(), 1, 30000);
    EXPECT_TRUE(received.first().startsWith(
        u"talmora is running | this desktop shows no tray icons, so talmora's menu is in its "
        "window"_s))
        << received.first().toStdString();
    EXPECT_TRUE(received.first().contains(u"press and hold Right Ctrl"_s));
    ASSERT_NO_FATAL_FAILURE(closeAndStartAgain());

    Tray tray;
    ASSERT_TRUE(tray.started());
    TALMORA_ASSERT_EVENTUALLY(logged("a tray came"), 30000);
    TALMORA_ASSERT_EVENTUALLY(dockedInTray(), 30000);
    tray.stop();
    TALMORA_ASSERT_EVENTUALLY(logged("the tray went"), 30000);
    QTest::qWait(500);
    EXPECT_EQ(received.size(), 1) << received.join(u'\n').toStdString();
}

// With a tray: nothing is sent at launch, and a second start brings the closed window back;
// when the tray goes away, the notification says where the menu is.
TEST_F(SecondStartTest, WithATrayItBringsTheWindowBackAndTheTraysGoingIsSaid)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    ASSERT_TRUE(notifications.registered());
    const QStringList &received = notifications.service.received;
    Tray tray;
    ASSERT_TRUE(tray.started());
    TALMORA_ASSERT_EVENTUALLY(x11TrayRunning(), 30000);

    start(first, {}, environment());
    TALMORA_ASSERT_EVENTUALLY(dockedInTray(), 30000);
    if (const QString folder = qEnvironmentVariable("TALMORA_RENDER_DIR"); !folder.isEmpty())
        screenImage().copy(1280 - 200, 0, 200, 40).save(folder + u"/tray.png"_s);
    ASSERT_NO_FATAL_FAILURE(closeAndStartAgain());
    EXPECT_TRUE(received.isEmpty()) << received.join(u'\n').toStdString();

    tray.stop();
    TALMORA_ASSERT_EVENTUALLY_EQ(received.size(), 1, 30000);
    EXPECT_TRUE(received.first().contains(u"so talmora's menu is in its window"_s));
}

} // namespace
} // namespace talmora::test

#include "ProgramDesktopTest.moc"
