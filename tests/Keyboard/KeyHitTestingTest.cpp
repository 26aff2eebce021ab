/*
 * Checks how a tap is matched to keys, in two ways. The nearest-key cases measure from the point
 * to the edge of each key's rectangle and give one label or none. The evidence cases measure to
 * key centres in units of key size and give a cost for each plausible letter.
 */
#include "Keyboard/KeyHitTesting.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Two keys of 30 x 40 with a gap of 6 between them, and a space bar below.
const KeyFrames kFrames = {
    {u"g"_s, QRectF(0, 0, 30, 40)},
    {u"h"_s, QRectF(36, 0, 30, 40)},
    {u"space"_s, QRectF(0, 50, 66, 40)},
};

struct HitCase
{
    const char *name;
    QPointF point;
    // Inclusive: a point exactly this far from the key still hits it.
    double maxDistance;
    std::optional<const char16_t *> expected;
};

// At x = 34 the tap is 4 from g and 2 from h, so h wins; at x = 33 it is 3 from both and g is
// kept.
const HitCase kHitCases[] = {
    {"inside", {10, 10}, 0, u"g"},
    {"onTheBorder", {30, 10}, 0, u"g"},
    {"inTheGapNearerH", {34, 10}, 5, u"h"},
    {"middleOfGapTieGoesToFirstLabel", {33, 10}, 5, u"g"},
    {"exactlyMaxDistanceOutside", {-4, 10}, 4, u"g"},
    {"justBeyondMaxDistance", {-4.001, 10}, 4, std::nullopt},
    {"belowTheKeysIsTheSpaceBar", {40, 60}, 0, u"space"},
};

class KeyHitTestingNearest : public testing::TestWithParam<HitCase>
{
};

TEST_P(KeyHitTestingNearest, ResolvesTapsInGapsAndJustOutside)
{
    const HitCase &c = GetParam();
    const std::optional<QString> key = KeyHitTesting::nearestKey(c.point, kFrames, c.maxDistance);
    EXPECT_EQ(key, c.expected ? std::optional(QString::fromUtf16(*c.expected)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Taps, KeyHitTestingNearest, testing::ValuesIn(kHitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeyHitTesting, DistanceToNormalisedRectangle)
{
    EXPECT_EQ(KeyHitTesting::distance({3, 4}, QRectF(3, 4, 0, 0)), 0);
    EXPECT_EQ(KeyHitTesting::distance({0, 0}, QRectF(3, 4, 1, 1)), 5);
    // A rectangle of negative size covers (3, 4) to (4, 5) once normalised, so the nearest corner
    // is again 5 away.
    EXPECT_EQ(KeyHitTesting::distance({0, 0}, QRectF(4, 5, -1, -1)), 5);
    EXPECT_FALSE(KeyHitTesting::nearestKey({0, 0}, {}, 100).has_value());
}

TEST(KeyTapEvidence, CostsRelativeToTheBestKey)
{
    const KeyFrames keys = {
        {u"g"_s, QRectF(0, 0, 10, 10)},         {u"h"_s, QRectF(10, 0, 10, 10)},
        {u"f"_s, QRectF(-20, 0, 10, 10)},       {u"q"_s, QRectF(100, 0, 10, 10)},
        {u"space"_s, QRectF(0, 10, 50, 10)},    {u"é"_s, QRectF(0, 0, 10, 10)},
        {u"t"_s, QRectF(5.75, 4.75, 0.5, 0.5)},
    };
    const KeyTapEvidence tap({5, 5}, keys);
    // The fallback of -1 makes a missing key fail, where a default of 0 would pass as a perfect
    // hit.
    EXPECT_EQ(tap.costs.value(u"g"_s, -1), 0.0f);
    EXPECT_EQ(tap.costs.value(u"h"_s, -1), 1.0f);
    // Exactly 2.5 worse stays; more is dropped.
    EXPECT_FALSE(tap.costs.contains(u"f"_s));
    // The centre of f is two key widths away and would cost 2 squared, 4, which is over the limit
    // of 2.5.
    EXPECT_FALSE(tap.costs.contains(u"q"_s));
    EXPECT_FALSE(tap.costs.contains(u"space"_s));
    // This key has the same frame as g and would cost 0, so it is left out for its label and not
    // for its distance.
    EXPECT_FALSE(tap.costs.contains(u"é"_s));
    // A tiny key counts as 1 x 1: one unit from its centre costs 1, not (1 / 0.5)^2 = 4.
    EXPECT_EQ(tap.costs.value(u"t"_s, -1), 1.0f);

    // 1.5 key widths across and half a key height down: exactly 2.5 worse.
    const KeyTapEvidence edge({5, 5},
                              {{u"a"_s, QRectF(0, 0, 10, 10)}, {u"b"_s, QRectF(-15, -5, 10, 10)}});
    // 1.5 squared plus 0.5 squared is 2.5, and the limit itself is still kept.
    EXPECT_EQ(edge.costs.value(u"b"_s, -1), 2.5f);
    EXPECT_TRUE(KeyTapEvidence({1, 1}, {}).costs.isEmpty());
}

} // namespace
