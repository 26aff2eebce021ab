/*
 * Measures one short sleep against the system clock, then shows a stop token ending one-hour
 * sleeps early. The token is stopped from another thread, on the waiting thread, or before the
 * sleep begins. Where isReady is checked after a stop, nothing runs in between, so the sleep must
 * already have finished inside the call before it.
 */
#include "Sync/ContinuousClock.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <thread>

#include <time.h>

using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::runTask;

namespace {

// CLOCK_BOOTTIME also counts time the machine spends suspended, which CLOCK_MONOTONIC leaves out.
std::chrono::nanoseconds bootTime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST(ContinuousClock, SleepLastsAtLeastItsDurationOnTheBootClock)
{
    const std::chrono::nanoseconds start = bootTime();
    ASSERT_TRUE(runTask(ContinuousClock::sleep(60ms)));
    EXPECT_GE(bootTime() - start, 60ms);
}

TEST(ContinuousClock, StopFromAnotherThreadEndsALongSleep)
{
    std::stop_source stop;
    QCoro::Task<> sleeping = ContinuousClock::sleep(1h, stop.get_token());
    // Declared last, so its destructor joins the thread before the stop source it refers to is
    // destroyed.
    const std::jthread stopper([&stop] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    EXPECT_TRUE(runTask(std::move(sleeping)));
}

// An owner that stops its wait in its destructor may never run the event loop again: the
// wait must end, and free its frame, without one.
TEST(ContinuousClock, StopOnTheWaitingThreadEndsTheSleepBeforeRequestStopReturns)
{
    std::stop_source stop;
    const QCoro::Task<> sleeping = ContinuousClock::sleep(1h, stop.get_token());
    // Shows the sleep is still pending; otherwise one that finished at once would pass too.
    ASSERT_FALSE(sleeping.isReady());
    stop.request_stop();
    EXPECT_TRUE(sleeping.isReady());
}

TEST(ContinuousClock, StoppedTokenEndsTheSleepAtOnce)
{
    std::stop_source stop;
    stop.request_stop();
    const QCoro::Task<> sleeping = ContinuousClock::sleep(1h, stop.get_token());
    EXPECT_TRUE(sleeping.isReady());
}

} // namespace
