#include "linux/BrowserWebAuthSession.h"
#include "support/DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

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

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, folder] :
             {std::pair(u"HOME"_s, u"home"_s), std::pair(u"XDG_CONFIG_HOME"_s, u"config"_s),
              std::pair(u"XDG_DATA_HOME"_s, u"data"_s), std::pair(u"XDG_CACHE_HOME"_s, u"cache"_s),
              std::pair(u"TMPDIR"_s, u"tmp"_s)}) {
            QDir(root.path()).mkpath(folder);
            environment.insert(name, root.filePath(folder));
        }
        environment.insert(u"QT_LOGGING_RULES"_s, u"com.kelvanor.talmora.mac.app.info=true"_s);
        return environment;
    }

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
    QTRY_VERIFY_WITH_TIMEOUT(instanceListens(), 30000);

    // The running copy made its socket for its owner alone and registered the URL scheme.
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(socketFolder() + u"/instance"_s).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & (S_IRWXG | S_IRWXO), 0u);
    QFile entry(
        root.filePath(u"data/applications/com.kelvanor.talmora.mac.apple-callback.desktop"_s));
    QTRY_VERIFY_WITH_TIMEOUT(entry.exists(), 20000);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("x-scheme-handler/talmora-apple"));

    start(second, {u"hello"_s}, environment());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += first.readAllStandardError()).contains("a later start handed over 1 arguments"),
        20000);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramTest, ACallbackArgumentReachesTheWaitingSignIn)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    ASSERT_TRUE(QDir().mkpath(socketFolder()));
    QFile::setPermissions(socketFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    BrowserWebAuthSessions sessions(socketFolder() + u"/url-callback"_s,
                                    [](const QUrl &) { return true; });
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
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 20000);
    EXPECT_EQ(*received, callback);
    EXPECT_FALSE(instanceListens());
}

} // namespace
} // namespace talmora::test
