#include "QuickPanel/QuickPlacement.h"

#include <gtest/gtest.h>

using namespace talmora;

namespace {

const QuickScreen laptop{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)};
// A second screen to the right, its visible frame under a bar at its top.
const QuickScreen side{QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1050)};

struct PlaceCase
{
    const char *name;
    QPointF anchor;
    QList<QuickScreen> screens;
    int formats;
    QRectF frame;
    bool leading;
    bool top;
};

const PlaceCase placeCases[] = {
    // The worked cases: fits right and below; fits neither.
    {"fitsRightAndBelow", {1000, 800}, {laptop}, 5, {968, 260, 428, 568}, true, true},
    {"fitsNeither", {1300, 200}, {laptop}, 5, {904, 172, 428, 568}, false, false},
    // 1088 + 12 + 340 = 1440 still fits; one point further does not.
    {"rightEdgeExactlyFits", {1088, 800}, {laptop}, 5, {1056, 260, 428, 568}, true, true},
    {"rightEdgeOnePointOver", {1089, 800}, {laptop}, 5, {693, 260, 428, 568}, false, true},
    // Nine formats: h = 9 × 32 + 184 = 472, so 488 above the bottom is the least that fits.
    {"nineFormatsFitBelow", {500, 488}, {laptop}, 9, {468, -52, 428, 568}, true, true},
    {"nineFormatsGoAbove", {500, 487}, {laptop}, 9, {468, 459, 428, 568}, true, false},
    // Fewer than six formats count as six: h = 376.
    {"noFormatsCountAsSix", {500, 392}, {laptop}, 0, {468, -148, 428, 568}, true, true},
    // The screen that holds the pointer decides, not the first one.
    {"secondScreen", {3300, 900}, {laptop, side}, 5, {2904, 360, 428, 568}, false, true},
    // Outside every screen: the main (first) screen's visible frame.
    {"outsideEveryScreen", {-50, 800}, {laptop, side}, 5, {-82, 260, 428, 568}, true, true},
    // No screen at all: the zero rectangle, and the arithmetic still gives a frame.
    {"noScreen", {10, 10}, {}, 5, {-386, -18, 428, 568}, false, false},
    // The left and top edges are not tested: a pointer at the left edge keeps the card there.
    {"leftEdgeNotClamped", {0, 850}, {laptop}, 5, {-32, 310, 428, 568}, true, true},
};

class Placement : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(Placement, PutsTheCardBesideThePointer)
{
    const PlaceCase &row = GetParam();
    const QuickPlacement::Result placed =
        QuickPlacement::place(row.anchor, row.screens, row.formats);
    EXPECT_EQ(placed.frame, row.frame);
    EXPECT_EQ(placed.leading, row.leading);
    EXPECT_EQ(placed.top, row.top);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placement, testing::ValuesIn(placeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlacementScreen, EdgesCountLikeTheDesktopsMouseTest)
{
    // Not flipped: the left and top edges are inside, the right and bottom edges outside.
    const QList<QuickScreen> screens{laptop, side};
    EXPECT_EQ(QuickPlacement::screenArea({1440, 500}, screens), side.visibleFrame);
    EXPECT_EQ(QuickPlacement::screenArea({1439.5, 500}, screens), laptop.visibleFrame);
    EXPECT_EQ(QuickPlacement::screenArea({500, 900}, screens), laptop.visibleFrame);
    // y = 0 is outside both: the main screen's frame is used all the same.
    EXPECT_EQ(QuickPlacement::screenArea({2000, 0}, screens), laptop.visibleFrame);
}

TEST(PlacementFlip, MirrorsAboutThePrimaryScreensHeight)
{
    // The worked case's frame in Qt's coordinates on a 900-high primary screen.
    EXPECT_EQ(QuickPlacement::toQt(QRectF(968, 260, 428, 568), 900), QRectF(968, 72, 428, 568));
    EXPECT_EQ(QuickPlacement::fromQt(QPointF(1000, 100), 900), QPointF(1000, 800));
    const QRectF rect(10, 20, 30, 40);
    EXPECT_EQ(QuickPlacement::fromQt(QuickPlacement::toQt(rect, 900), 900), rect);
}

} // namespace
