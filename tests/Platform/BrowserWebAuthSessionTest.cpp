/*
 * Checks how a web sign-in in the desktop browser gets its answer back through a local socket. The
 * channel tests send lines to a socket in a temporary folder and watch the signal that reports a
 * URL. The session tests build on the same fixture: starting a session opens the page and listens
 * on that socket, and a forwarded URL with the session's scheme ends it and stops the listening. A
 * recorder stands in for the browser there, while the opener tests run the real launch code
 * against a script found through PATH.
 */
#include "linux/BrowserWebAuthSession.h"
#include "linux/UrlCallbackChannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

const QUrl kPage(u"https://appleid.apple.com/auth/authorize?client_id=app"_s);
// The scheme matches the one make() hands to the sessions, so this URL ends a waiting session.
const QUrl kCallback(u"talmora-apple://callback?state=abc"_s);

class CallbackChannel : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
    // Initialised from folder, so it must stay declared after it: members are built in declaration
    // order.
    const QString socketPath = folder.filePath(u"url-callback"_s);
};

TEST_F(CallbackChannel, CarriesAForwardedURLToTheRunningCopy)
{
    UrlCallbackChannel channel(socketPath);
    ASSERT_TRUE(channel.listen());
    // The spy is attached before the URL is sent, so the signal cannot be missed.
    QSignalSpy received(&channel, &UrlCallbackChannel::urlReceived);

    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.first().first().toUrl(), kCallback);
}

TEST_F(CallbackChannel, SocketIsForItsOwnerAlone)
{
    UrlCallbackChannel channel(socketPath);
    ASSERT_TRUE(channel.listen());

    // The word struct is needed because stat also names the function called below.
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask is octal 077, the group and other bits. Mode 0600 leaves 0 and passes; 0660 leaves
    // 060 and fails.
    EXPECT_EQ(status.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST_F(CallbackChannel, OneCopyListensAtATime)
{
    UrlCallbackChannel first(socketPath);
    UrlCallbackChannel second(socketPath);
    ASSERT_TRUE(first.listen());
    EXPECT_FALSE(second.listen());

    first.close();
    // With the first copy closed and the second not yet listening, forwarding has to report
    // failure, which is how a sender learns that no copy took the URL.
    EXPECT_FALSE(UrlCallbackChannel::forward(kCallback, socketPath));
    EXPECT_TRUE(second.listen());
}

TEST_F(CallbackChannel, ASocketLeftBehindIsReplaced)
{
    // An ordinary file takes the place of a stale socket. Unlike the live listener in the test
    // above, it must not block a new one.
    QFile leftover(socketPath);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    UrlCallbackChannel channel(socketPath);
    EXPECT_TRUE(channel.listen());
}

TEST_F(CallbackChannel, DropsWhatIsNotAURLLine)
{
    UrlCallbackChannel channel(socketPath);
    ASSERT_TRUE(channel.listen());
    QSignalSpy received(&channel, &UrlCallbackChannel::urlReceived);

    // The first line is one byte over the limit and has no line end; the second is a complete line
    // that holds no URL.
    for (const QByteArray &line :
         {QByteArray(UrlCallbackChannel::maxURLLength + 1, 'a'), QByteArray("not a url\n")}) {
        QLocalSocket sender;
        sender.connectToServer(socketPath);
        ASSERT_TRUE(sender.waitForConnected(2000));
        sender.write(line);
        ASSERT_TRUE(sender.waitForBytesWritten(2000));
    }
    // The good URL comes last and acts as a marker. Had a bad line been reported before it, the
    // count would exceed 1 and the first entry would not be the callback.
    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toUrl(), kCallback);
}

// The browser is a recorder: it opens nothing.
class BrowserSessions : public CallbackChannel
{
protected:
    using Outcome = std::pair<std::optional<QUrl>, std::optional<WebAuthSession::Error>>;

    // The callback keeps a reference to the list, so the list must outlive the session. The tests
    // declare the list first, which destroys it last.
    std::unique_ptr<WebAuthSession> make(QList<Outcome> &outcomes)
    {
        return sessions.make(
            kPage, u"talmora-apple"_s,
            [&outcomes](std::optional<QUrl> url, std::optional<WebAuthSession::Error> error) {
                outcomes.append({std::move(url), std::move(error)});
            });
    }

    QList<QUrl> opened;
    bool browserOpens = true;
    // What the opener reports when it learns later that the page did not open.
    std::function<void()> refuseLater;
    // Declared after the members its opener uses, so they exist before it is built and are still
    // there while it is destroyed.
    BrowserWebAuthSessions sessions{socketPath,
                                    [this](const QUrl &url, std::function<void()> refused) {
                                        opened.append(url);
                                        // Kept for the test to call later. Each start overwrites
                                        // it, so it belongs to the latest session.
                                        refuseLater = std::move(refused);
                                        return browserOpens;
                                    }};
};

TEST_F(BrowserSessions, OpenThePageAndEndAtTheCallback)
{
    QList<Outcome> outcomes;
    const auto session = make(outcomes);

    ASSERT_TRUE(session->start());
    // No event loop runs between the start and this check: the page must be opened within start()
    // itself.
    EXPECT_EQ(opened, QList<QUrl>{kPage});
    EXPECT_TRUE(sessions.isListening());

    // A URL of another scheme is not this session's callback and leaves it waiting.
    ASSERT_TRUE(
        UrlCallbackChannel::forward(QUrl(u"talmora-other://callback?state=abc"_s), socketPath));
    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, 5000));
    // Comparing the whole list also proves that the URL of the other scheme added no outcome of
    // its own.
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome(kCallback, std::nullopt)});
    EXPECT_FALSE(sessions.isListening());
}

TEST_F(BrowserSessions, ANewerSessionEndsTheOlderOne)
{
    QList<Outcome> older;
    QList<Outcome> newer;
    const auto first = make(older);
    const auto second = make(newer);

    ASSERT_TRUE(first->start());
    ASSERT_TRUE(second->start());
    // The older session must be told during the second start(), as nothing here has waited for
    // events. It gets an error and no URL.
    ASSERT_EQ(older.size(), 1);
    EXPECT_FALSE(older.first().first);
    EXPECT_TRUE(older.first().second);

    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newer.isEmpty(); }, 5000));
    EXPECT_EQ(newer, QList<Outcome>{Outcome(kCallback, std::nullopt)});
    // Still one outcome: the callback went to the newer session alone.
    EXPECT_EQ(older.size(), 1);
}

TEST_F(BrowserSessions, ABrowserThatDoesNotOpenRefusesTheStart)
{
    browserOpens = false;
    QList<Outcome> outcomes;
    const auto session = make(outcomes);

    EXPECT_FALSE(session->start());
    // A refused start must also give up the socket, or it would go on listening with no session
    // behind it.
    EXPECT_FALSE(sessions.isListening());
}

// The opener's late failure ends the waiting session as a refused start; a late failure about
// a session that a newer one replaced reaches nobody.
TEST_F(BrowserSessions, ALateRefusalEndsOnlyItsOwnSession)
{
    QList<Outcome> older;
    QList<Outcome> newer;
    const auto first = make(older);
    ASSERT_TRUE(first->start());
    // Copied now because the second start replaces refuseLater with its own function.
    const std::function<void()> refuseFirst = refuseLater;
    const auto second = make(newer);
    ASSERT_TRUE(second->start());
    ASSERT_EQ(older.size(), 1);

    // The older session has already ended, so its refusal must neither end the newer one nor close
    // the socket they share.
    refuseFirst();
    EXPECT_TRUE(newer.isEmpty());
    EXPECT_TRUE(sessions.isListening());

    refuseLater();
    ASSERT_EQ(newer.size(), 1);
    EXPECT_FALSE(newer.first().first);
    ASSERT_TRUE(newer.first().second);
    EXPECT_TRUE(newer.first().second->refusedStart);
    EXPECT_FALSE(sessions.isListening());
}

// The desktop's opener, xdg-open, played by a script in PATH: one that fails (no browser for
// the link) refuses the page once it ends; one that opens it refuses nothing.
struct DesktopOpenerCase
{
    const char *name;
    int exitCode;
    bool refused;
};

class DesktopOpener : public ::testing::TestWithParam<DesktopOpenerCase>
{
};

TEST_P(DesktopOpener, ReportsAFailedOpenAsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile script(folder.filePath(u"xdg-open"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its first argument to a file named opened beside itself, then ends with
    // the row's exit code.
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\nexit " +
                 QByteArray::number(GetParam().exitCode) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front, the folder wins the search for xdg-open. The old PATH stays behind it because
    // the script itself needs dirname.
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
    // PATH belongs to the whole process, so it is put back even when an assertion leaves the test
    // early.
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });

    bool refused = false;
    ASSERT_TRUE(
        BrowserWebAuthSessions::openInDesktopBrowser(kPage, [&refused] { refused = true; }));
    QFile opened(folder.filePath(u"opened"_s));
    // The shell creates the file before printf fills it, so existing is not enough: an empty file
    // would be read too soon.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.exists() && opened.size() > 0; }, 10000));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(opened.readAll())), kPage);
    // An expected refusal is waited for until it comes. For a successful open there is no event to
    // await, so 300 ms are left for a wrong refusal to show up.
    if (GetParam().refused)
        EXPECT_TRUE(QTest::qWaitFor([&] { return refused; }, 10000));
    else
        QTest::qWait(300);
    EXPECT_EQ(refused, GetParam().refused);
}

constexpr DesktopOpenerCase desktopOpenerCases[] = {
    {"Opens", 0, false},
    {"NoMethodAvailable", 3, true},
    {"ActionFailed", 4, true},
};
// The row's name ends the test's name, as in
// BrowserSessions/DesktopOpener.ReportsAFailedOpenAsRefused/Opens.
INSTANTIATE_TEST_SUITE_P(BrowserSessions, DesktopOpener, ::testing::ValuesIn(desktopOpenerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BrowserSessions, ACancelledSessionHearsNothingMore)
{
    QList<Outcome> outcomes;
    const auto session = make(outcomes);
    ASSERT_TRUE(session->start());

    // Cancelling closes the socket at once and reports nothing, not even an error, so the list
    // stays empty.
    session->cancel();
    EXPECT_FALSE(sessions.isListening());
    EXPECT_FALSE(UrlCallbackChannel::forward(kCallback, socketPath));
    EXPECT_TRUE(outcomes.isEmpty());
}

} // namespace
