/*
 * Tests a queue that passes items one by one to an asynchronous handler. A recorder supplies the
 * handler and notes when each call starts and ends, so the tests can compare order and overlap
 * after finishing, cancelling or destroying the pump. The event loop of the test thread has to run
 * for items to be handled, which is why the tests wait through coroutines and not by blocking.
 */
#include "Shared/OrderedPump.h"

#include "support/RunTask.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using namespace talmora;

namespace {

// Records what the handler saw; each call takes a little time, so items pile up behind it.
// A held recorder keeps every call running until it is released.
struct Recorder
{
    QList<int> started;
    QList<int> handled;
    bool held = false;

    // The handler writes through this, so a recorder has to outlive the pump and its last call;
    // the tests declare it first for that reason.
    OrderedPump<int>::Handler handler()
    {
        return [this](int item) -> QCoro::Task<> {
            started.append(item);
            // The body runs at least once, so even a call that is not held suspends. The flag is
            // read again after each sleep, and clearing it ends the call at its next wake-up.
            do {
                co_await QCoro::sleepFor(1ms);
            } while (held);
            handled.append(item);
        };
    }
};

QList<int> range(int from, int to)
{
    QList<int> items;
    for (int item = from; item < to; ++item)
        items.append(item);
    return items;
}

// Runs the event loop until the condition holds or the watchdog fires.
bool waitUntil(const std::function<bool()> &condition)
{
    // The condition is passed as a parameter and so copied into the coroutine's own frame, where
    // it stays valid across each suspension.
    return test::runTask([](std::function<bool()> done) -> QCoro::Task<> {
        while (!done())
            co_await QCoro::sleepFor(1ms);
    }(condition));
}

TEST(OrderedPump, FinishReturnsAfterEveryItemWasHandledInOrder)
{
    Recorder recorder;
    OrderedPump<int> pump(recorder.handler());
    for (int item : range(0, 20))
        pump.enqueue(item);
    // Waiting for the first start makes the second batch arrive while the worker is already busy.
    ASSERT_TRUE(waitUntil([&] { return !recorder.started.isEmpty(); }));
    for (int item : range(20, 40))
        pump.enqueue(item);

    ASSERT_TRUE(test::runTask(pump.finish()));
    EXPECT_EQ(recorder.handled, range(0, 40));
    EXPECT_EQ(recorder.started, recorder.handled) << "one handler call at a time";

    pump.enqueue(99);
    ASSERT_TRUE(waitUntil([] { return true; }));
    EXPECT_EQ(recorder.handled, range(0, 40)) << "an item after finish is dropped";
}

TEST(OrderedPump, ItemsFromAnotherThreadKeepTheirOrder)
{
    Recorder recorder;
    OrderedPump<int> pump(recorder.handler());
    // Written by the producer and read by this thread, hence atomic.
    std::atomic<bool> produced = false;
    std::thread producer([&] {
        for (int item : range(0, 300)) {
            pump.enqueue(item);
            // Six short pauses, after items 0, 50, 100 and so on up to 250, vary how far the queue
            // fills.
            if (item % 50 == 0)
                std::this_thread::sleep_for(2ms);
        }
        produced = true;
    });
    // The worker drains on this thread while the producer is still handing items in.
    const bool drained = test::runTask(
        [](std::atomic<bool> &done, OrderedPump<int> &pump) -> QCoro::Task<> {
            // Finish may only be called once the producer is done, because items handed in after
            // it are dropped.
            while (!done)
                co_await QCoro::sleepFor(1ms);
            co_await pump.finish();
        }(produced, pump),
        10s);
    // Joined before the assertion: a failing ASSERT returns at once, and destroying a thread that
    // is still joinable ends the program.
    producer.join();
    ASSERT_TRUE(drained);
    EXPECT_EQ(recorder.handled, range(0, 300));
}

TEST(OrderedPump, CancelLetsTheRunningCallEndAndHandlesNothingMore)
{
    Recorder recorder;
    recorder.held = true;
    OrderedPump<int> pump(recorder.handler());
    for (int item : range(0, 5))
        pump.enqueue(item);
    ASSERT_TRUE(waitUntil([&] { return !recorder.started.isEmpty(); }));
    pump.cancel();
    pump.enqueue(5);
    // The hold has to end before finish is awaited, as finish waits for the running call.
    recorder.held = false;

    ASSERT_TRUE(test::runTask(pump.finish()));
    // Item 0 was running and completes; 1 to 4 were queued and are discarded, and 5 came after the
    // cancel.
    EXPECT_EQ(recorder.started, QList<int>{0});
    EXPECT_EQ(recorder.handled, QList<int>{0});
}

TEST(OrderedPump, ReleasedPumpStillHandlesWhatWasQueued)
{
    Recorder recorder;
    {
        // The pump is destroyed at the end of this block with items still queued, while the
        // recorder outside it lives on to receive them.
        OrderedPump<int> pump(recorder.handler());
        for (int item : range(0, 10))
            pump.enqueue(item);
    }
    ASSERT_TRUE(waitUntil([&] { return recorder.handled.size() == 10; }));
    EXPECT_EQ(recorder.handled, range(0, 10));
}

TEST(OrderedPump, FinishOfAnIdlePumpReturns)
{
    Recorder recorder;
    OrderedPump<int> pump(recorder.handler());
    ASSERT_TRUE(test::runTask(pump.finish()));
    ASSERT_TRUE(test::runTask(pump.finish())) << "finishing twice is harmless";
    EXPECT_TRUE(recorder.handled.isEmpty());
}

} // namespace
