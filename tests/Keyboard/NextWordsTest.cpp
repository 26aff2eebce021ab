/*
 * Checks the model that learns which word follows which and offers the next one. Learning fills
 * two tables, one keyed by the previous word and one by the previous two, and suggestions draw on
 * what was learned as well as on built-in words. Both tables are kept small by length limits and
 * by pruning. Forgetting, encoding and decoding have to leave the counts consistent with the pair
 * count, which is not stored in the JSON.
 */
#include "Keyboard/NextWords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Words = QList<QString>;

TEST(NextWords, LearnsPairsAndContextsNormalised)
{
    NextWords model;
    model.learn({u"Going"_s, u"To"_s}, u"The"_s);
    // Keys are lower case, and only the last word of the context forms the pair; the two words
    // together form the context key.
    EXPECT_EQ(model.learned().value(u"to"_s).value(u"the"_s), 1);
    EXPECT_EQ(model.learnedContexts().value(u"going to"_s).value(u"the"_s), 1);
    EXPECT_EQ(model.pairCount(), 1);

    model.learn({u"don\u2019t"_s}, u"know"_s);
    model.learn({u"don't"_s}, u"know"_s);
    // The curly and the straight apostrophe share one key, so the two learnings add up to 2. The
    // pair count grows by one because it counts distinct pairs, not how often they were seen.
    EXPECT_EQ(model.learned().value(u"don't"_s).value(u"know"_s), 2);
    EXPECT_EQ(model.pairCount(), 2);

    // Without a previous word there is nothing to pair with, so the call changes nothing.
    model.learn({}, u"ignored"_s);
    EXPECT_EQ(model.pairCount(), 2);
}

TEST(NextWords, LengthLimits)
{
    const QString long33(33, u'a');
    NextWords model;
    // A next word of 33 letters is too long for either table.
    model.learn({u"say"_s, u"hi"_s}, long33);
    EXPECT_TRUE(model.learned().isEmpty());
    EXPECT_TRUE(model.learnedContexts().isEmpty());

    // A long previous word blocks the pair only; its context key still fits.
    model.learn({u"x"_s, long33}, u"next"_s);
    EXPECT_TRUE(model.learned().isEmpty());
    EXPECT_EQ(model.learnedContexts().value(u"x "_s + long33).value(u"next"_s), 1);
    // A context key over 65 characters is not learned.
    model.learn({long33, long33}, u"next"_s);
    // Two words of 33 letters and a space make 67 characters, so the single entry is the one
    // learned before.
    EXPECT_EQ(model.learnedContexts().size(), 1);
}

TEST(NextWords, PruningAtTheCaps)
{
    NextWords model;
    // Each of these 2500 pairs is learned twice, so that it outlasts the pairs seen once.
    for (int i = 0; i < 2500; ++i) {
        model.learn({u"p%1"_s.arg(i)}, u"n"_s);
        model.learn({u"p%1"_s.arg(i)}, u"n"_s);
    }
    for (int i = 0; model.pairCount() < 4000; ++i)
        model.learn({u"once%1"_s.arg(i)}, u"n"_s);
    EXPECT_EQ(model.pairCount(), 4000);

    // The pair after the 4000th sets off the pruning. Everything seen once is dropped, including
    // the pair just learned, and the 2500 seen twice remain.
    model.learn({u"newest"_s}, u"n"_s);
    EXPECT_EQ(model.pairCount(), 2500);
    EXPECT_FALSE(model.learned().contains(u"newest"_s));
    EXPECT_FALSE(model.learned().contains(u"once0"_s));
    // The survivors are lowered as well: a count of 2 has become 1.
    EXPECT_EQ(model.learned().value(u"p0"_s).value(u"n"_s), 1);

    NextWords contexts;
    for (int i = 0; i < 4001; ++i)
        contexts.learn({u"a"_s, u"c%1"_s.arg(i)}, u"n"_s);
    // All 4001 contexts were seen once, so pruning leaves none of them.
    EXPECT_TRUE(contexts.learnedContexts().isEmpty());
}

TEST(NextWords, ForgettingUndoesOneLearning)
{
    NextWords model;
    model.learn({u"see"_s, u"you"_s}, u"soon"_s);
    model.learn({u"see"_s, u"you"_s}, u"soon"_s);
    model.forget({u"see"_s, u"you"_s}, u"soon"_s);
    EXPECT_EQ(model.learned().value(u"you"_s).value(u"soon"_s), 1);
    EXPECT_EQ(model.learnedContexts().value(u"see you"_s).value(u"soon"_s), 1);
    model.forget({u"see"_s, u"you"_s}, u"soon"_s);
    EXPECT_EQ(model.pairCount(), 0);
    // At zero the entry is removed rather than kept with a count of 0.
    EXPECT_FALSE(model.learned().value(u"you"_s).contains(u"soon"_s));
    // Forgetting what is no longer known, or never was, must not push the pair count below zero.
    model.forget({u"see"_s, u"you"_s}, u"soon"_s);
    model.forget({u"never"_s}, u"learned"_s);
    EXPECT_EQ(model.pairCount(), 0);
}

struct SuggestionCase
{
    const char *name;
    Words learnedAfter; // alternating previous, next; each pair learned once
    Words context;
    int limit;
    bool sentenceStart;
    Words expected;
};

// The order of sources shows in the two learned cases. A word learned twice comes before the
// built-in followers, while "mate", learned once, comes after them but before the common words. A
// learned "i" is offered as "I", and a word that two sources share appears once.
const SuggestionCase kSuggestionCases[] = {
    {"tableAfterOneWord", {}, {u"thanks"_s}, 3, false, {u"for"_s, u"so"_s, u"again"_s}},
    {"tableAfterContext",
     {},
     {u"see"_s, u"you"_s},
     3,
     false,
     {u"soon"_s, u"tomorrow"_s, u"there"_s}},
    {"startersAtSentenceStart", {}, {}, 3, true, {u"I"_s, u"The"_s, u"I'm"_s}},
    {"commonWordsMidSentence", {}, {}, 3, false, {u"the"_s, u"I"_s, u"and"_s}},
    {"learnedTwiceFirstAsCapitalI",
     {u"and"_s, u"i"_s, u"and"_s, u"i"_s},
     {u"and"_s},
     4,
     false,
     {u"I"_s, u"the"_s, u"then"_s, u"and"_s}},
    {"learnedOnceAfterTable",
     {u"thanks"_s, u"mate"_s},
     {u"thanks"_s},
     5,
     false,
     {u"for"_s, u"so"_s, u"again"_s, u"mate"_s, u"the"_s}},
    {"unknownWordFallsBackToCommon", {}, {u"zebra"_s}, 2, false, {u"the"_s, u"I"_s}},
    {"limitZero", {}, {u"see"_s, u"you"_s}, 0, false, {}},
    {"limitZeroOneWord", {}, {u"thanks"_s}, 0, false, {}},
};

class NextWordsSuggestions : public testing::TestWithParam<SuggestionCase>
{
};

TEST_P(NextWordsSuggestions, OfferTheBestWordsFirst)
{
    const SuggestionCase &c = GetParam();
    NextWords model;
    // The list is read two at a time, so "and", "i", "and", "i" teaches the same pair twice.
    for (qsizetype i = 0; i + 1 < c.learnedAfter.size(); i += 2)
        model.learn({c.learnedAfter[i]}, c.learnedAfter[i + 1]);
    EXPECT_EQ(model.suggestions(c.context, c.limit, c.sentenceStart), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextWordsSuggestions, testing::ValuesIn(kSuggestionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NextWords, SortWordCounts)
{
    // Higher counts come first and equal counts go by word, so the order does not depend on the
    // input: c and d with 3, then a and b with 1.
    const QList<WordCount> sorted =
        sortWordCounts({{u"b"_s, 1}, {u"c"_s, 3}, {u"a"_s, 1}, {u"d"_s, 3}});
    EXPECT_EQ(sorted, (QList<WordCount>{{u"c"_s, 3}, {u"d"_s, 3}, {u"a"_s, 1}, {u"b"_s, 1}}));
}

TEST(NextWords, EncodeThenDecodeGivesTheSameModel)
{
    NextWords model;
    model.learn({u"on"_s, u"my"_s}, u"way"_s);
    model.learn({u"on"_s, u"my"_s}, u"way"_s);
    model.learn({u"café"_s}, u"crème"_s);
    const QByteArray json = model.encoded();
    EXPECT_FALSE(json.contains("pairCount"));
    const std::optional<NextWords> decoded = NextWords::decoded(json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, model);
    // Decoding has to work this out again: "my way" and "café crème" are two pairs, and neither
    // the repeat nor the two-word context adds to it.
    EXPECT_EQ(decoded->pairCount(), 2);

    // Absent tables are accepted as empty, unlike tables of the wrong type, which are refused
    // below.
    const std::optional<NextWords> empty = NextWords::decoded("{}");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, NextWords());
}

TEST(NextWords, DecodingPrunesAnOversizedModel)
{
    QByteArray json = R"({"learned":{)";
    // One pair over the cap of 4000, with ten pairs counted 4 and the rest 1.
    for (int i = 0; i < 4001; ++i)
        json += (i ? "," : "") + QByteArray(R"("w)") + QByteArray::number(i) + R"(":{"x":)" +
                (i < 10 ? "4" : "1") + "}";
    json += "}}";
    const std::optional<NextWords> decoded = NextWords::decoded(json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pairCount(), 10);
    // The ten that remain keep their count of 4 here, unlike the lowered counts in
    // PruningAtTheCaps.
    EXPECT_EQ(decoded->learned().value(u"w0"_s).value(u"x"_s), 4);
}

struct RefusedCase
{
    const char *name;
    const char *json;
};

// A model with counts that are not positive whole numbers would break every order built on it.
const RefusedCase kRefusedCases[] = {
    {"notJson", "{"},
    {"learnedNotAnObject", R"({"learned":[]})"},
    {"innerNotAnObject", R"({"learned":{"a":3}})"},
    {"countNotANumber", R"({"learned":{"a":{"b":"3"}}})"},
    {"countFraction", R"({"learned":{"a":{"b":1.5}}})"},
    {"countZero", R"({"learned":{"a":{"b":0}}})"},
    {"countNegative", R"({"learnedContexts":{"a b":{"c":-4}}})"},
    {"countAbsurd", R"({"learned":{"a":{"b":1e300}}})"},
};

class NextWordsRefused : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(NextWordsRefused, DecodingFails)
{
    EXPECT_FALSE(NextWords::decoded(GetParam().json).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, NextWordsRefused, testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
