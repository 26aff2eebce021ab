/*
 * Checks the path from a finger stroke to a list of words. Key centres come from the layout, a
 * word becomes a path through the centres of its letters, and decoding scores the drawn path
 * against the words of a lexicon, the lowest score first. The early cases use keys of size 1 so
 * that distances can be worked out by hand. The last ones draw common words over the shipped
 * lexicon at a realistic key size.
 */
#include "Keyboard/SwipeDecoder.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Origin, key size and gaps: with a size of 1 and no gaps, distances read directly as key widths.
const SwipeDecoder::KeyCenters kUnitKeys = SwipeDecoder::keyCenters(0, 0, 1, 1, 0, 0);

std::set<QString> lettersOf(const char *text)
{
    std::set<QString> set;
    for (const char *c = text; *c; ++c)
        set.insert(QString(QLatin1Char(*c)));
    return set;
}

TEST(SwipeDecoder, KeyLayoutAndNeighbourhoods)
{
    EXPECT_EQ(kUnitKeys.size(), 26);
    EXPECT_EQ(kUnitKeys.value(u"q"_s), QPointF(0.5, 0.5));
    // The second row starts half a key to the right of the first, and the third row a whole key
    // further in.
    EXPECT_EQ(kUnitKeys.value(u"a"_s), QPointF(1.0, 1.5));
    EXPECT_EQ(kUnitKeys.value(u"z"_s), QPointF(2.0, 2.5));
    EXPECT_EQ(SwipeDecoder::keyPitch(kUnitKeys), 1);
    // With no keys the pitch is still 1, never 0.
    EXPECT_EQ(SwipeDecoder::keyPitch({}), 1);
    // The key itself is included. From g, the keys c and b are about 1.41 away and inside the
    // radius, while r is about 1.80 away and outside.
    EXPECT_EQ(SwipeDecoder::keys(u"g"_s, kUnitKeys, 1.55), lettersOf("bcfghtvy"));
    EXPECT_EQ(SwipeDecoder::keys(u"q"_s, kUnitKeys, 1.55), lettersOf("aqw"));
    EXPECT_TRUE(SwipeDecoder::keys(u"g"_s, {}, 1.55).empty());

    // Gaps: the pitch is key plus gap, and a narrow layout never goes below half a unit.
    const auto gapped = SwipeDecoder::keyCenters(10, 20, 30, 40, 6, 8);
    // The left edge 10 plus half the width of 30 gives 25; the top edge 20 plus half the height of
    // 40 gives 40.
    EXPECT_EQ(gapped.value(u"q"_s), QPointF(25, 40));
    EXPECT_EQ(SwipeDecoder::keyPitch(gapped), 36);
    EXPECT_EQ(SwipeDecoder::keyPitch(SwipeDecoder::keyCenters(0, 0, 0.1, 0.1, 0, 0)), 0.5);
}

struct SwipeCase
{
    const char *name;
    double length;
    bool allowed;
    bool blocked;
    bool expected;
};

const SwipeCase kSwipeCases[] = {
    {"exactlyTheThreshold", 60, true, false, true},
    {"justShort", 59.9, true, false, false},
    {"notAllowed", 200, false, false, false},
    {"blocked", 200, true, true, false},
};

class SwipeDecoderIsSwipe : public testing::TestWithParam<SwipeCase>
{
};

TEST_P(SwipeDecoderIsSwipe, NeedsLengthAndPermission)
{
    const SwipeCase &c = GetParam();
    // Two legs at a right angle, each half the length. At 60 the ends are only about 42 apart, so
    // the length has to be measured along the path to reach the threshold.
    const SwipeDecoder::Path path{{0, 0}, {c.length / 2, 0}, {c.length / 2, c.length / 2}};
    EXPECT_EQ(SwipeDecoder::isSwipe(path, c.allowed, c.blocked), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Gestures, SwipeDecoderIsSwipe, testing::ValuesIn(kSwipeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SwipeDecoder, PathOperations)
{
    const SwipeDecoder::Path hello = SwipeDecoder::keyPoints(u"hello", kUnitKeys);
    // The double l gives one point, so five letters make four points.
    EXPECT_EQ(hello, (SwipeDecoder::Path{kUnitKeys.value(u"h"_s), kUnitKeys.value(u"e"_s),
                                         kUnitKeys.value(u"l"_s), kUnitKeys.value(u"o"_s)}));
    // A repeat is judged against the previous character, even one without a key.
    EXPECT_EQ(SwipeDecoder::keyPoints(u"a1a", kUnitKeys).size(), 2);

    // A path without length still gives the requested number of points, all in the same place.
    EXPECT_EQ(SwipeDecoder::resample({{3, 4}, {3, 4}}, 24), SwipeDecoder::Path(24, QPointF(3, 4)));
    EXPECT_EQ(SwipeDecoder::resample({{3, 4}, {9, 9}}, 1), SwipeDecoder::Path{QPointF(3, 4)});
    // An empty path is filled with the origin instead of coming back shorter than asked.
    EXPECT_EQ(SwipeDecoder::resample({}, 3), SwipeDecoder::Path(3, QPointF(0, 0)));

    // The path is 3 long, so four points lie 1 apart along it, and the corner at (1, 0) happens to
    // be one of them.
    const SwipeDecoder::Path even = SwipeDecoder::resample({{0, 0}, {1, 0}, {1, 2}}, 4);
    ASSERT_EQ(even.size(), 4);
    EXPECT_EQ(even[0], QPointF(0, 0));
    EXPECT_EQ(even[1], QPointF(1, 0));
    EXPECT_EQ(even[2], QPointF(1, 1));
    EXPECT_EQ(even[3], QPointF(1, 2));

    // Four steps give five points because both ends are included.
    EXPECT_EQ(SwipeDecoder::interpolate({0, 0}, {4, 0}, 4).size(), 5);
    EXPECT_EQ(SwipeDecoder::interpolate({0, 0}, {4, 0}, 1), (SwipeDecoder::Path{{0, 0}, {4, 0}}));
    // The capital is matched to its key and "!" has none, which leaves one leg from h to i: four
    // steps and the start.
    EXPECT_EQ(SwipeDecoder::templatePath(u"Hi!", kUnitKeys, 4).size(), 5);
}

TEST(SwipeDecoder, PenaltiesAndFrequencyOrder)
{
    const SwipeLexicon lexicon =
        SwipeLexicon::fromText(u"rare\t1\nfoo\t100\nfoo\t100000\nggg\t9\n"_s);
    // The same path as for "foo", since the repeated o adds no point.
    const SwipeDecoder::Path onFoo = SwipeDecoder::keyPoints(u"fo", kUnitKeys);
    const QList<SwipeCandidate> found = SwipeDecoder::decode(onFoo, kUnitKeys, lexicon, 0);
    // Both copies of "foo" are offered; "rare" and "ggg" are not.
    ASSERT_EQ(found.size(), 2);
    EXPECT_LT(found[0].score, found[1].score);
    // Same letters: the more frequent copy wins by its weight alone.
    const double weightGap = (std::log(100001.0) - std::log(101.0)) / 17.216707972959764 * 0.35;
    // The logarithm of the count plus one lowers the score, which puts the copy with 100000 about
    // 0.14 ahead of the one with 100.
    EXPECT_NEAR(found[1].score - found[0].score, weightGap, 1e-9);

    // Starting one key to the left of "f": the straight paths d-o and f-o lie 1 apart at the
    // start and meet at the end, 0.5 on average; the end-key penalty adds 0.12 to that.
    SwipeDecoder::Path offStart = onFoo;
    offStart.first() = kUnitKeys.value(u"d"_s);
    const QList<SwipeCandidate> shifted = SwipeDecoder::decode(offStart, kUnitKeys, lexicon, 0);
    ASSERT_EQ(shifted.size(), 2);
    // Comparing the same frequent copy in both results cancels its weight, so only the shape and
    // the end-key penalty remain.
    EXPECT_NEAR(shifted[0].score - found[0].score, 0.5 + 0.12, 1e-9);

    // No keys, a single point, or a last argument of 100 in place of 0 for this stroke of about
    // 4.6 each give no candidates.
    EXPECT_TRUE(SwipeDecoder::decode(onFoo, {}, lexicon, 0).isEmpty());
    EXPECT_TRUE(SwipeDecoder::decode({onFoo.first()}, kUnitKeys, lexicon, 0).isEmpty());
    EXPECT_TRUE(SwipeDecoder::decode(onFoo, kUnitKeys, lexicon, 100).isEmpty());
    // A word on one key has no path of its own and is never offered.
    const SwipeDecoder::Path onG = {kUnitKeys.value(u"g"_s),
                                    kUnitKeys.value(u"g"_s) + QPointF(0.1, 0)};
    EXPECT_TRUE(SwipeDecoder::decode(onG, kUnitKeys, lexicon, 0).isEmpty());
}

// A finger drawing straight through the key centres of a common word, over the shipped list.
class SwipeDecoderWords : public testing::TestWithParam<const char16_t *>
{
};

TEST_P(SwipeDecoderWords, DrawnWordComesFirst)
{
    const QString word = QString::fromUtf16(GetParam());
    const SwipeDecoder::KeyCenters keys = SwipeDecoder::keyCenters(0, 0, 32, 42, 6, 10);
    // The stroke is built from the word itself, so its shape fits exactly and any other word in
    // first place would have won on weight.
    const SwipeDecoder::Path path = SwipeDecoder::templatePath(word, keys, 6);
    const QList<SwipeCandidate> found =
        SwipeDecoder::decode(path, keys, SwipeLexicon::shared(), 60);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().word, word);
}

INSTANTIATE_TEST_SUITE_P(Common, SwipeDecoderWords,
                         testing::Values(u"hello", u"the", u"world", u"thanks", u"meeting",
                                         u"tomorrow", u"because", u"people", u"question",
                                         u"keyboard", u"morning", u"dinner"),
                         [](const auto &info) {
                             // The words serve as test names, so a word added here has to be
                             // unique and made of plain letters or digits.
                             return QString::fromUtf16(info.param).toStdString();
                         });

} // namespace
