/*
 * Checks the app's links in both directions: routes written as text and text parsed into routes.
 * The first table compares each route's exact link and parses it back to an equal route. The
 * second feeds the parser links the app would not write itself, such as ones with missing items,
 * other letter case or extra path parts. Writing therefore has one fixed form, while parsing
 * forgives some differences and answers the rest with no route.
 */
#include "Shared/AppRoute.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace talmora {

// GoogleTest finds this printer through the argument's namespace, so it must stay in talmora and
// outside the anonymous namespace; without it a failed comparison would not show the link.
void PrintTo(const AppRoute &route, std::ostream *out)
{
    *out << route.url().toStdString();
}

} // namespace talmora

namespace {

struct LinkCase
{
    const char *name;
    AppRoute route;
    const char16_t *url;
};

// Every route and the exact text of its link.
const LinkCase kLinkCases[] = {
    {"startSession", AppRoute::startSession(u"clean"_s, u"start"_s),
     u"talmora://session/start?mode=clean&cmd=start"},
    {"startSessionEncodesValues", AppRoute::startSession(u"My Tone"_s, u"a&b=c/\u00FC+#"_s),
     u"talmora://session/start?mode=My%20Tone&cmd=a%26b%3Dc%2F%C3%BC%2B%23"},
    {"startSessionWithEmptyMode", AppRoute::startSession(QString(), u"go"_s),
     u"talmora://session/start?mode=&cmd=go"},
    {"startSessionKeepsLetterCase", AppRoute::startSession(u"Clean"_s, u"GO"_s),
     u"talmora://session/start?mode=Clean&cmd=GO"},
    {"stylesTone", AppRoute::styles(AppRoute::StyleKind::tone, false),
     u"talmora://styles?kind=tone"},
    {"stylesNewShape", AppRoute::styles(AppRoute::StyleKind::shape, true),
     u"talmora://styles?kind=shape&new=1"},
    {"stylesNewTone", AppRoute::styles(AppRoute::StyleKind::tone, true),
     u"talmora://styles?kind=tone&new=1"},
    {"privacy", AppRoute::privacy(false), u"talmora://privacy"},
    {"privacyVoice", AppRoute::privacy(true), u"talmora://privacy?voice=1"},
    {"open", AppRoute::open(), u"talmora://open"},
    {"screenshotConsent", AppRoute::screenshotConsent(), u"talmora://privacy/screenshots"},
    {"screenshotReply", AppRoute::screenshotReply(), u"talmora://screenshots/choose"},
    {"keyboardSetup", AppRoute::keyboardSetup(), u"talmora://setup/keyboard"},
};

class RouteLinks : public testing::TestWithParam<LinkCase>
{
};

// Values are percent-encoded so that their own separators cannot split the query: a&b=c/ü+#
// becomes a%26b%3Dc%2F%C3%BC%2B%23, with two bytes for the ü, and a space becomes %20.
TEST_P(RouteLinks, RoundTripThroughTheirText)
{
    const LinkCase &row = GetParam();
    // An exact text comparison, so it also fixes the order of the items, mode before cmd, and that
    // new and voice are left out when false, while an empty mode is still written.
    EXPECT_EQ(row.route.url(), QStringView(row.url));
    EXPECT_EQ(AppRoute::fromUrl(row.route.url()), row.route);
}

INSTANTIATE_TEST_SUITE_P(AppRoute, RouteLinks, testing::ValuesIn(kLinkCases),
                         [](const auto &info) { return info.param.name; });

// A link as it might arrive from outside, and the route it must give; an empty expected value
// means the link is refused.
struct ParseCase
{
    const char *name;
    const char16_t *url;
    std::optional<AppRoute> expected;
};

// How strict the parser is depends on the host. A session needs the path /start and a non-empty
// cmd, takes clean when mode is missing and uses the first of repeated items. Open ignores
// whatever follows, and styles ignores its path. Unrecognised option values fall back instead of
// failing: kind=Shape&new=true gives tone with new off, because only shape and 1 match. Privacy
// treats any path except /screenshots as the plain page, but screenshots and setup are refused
// without their exact path.
const ParseCase kParseCases[] = {
    {"sessionWithoutModeTakesTheDefaultTone", u"talmora://session/start?cmd=go",
     AppRoute::startSession(u"clean"_s, u"go"_s)},
    {"sessionDecodesItems", u"talmora://session/start?cmd=a%20b&mode=m%C3%BC",
     AppRoute::startSession(u"m\u00FC"_s, u"a b"_s)},
    {"sessionFirstItemWins", u"talmora://session/start?cmd=one&cmd=two",
     AppRoute::startSession(u"clean"_s, u"one"_s)},
    {"sessionEmptyCommand", u"talmora://session/start?mode=clean&cmd=", std::nullopt},
    {"sessionCommandWithoutValue", u"talmora://session/start?cmd", std::nullopt},
    {"sessionWithoutCommand", u"talmora://session/start?mode=clean", std::nullopt},
    {"sessionOtherPath", u"talmora://session/stop?cmd=go", std::nullopt},
    {"sessionNoPath", u"talmora://session?cmd=go", std::nullopt},
    {"sessionPathInOtherCase", u"talmora://session/Start?cmd=go", std::nullopt},
    {"hostInOtherCase", u"talmora://Session/start?cmd=go", std::nullopt},
    {"openHostInOtherCase", u"talmora://OPEN", std::nullopt},
    {"schemeInUpperCase", u"TALMORA://open", std::nullopt},
    {"schemeCapitalised", u"Talmora://open", std::nullopt},
    {"otherScheme", u"https://open", std::nullopt},
    {"noHost", u"talmora:open", std::nullopt},
    {"emptyHost", u"talmora://", std::nullopt},
    {"notAUrl", u"talmora://session/start?cmd=a b", std::nullopt},
    {"unknownHost", u"talmora://nowhere", std::nullopt},
    {"openWhateverFollows", u"talmora://open/x/y?z=1#top", AppRoute::open()},
    {"stylesWithoutItems", u"talmora://styles", AppRoute::styles(AppRoute::StyleKind::tone, false)},
    {"stylesKindInOtherCase", u"talmora://styles?kind=Shape&new=true",
     AppRoute::styles(AppRoute::StyleKind::tone, false)},
    {"stylesAnyPath", u"talmora://styles/edit?new=1&kind=shape",
     AppRoute::styles(AppRoute::StyleKind::shape, true)},
    {"privacyScreenshots", u"talmora://privacy/screenshots", AppRoute::screenshotConsent()},
    {"privacyScreenshotsInOtherCase", u"talmora://privacy/Screenshots?voice=1",
     AppRoute::privacy(true)},
    {"privacyOtherPathWithVoice", u"talmora://privacy/mic?voice=1", AppRoute::privacy(true)},
    {"privacyVoiceNotOne", u"talmora://privacy?voice=yes", AppRoute::privacy(false)},
    {"screenshotsWithoutPath", u"talmora://screenshots", std::nullopt},
    {"setupWithoutPath", u"talmora://setup", std::nullopt},
    {"setupOtherPath", u"talmora://setup/Keyboard", std::nullopt},
};

class RouteParsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(RouteParsing, ComparesSchemeHostAndPathExactly)
{
    EXPECT_EQ(AppRoute::fromUrl(GetParam().url), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(AppRoute, RouteParsing, testing::ValuesIn(kParseCases),
                         [](const auto &info) { return info.param.name; });

TEST(AppRoute, StyleKindsByRawValue)
{
    // The order of the list is checked too, tone before shape.
    EXPECT_EQ(AppRoute::StyleKind::allCases(),
              (QList<AppRoute::StyleKind>{AppRoute::StyleKind::tone, AppRoute::StyleKind::shape}));
    EXPECT_EQ(AppRoute::StyleKind::fromRaw(u"shape"), AppRoute::StyleKind::shape);
    // The raw lookup does not fold case, which fits the parser table, where kind=Shape ends up as
    // tone.
    EXPECT_FALSE(AppRoute::StyleKind::fromRaw(u"Shape"));
}

} // namespace
