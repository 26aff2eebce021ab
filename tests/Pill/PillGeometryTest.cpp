#include "Pill/PillGeometry.h"

#include <gtest/gtest.h>

#include <string>

using namespace talmora;

namespace {

const PillScreen laptop{QRect(0, 0, 1440, 900), QRect(0, 32, 1440, 868), true};
const PillScreen external{QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040), false};
const PillScreen above{QRect(0, -1080, 1920, 1080), QRect(0, -1050, 1920, 1050), false};
// A dock down the left side: the available area is off-centre.
const PillScreen sideDock{QRect(0, 0, 1920, 1080), QRect(64, 0, 1856, 1080), true};

struct PlacementCase
{
    const char *name;
    QList<PillScreen> screens;
    QPoint pointer;
    PillPlacement placement;
    QSize content;
    QRect frame;
};

class PillPlacementTest : public testing::TestWithParam<PlacementCase>
{
};

// The panel is the content plus 16 on each side and 16 away from the edge; the content sits 10
// from the edge of the available area of the screen under the pointer. At the bottom the panel
// reaches 6 past the area's edge, so that the shadow has 16 below the content.
TEST_P(PillPlacementTest, ThePanelSitsOnTheScreenUnderThePointer)
{
    const PlacementCase &row = GetParam();
    const std::optional<PillScreen> screen = screenUnderPointer(row.screens, row.pointer);
    ASSERT_TRUE(screen);

    EXPECT_EQ(pillPanelFrame(row.content, *screen, row.placement), row.frame);
}

const PlacementCase kPlacements[] = {
    {"IdleBarHangsFromTheTop",
     {laptop},
     {700, 400},
     PillPlacement::notch,
     {40, 6},
     QRect(684, 32, 72, 32)},
    {"IdleBarAboveTheBottom",
     {laptop},
     {700, 400},
     PillPlacement::bottom,
     {40, 6},
     QRect(684, 868, 72, 38)},
    {"ListeningCardOnTheSecondScreen",
     {laptop, external},
     {2000, 500},
     PillPlacement::bottom,
     {400, 114},
     QRect(2184, 900, 432, 146)},
    {"ResultCardAtTheTopOfTheSecondScreen",
     {laptop, external},
     {3000, 10},
     PillPlacement::notch,
     {440, 204},
     QRect(2164, 0, 472, 230)},
    {"PointerOffEveryScreenUsesThePrimary",
     {external, laptop},
     {-500, -500},
     PillPlacement::notch,
     {300, 40},
     QRect(554, 32, 332, 66)},
    {"NoPrimaryUsesTheFirst",
     {external, above},
     {-500, 5000},
     PillPlacement::notch,
     {300, 40},
     QRect(2234, 0, 332, 66)},
    {"ScreenAboveThePrimary",
     {laptop, above},
     {100, -100},
     PillPlacement::notch,
     {380, 112},
     QRect(754, -1050, 412, 138)},
    {"BottomCentredOnTheWholeScreen",
     {sideDock},
     {10, 10},
     PillPlacement::bottom,
     {300, 40},
     QRect(794, 1014, 332, 72)},
    {"TopCentredOnTheAvailableArea",
     {sideDock},
     {10, 10},
     PillPlacement::notch,
     {300, 40},
     QRect(826, 0, 332, 66)},
};

INSTANTIATE_TEST_SUITE_P(Screens, PillPlacementTest, testing::ValuesIn(kPlacements),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PillScreenChoice, NoScreensNoScreen)
{
    EXPECT_FALSE(screenUnderPointer({}, {0, 0}));
}

TEST(PillPlacementSetting, OnlyBottomReadsAsBottom)
{
    EXPECT_EQ(placementFromRaw(QStringLiteral("bottom")), PillPlacement::bottom);
    EXPECT_EQ(placementFromRaw(QStringLiteral("notch")), PillPlacement::notch);
    EXPECT_EQ(placementFromRaw(QStringLiteral("Bottom")), PillPlacement::notch);
    EXPECT_EQ(placementFromRaw(std::nullopt), PillPlacement::notch);
    EXPECT_EQ(toRaw(PillPlacement::bottom), u"bottom");
    EXPECT_EQ(toRaw(PillPlacement::notch), u"notch");
}

// The idle bar's hit area reaches 10 beyond it on every side: 60 × 26 for the 40 × 6 bar.
TEST(PillHitArea, TheIdleBarIsEasierToReach)
{
    const QSize bottom = pillPanelSize({40, 6}, PillPlacement::bottom);
    EXPECT_EQ(bottom, QSize(72, 38));
    EXPECT_EQ(pillHitRect(bottom, {40, 6}, PillPlacement::bottom, true), QRect(6, 6, 60, 26));
    const QSize top = pillPanelSize({40, 6}, PillPlacement::notch);
    EXPECT_EQ(top, QSize(72, 32));
    EXPECT_EQ(pillHitRect(top, {40, 6}, PillPlacement::notch, true), QRect(6, 0, 60, 26));
    EXPECT_EQ(pillHitRect(top, {40, 6}, PillPlacement::notch, false), QRect(16, 10, 40, 6));
}

} // namespace
