/*
 * Tests the local socket channel by running listener and senders in one process. The fixture
 * listens on a socket in a temporary folder, and the tests send lines to it and watch lineReceived
 * with a spy. Lines are delivered through the event loop, so the tests have to wait with calls
 * that keep it running.
 */
#include "linux/UserLocalChannel.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;

namespace {

// In bytes, 65536. The listener and every send here get the same limit.
constexpr qsizetype kLongestLine = 64 * 1024;

class LocalChannel : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(channel.listen());
    }

    QTemporaryDir folder;
    const QString socketPath = folder.filePath(u"channel"_s);
    // Declared last, as it is built from socketPath and has to be destroyed before the folder that
    // holds its socket.
    UserLocalChannel channel{socketPath, kLongestLine};
};

// Connections that never send their line are closed; the channel goes on taking lines.
TEST_F(LocalChannel, IdleConnectionsAreClosedAtTheReadDeadline)
{
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int count = 0; count < 20; ++count) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(socketPath);
        ASSERT_TRUE(socket->waitForConnected(2000));
        idle.push_back(std::move(socket));
    }
    const auto allClosed = [&idle] {
        return std::ranges::all_of(idle, [](const auto &socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        });
    };
    // The wait runs the event loop, which both the channel and these sockets need in order to
    // notice the closing. It has to outlast the channel's read deadline.
    EXPECT_TRUE(QTest::qWaitFor(allClosed, 10'000));

    QSignalSpy received(&channel, &UserLocalChannel::lineReceived);
    ASSERT_TRUE(UserLocalChannel::send("still here", kLongestLine, socketPath, 2s,
                                       UserLocalChannel::Delivery::written));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.first().first().toByteArray(), QByteArray("still here"));
}

struct LengthCase
{
    const char *name;
    qsizetype length;
    bool taken;
};

const LengthCase kLengthCases[] = {
    {"oneBelowTheLimit", kLongestLine - 1, true},
    {"atTheLimit", kLongestLine, true},
    {"oneOverTheLimit", kLongestLine + 1, false},
};

// Adds only the parameter interface, because LocalChannel already brings testing::Test and
// TestWithParam would bring it a second time.
class LineLengths : public LocalChannel, public testing::WithParamInterface<LengthCase>
{
};

// What the sender hands over is what the listener takes, and nothing else.
TEST_P(LineLengths, SenderAndListenerKeepOneLimit)
{
    const LengthCase &row = GetParam();
    QSignalSpy received(&channel, &UserLocalChannel::lineReceived);
    const QByteArray line(row.length, 'a');

    const bool sent = UserLocalChannel::send(line, kLongestLine, socketPath, 2s,
                                             UserLocalChannel::Delivery::written);
    EXPECT_EQ(sent, row.taken);
    // A short line after it shows what the listener did with the first.
    ASSERT_TRUE(UserLocalChannel::send("next", kLongestLine, socketPath, 2s,
                                       UserLocalChannel::Delivery::written));
    // Waits for "next" to be the latest line, not for a count, so that a long line wrongly taken
    // has arrived before the lines are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !received.isEmpty() && received.constLast().first().toByteArray() == "next";
    }));
    // At 65535 and 65536 bytes both lines arrive, which makes 2; at 65537 the send fails and only
    // "next" arrives.
    EXPECT_EQ(received.size(), row.taken ? 2 : 1);
    if (row.taken) {
        EXPECT_EQ(received.first().first().toByteArray(), line);
    }
}

INSTANTIATE_TEST_SUITE_P(UserLocalChannel, LineLengths, testing::ValuesIn(kLengthCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
