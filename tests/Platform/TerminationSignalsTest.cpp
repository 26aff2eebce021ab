/*
 * Checks that termination signals arrive as Qt signals and that the previous handlers return
 * afterwards. The tests raise real signals in their own process, so a handler that was not
 * installed would end the whole test run; isInstalled() is therefore asserted before the first
 * raise.
 */
#include "linux/TerminationSignals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace talmora {
namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;

void earlierHandler(int)
{
    earlierHandlerRan = 1;
}

TEST(TerminationSignals, TermIntAndHangUpReachTheEventLoopInsteadOfEndingTheProcess)
{
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    QSignalSpy received(&termination, &TerminationSignals::received);

    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(received.wait(10'000)) << signalNumber;
        // Taking the entry out empties the spy, so the next round can only see its own signal.
        EXPECT_EQ(received.takeFirst().first().toInt(), signalNumber);
    }
}

TEST(TerminationSignals, OneHoldsThemAtATimeAndTheEarlierHandlerComesBack)
{
    struct sigaction earlier
    {
    };
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction original
    {
    };
    ASSERT_EQ(::sigaction(SIGTERM, &earlier, &original), 0);
    {
        TerminationSignals first;
        // Made while the first still holds the signals, so it must stay uninstalled.
        TerminationSignals second;
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
    }
    earlierHandlerRan = 0;
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(earlierHandlerRan, 1);
    ::sigaction(SIGTERM, &original, nullptr);
}

} // namespace
} // namespace talmora
