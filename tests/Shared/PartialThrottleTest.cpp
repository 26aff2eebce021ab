/*
 * Tests a throttle that limits how often changing text is passed on. An offer records the newest
 * text and answers with the delay after which the caller should take it, or with nothing when no
 * new take is needed; take then hands the text out. Times are passed in, so no test waits.
 */
#include "Shared/PartialThrottle.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class PartialThrottleTest : public testing::Test
{
protected:
    QDateTime at(double seconds) const { return m_start.addMSecs(qint64(seconds * 1000)); }

    const QDateTime m_start = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);
    PartialThrottle m_throttle{0.5};
};

TEST_F(PartialThrottleTest, FirstOfferIsDeliveredAtOnceWithTheNewestText)
{
    EXPECT_EQ(m_throttle.offer(u"a"_s, at(0)), 0.0);
    EXPECT_FALSE(m_throttle.offer(u"b"_s, at(0.01)));
    EXPECT_FALSE(m_throttle.offer(u"c"_s, at(0.02)));
    EXPECT_EQ(m_throttle.take(at(0.03)), u"c"_s);
    EXPECT_FALSE(m_throttle.take(at(0.04))) << "a take right after a take has nothing";
}

TEST_F(PartialThrottleTest, OfferSoonAfterDeliveryWaitsOutTheInterval)
{
    m_throttle.offer(u"a"_s, at(0));
    m_throttle.take(at(1));
    const std::optional<double> delay = m_throttle.offer(u"ab"_s, at(1.1));
    ASSERT_TRUE(delay);
    // The delivery at 1 plus the interval of 0.5 makes the next one due at 1.5, which is 0.4 after
    // the offer at 1.1.
    EXPECT_NEAR(*delay, 0.4, 1e-9);
    EXPECT_EQ(m_throttle.take(at(1.5)), u"ab"_s);
}

TEST_F(PartialThrottleTest, DeliveredTextIsNotOfferedAgain)
{
    m_throttle.offer(u"a"_s, at(0));
    m_throttle.take(at(0));
    // The interval has long passed, so it is the unchanged text that stops this offer.
    EXPECT_FALSE(m_throttle.offer(u"a"_s, at(2)));
    EXPECT_FALSE(m_throttle.take(at(2)));
}

TEST_F(PartialThrottleTest, TakeOfTheDeliveredTextKeepsTheLastDeliveryTime)
{
    m_throttle.offer(u"a"_s, at(0));
    m_throttle.take(at(0));
    // Pending again with a different text that then falls back to the delivered one.
    EXPECT_NEAR(m_throttle.offer(u"b"_s, at(0.1)).value_or(-1), 0.4, 1e-9);
    EXPECT_FALSE(m_throttle.offer(u"a"_s, at(0.2)));
    EXPECT_FALSE(m_throttle.take(at(0.5)));
    // The interval still counts from the delivery at 0, not from the empty take at 0.5.
    const std::optional<double> delay = m_throttle.offer(u"c"_s, at(0.6));
    // 0.6 seconds have passed since the delivery at 0, more than the interval, so the delay is
    // zero. Counted from 0.5 it would be 0.4.
    EXPECT_EQ(delay, 0.0);
}

} // namespace
