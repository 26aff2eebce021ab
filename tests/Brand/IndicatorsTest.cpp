/*
 * Checks the pure functions behind three small indicators: the height of a level bar, the opacity
 * of a pulsing dot and the text of a running time. Time is passed in as an argument, so no test
 * waits or depends on when it runs. Tables cover the fixed values, and a sweep over time covers
 * the ripple of a silent bar.
 */
#include "Brand/Elapsed.h"
#include "Brand/PulseDots.h"
#include "Brand/WaveBars.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <optional>
#include <string>

using namespace talmora;

namespace {

struct BarCase
{
    const char *name;
    int index;
    int count;
    double level;
    bool reduceMotion;
    double height;
};

class WaveBarsHeightTest : public testing::TestWithParam<BarCase>
{
};

TEST_P(WaveBarsHeightTest, BarsFollowTheLevel)
{
    const BarCase &row = GetParam();
    EXPECT_NEAR(WaveBars::barHeight(row.index, row.count, row.level, 12.5, true, row.reduceMotion),
                row.height, 1e-6);
}

// Heights run from 3 to 22, a range of 19. At full level the middle bar takes all of it and an end
// bar 0.4025 of it: 3 + 19 * 0.4025 = 10.6475. Levels above 1 give no more than 22.
const BarCase kBars[] = {
    {"SilentEndBar", 0, 9, 0.0, false, 3.0},
    {"SilentStillMiddle", 4, 9, 0.0, true, 3.0},
    {"FullMiddleBarStill", 4, 9, 1.0, true, 22.0},
    {"FullEndBarStill", 0, 9, 1.0, true, 3 + 19 * 0.4025},
    {"AboveFullIsCut", 4, 9, 3.0, true, 22.0},
    {"HalfMiddleStill", 4, 9, 0.5, true, 3 + 19 * 0.575},
    {"SingleBarIsTheMiddle", 0, 1, 1.0, true, 22.0},
    {"SingleSilentBar", 0, 1, 0.0, true, 3.0},
    {"TwoBarsAreEnds", 1, 2, 1.0, true, 3 + 19 * 0.4025},
};

INSTANTIATE_TEST_SUITE_P(Levels, WaveBarsHeightTest, testing::ValuesIn(kBars),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WaveBarsRipple, TheSilentMiddleBarRipplesUpTo4Point9)
{
    double highest = 0;
    for (int step = 0; step < 1000; ++step) {
        const double h = WaveBars::barHeight(4, 9, 0.0, step * 0.01, true, false);
        EXPECT_GE(h, 3.0);
        EXPECT_LE(h, 4.9 + 1e-9);
        highest = std::max(highest, h);
    }
    // Without this check a bar that stood still at 3 would pass the bounds in the loop.
    EXPECT_GT(highest, 4.85);
}

TEST(PulseDotsOpacity, DotsStandStillUnderReducedMotion)
{
    EXPECT_EQ(PulseDots::opacity(1, 3.3, true), 0.8);
    EXPECT_NEAR(PulseDots::opacity(0, std::numbers::pi / 10, false), 1.0, 1e-9);
    EXPECT_NEAR(PulseDots::opacity(0, std::numbers::pi / 5, false), 0.35, 1e-9);
}

struct ElapsedCase
{
    const char *name;
    // No value means nothing has started; a negative one puts the start after now.
    std::optional<qint64> secondsAgo;
    const char *text;
};

class ElapsedTextTest : public testing::TestWithParam<ElapsedCase>
{
};

TEST_P(ElapsedTextTest, MinutesAndSeconds)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> since;
    // The extra 400 ms make a part second that must not count: 9 becomes 9.4 seconds ago and still
    // reads 0:09. For -30 the start lies 29.6 seconds ahead and reads 0:00.
    if (GetParam().secondsAgo)
        since = now.addSecs(-*GetParam().secondsAgo).addMSecs(-400);
    EXPECT_EQ(Elapsed::text(since, now), QString::fromLatin1(GetParam().text));
}

// Minutes run on past 59 instead of turning into hours: 3600 + 60 + 5 seconds read 61:05.
const ElapsedCase kElapsed[] = {
    {"None", std::nullopt, "0:00"},
    {"JustNow", 0, "0:00"},
    {"NineSeconds", 9, "0:09"},
    {"OneMinute", 60, "1:00"},
    {"SixtyFiveMinutes", 65 * 60 + 3, "65:03"},
    {"OverAnHour", 3600 + 60 + 5, "61:05"},
    {"InTheFuture", -30, "0:00"},
};

INSTANTIATE_TEST_SUITE_P(Durations, ElapsedTextTest, testing::ValuesIn(kElapsed),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
