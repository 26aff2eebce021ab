#pragma once

#include <QTest>

#include <gtest/gtest.h>

// Waits, running the event loop, until a condition holds, and fails the test when it does not
// within the timeout (milliseconds). QtTest's QTRY_ macros are no use under GoogleTest: a
// failing one only returns from the test function, which then passes.
#define TALMORA_ASSERT_EVENTUALLY(condition, timeout)                                              \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeout))                         \
        << "still false after " << (timeout) << " ms: " #condition

// The same for a value that must come to equal another; the failure shows both.
#define TALMORA_ASSERT_EVENTUALLY_EQ(actual, expected, timeout)                                    \
    do {                                                                                           \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, timeout));       \
        ASSERT_EQ(actual, expected) << "after " << (timeout) << " ms";                             \
    } while (false)
