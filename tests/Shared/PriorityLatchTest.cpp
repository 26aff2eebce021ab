/*
 * Checks that a latch resumes its waiter ahead of events queued earlier, exactly once, and not
 * before it is opened. A coroutine and a queued call append to one list, so the order of its
 * entries is the evidence. Both hold the list by reference, and the coroutine also holds the
 * latch, so these must outlive them.
 */
#include "Shared/PriorityLatch.h"

#include "support/RunTask.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

QCoro::Task<> noteAfter(PriorityLatch &latch, QStringList &order)
{
    co_await latch;
    order.append(u"resumed"_s);
}

void postNote(QStringList &order)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&order] { order.append(u"queued"_s); },
        Qt::QueuedConnection);
}

TEST(PriorityLatch, OpenedOnAnotherThreadResumesAheadOfEventsPostedBefore)
{
    PriorityLatch latch;
    QStringList order;
    QCoro::Task<> waiter = noteAfter(latch, order);
    postNote(order);
    // Joining first means the latch opens after the note was queued; plain posting order would
    // then give "queued" before "resumed".
    std::thread([&latch] { latch.open(); }).join();
    test::runTask(std::move(waiter));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, QStringList({u"resumed"_s, u"queued"_s}));
}

TEST(PriorityLatch, OpenedBeforeTheWaitLetsItThroughAtOnce)
{
    PriorityLatch latch;
    latch.open();
    QStringList order;
    QCoro::Task<> waiter = noteAfter(latch, order);
    EXPECT_EQ(order, QStringList({u"resumed"_s}));
    test::runTask(std::move(waiter));
}

TEST(PriorityLatch, OpenedFromTwoThreadsAtOnceResumesTheWaiterOnce)
{
    PriorityLatch latch;
    QStringList order;
    QCoro::Task<> waiter = noteAfter(latch, order);
    std::thread first([&latch] { latch.open(); });
    std::thread second([&latch] { latch.open(); });
    first.join();
    second.join();
    latch.open();
    test::runTask(std::move(waiter));
    // Delivers whatever is still queued, so that a second resumption would show up.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, QStringList({u"resumed"_s}));
}

TEST(PriorityLatch, UnopenedKeepsItsWaiterWaiting)
{
    PriorityLatch latch;
    QStringList order;
    QCoro::Task<> waiter = noteAfter(latch, order);
    postNote(order);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, QStringList({u"queued"_s}));
    EXPECT_FALSE(latch.isOpen());
    // Lets the coroutine finish while the latch and list it refers to still exist.
    latch.open();
    test::runTask(std::move(waiter));
}

} // namespace
