#include "linux/BrowserWebAuthSession.h"
#include "linux/UrlCallbackChannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

const QUrl kPage(u"https://appleid.apple.com/auth/authorize?client_id=app"_s);
const QUrl kCallback(u"talmora-apple://callback?state=abc"_s);

class CallbackChannel : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
    const QString socketPath = folder.filePath(u"url-callback"_s);
};

TEST_F(CallbackChannel, CarriesAForwardedURLToTheRunningCopy)
{
    UrlCallbackChannel channel(socketPath);
    ASSERT_TRUE(channel.listen());
    QSignalSpy received(&channel, &UrlCallbackChannel::urlReceived);

    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.first().first().toUrl(), kCallback);
}

TEST_F(CallbackChannel, SocketIsForItsOwnerAlone)
{
    UrlCallbackChannel channel(socketPath);
    ASSERT_TRUE(channel.listen());

    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST_F(CallbackChannel, OneCopyListensAtATime)
{
    UrlCallbackChannel first(socketPath);
    UrlCallbackChannel second(socketPath);
    ASSERT_TRUE(first.listen());
    EXPECT_FALSE(second.listen());

    first.close();
    EXPECT_FALSE(UrlCallbackChannel::forward(kCallback, socketPath));
    EXPECT_TRUE(second.listen());
}

TEST_F(CallbackChannel, ASocketLeftBehindIsReplaced)
{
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

    for (const QByteArray &line :
         {QByteArray(UrlCallbackChannel::maxURLLength + 1, 'a'), QByteArray("not a url\n")}) {
        QLocalSocket sender;
        sender.connectToServer(socketPath);
        ASSERT_TRUE(sender.waitForConnected(2000));
        sender.write(line);
        ASSERT_TRUE(sender.waitForBytesWritten(2000));
    }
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
    BrowserWebAuthSessions sessions{socketPath, [this](const QUrl &url) {
                                        opened.append(url);
                                        return browserOpens;
                                    }};
};

TEST_F(BrowserSessions, OpenThePageAndEndAtTheCallback)
{
    QList<Outcome> outcomes;
    const auto session = make(outcomes);

    ASSERT_TRUE(session->start());
    EXPECT_EQ(opened, QList<QUrl>{kPage});
    EXPECT_TRUE(sessions.isListening());

    // A URL of another scheme is not this session's callback and leaves it waiting.
    ASSERT_TRUE(
        UrlCallbackChannel::forward(QUrl(u"talmora-other://callback?state=abc"_s), socketPath));
    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, 5000));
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
    ASSERT_EQ(older.size(), 1);
    EXPECT_FALSE(older.first().first);
    EXPECT_TRUE(older.first().second);

    ASSERT_TRUE(UrlCallbackChannel::forward(kCallback, socketPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newer.isEmpty(); }, 5000));
    EXPECT_EQ(newer, QList<Outcome>{Outcome(kCallback, std::nullopt)});
    EXPECT_EQ(older.size(), 1);
}

TEST_F(BrowserSessions, ABrowserThatDoesNotOpenRefusesTheStart)
{
    browserOpens = false;
    QList<Outcome> outcomes;
    const auto session = make(outcomes);

    EXPECT_FALSE(session->start());
    EXPECT_FALSE(sessions.isListening());
}

TEST_F(BrowserSessions, ACancelledSessionHearsNothingMore)
{
    QList<Outcome> outcomes;
    const auto session = make(outcomes);
    ASSERT_TRUE(session->start());

    session->cancel();
    EXPECT_FALSE(sessions.isListening());
    EXPECT_FALSE(UrlCallbackChannel::forward(kCallback, socketPath));
    EXPECT_TRUE(outcomes.isEmpty());
}

} // namespace
