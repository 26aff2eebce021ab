/*
 * Checks how inserted text is found again around the cursor so that it can be deleted, and when
 * the keyboard goes back from numbers to letters. Finding a plan needs an exact match, while
 * matching tolerates typographic quotes, dashes and ellipses and returns the text as it really
 * stands in the field. The two are used in that order: match first, then plan with the matched
 * text. The layer cases at the end are independent of this.
 */
#include "Keyboard/LastInsertion.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Plan = LastInsertion::Plan;

struct PlanCase
{
    const char *name;
    const char16_t *inserted;
    // No value means that the text on this side of the cursor is not available, which is different
    // from an empty string.
    std::optional<const char16_t *> before;
    std::optional<const char16_t *> after;
    std::optional<Plan> expected;
};

// The first number of a plan moves the cursor to the end of the found text, negative for
// backwards; the second is how many characters to delete from there. In "xx abc yy" the text ends
// 3 before the cursor, giving {-3, 3}. Across the cursor, "ab" and "c" end 1 after it, giving {1,
// 3}. An occurrence around the cursor beats the others; failing that, the last one wins. A flag
// counts as one character although it takes several UTF-16 units.
const PlanCase kPlanCases[] = {
    {"rightBeforeTheCursor", u"Hello there.", u"Hello there.", std::nullopt, Plan{0, 12}},
    {"earlierInBefore", u"abc", u"xx abc yy", std::nullopt, Plan{-3, 3}},
    {"acrossTheCursor", u"abc", u"xx ab", u"c yy", Plan{1, 3}},
    {"laterOccurrenceWins", u"ab", u"ab x", u" ab y", Plan{3, 2}},
    {"caretInsideAnOccurrenceWins", u"ab", u"x a", u"b y ab", Plan{1, 2}},
    {"caretBeforeAnOccurrenceIsNotInsideIt", u"ab", u"x ", u"ab y ab", Plan{7, 2}},
    {"countsCharactersNotUnits", u"🇫🇷", u"🇫🇷 x", std::nullopt, Plan{-2, 1}},
    {"emptyInserted", u"", u"abc", std::nullopt, std::nullopt},
    {"nowhere", u"abc", u"xyz", u"zyx", std::nullopt},
    {"typographicQuoteIsAnotherText", u"don't", u"I don\u2019t", std::nullopt, std::nullopt},
};

class LastInsertionPlan : public testing::TestWithParam<PlanCase>
{
};

TEST_P(LastInsertionPlan, FindsTheInsertedText)
{
    const PlanCase &c = GetParam();
    const auto text = [](std::optional<const char16_t *> t) {
        return t ? std::optional(QString::fromUtf16(*t)) : std::nullopt;
    };
    EXPECT_EQ(LastInsertion::plan(QString::fromUtf16(c.inserted), text(c.before), text(c.after)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastInsertionPlan, testing::ValuesIn(kPlanCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct MatchCase
{
    const char *name;
    const char16_t *inserted;
    const char16_t *before;
    std::optional<const char16_t *> expected;
};

// The expected text is what stands in the field, so its length can differ from what was inserted:
// "--" matches one dash and "..." one ellipsis, which turns 15 characters into 12. In "a--" the
// dash matches, but nothing is left for the "a", so there is no match.
const MatchCase kMatchCases[] = {
    {"same", u"hi there", u"say hi there", u"hi there"},
    {"curlyApostrophe", u"don't", u"I don\u2019t", u"don\u2019t"},
    {"openingQuote", u"'so'", u"\u2018so\u2019", u"\u2018so\u2019"},
    {"doubleQuotes", u"\"hi\"", u"say \u201Chi\u201D", u"\u201Chi\u201D"},
    {"dashAndEllipsis", u"wait -- what...", u"ok wait \u2014 what\u2026",
     u"wait \u2014 what\u2026"},
    {"dashWithoutPartner", u"a--", u"\u2014", std::nullopt},
    {"changedText", u"hello", u"help", std::nullopt},
    {"emptyBefore", u"hello", u"", std::nullopt},
};

class LastInsertionMatch : public testing::TestWithParam<MatchCase>
{
};

TEST_P(LastInsertionMatch, ToleratesTypographicSubstitutions)
{
    const MatchCase &c = GetParam();
    const std::optional<QString> expected =
        c.expected ? std::optional(QString::fromUtf16(*c.expected)) : std::nullopt;
    const std::optional<QString> before = QString::fromUtf16(c.before);
    EXPECT_EQ(LastInsertion::matchedText(QString::fromUtf16(c.inserted), before), expected);
    // Presence must agree with the match in every case, both found and not found.
    EXPECT_EQ(LastInsertion::isPresent(QString::fromUtf16(c.inserted), before),
              expected.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, LastInsertionMatch, testing::ValuesIn(kMatchCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LastInsertion, MatchedTextGivesAPlanThatDeletesIt)
{
    const std::optional<QString> before = u"I don\u2019t"_s;
    const std::optional<QString> matched = LastInsertion::matchedText(u"don't"_s, before);
    ASSERT_TRUE(matched.has_value());
    // Planning with the straight "don't" would find nothing here; the matched text with its curly
    // apostrophe gives 5 characters to delete right before the cursor.
    EXPECT_EQ(LastInsertion::plan(*matched, before, std::nullopt), (Plan{0, 5}));
}

struct LayerCase
{
    const char *name;
    std::optional<const char16_t *> text;
    bool returns;
};

// Staying on numbers takes two number tokens with a space between them. A single token, a word
// before the number, a trailing space or missing text all return to letters.
const LayerCase kLayerCases[] = {
    {"phoneNumber", u"555 123", false}, {"wordThenNumber", u"call 555", true},
    {"onePiece", u"555", true},         {"trailingSpace", u"12 34 ", true},
    {"amounts", u"$5 10%", false},      {"dashedNumbers", u"1-800 555-1212", false},
    {"missing", std::nullopt, true},
};

class LayerSwitchingText : public testing::TestWithParam<LayerCase>
{
};

TEST_P(LayerSwitchingText, StaysOnNumbersOnlyAfterTwoNumberTokens)
{
    const LayerCase &c = GetParam();
    EXPECT_EQ(LayerSwitching::returnsToLetters(c.text ? std::optional(QString::fromUtf16(*c.text))
                                                      : std::nullopt),
              c.returns);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerSwitchingText, testing::ValuesIn(kLayerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LayerSwitching, NumberTokensAndApostrophes)
{
    // A token needs something numeric in it and no letters: brackets, points and signs may
    // surround digits, but a sign alone is not a number.
    EXPECT_TRUE(LayerSwitching::isNumberToken(u"(555)"));
    EXPECT_TRUE(LayerSwitching::isNumberToken(u"3.50"));
    EXPECT_TRUE(LayerSwitching::isNumberToken(u"½"));
    EXPECT_FALSE(LayerSwitching::isNumberToken(u"-"));
    EXPECT_FALSE(LayerSwitching::isNumberToken(u"$"));
    EXPECT_FALSE(LayerSwitching::isNumberToken(u"5a"));
    EXPECT_FALSE(LayerSwitching::isNumberToken(u""));
    // Both the straight and the curly apostrophe lead back to letters.
    EXPECT_TRUE(LayerSwitching::returnsToLettersAfter(u"'"));
    EXPECT_TRUE(LayerSwitching::returnsToLettersAfter(u"\u2019"));
    EXPECT_FALSE(LayerSwitching::returnsToLettersAfter(u"5"));
}

} // namespace
