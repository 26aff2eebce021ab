/*
 * Checks two decisions behind a keyboard's capital letters: whether the next letter should be one,
 * given the text before it, and how a suggested word takes on the case of what was typed. Each
 * decision has a table whose rows become separately named tests, and a test body hands the fields
 * of its row straight to the static function under test. A last test pins the raw strings the
 * modes are stored as.
 */
#include "Shared/KeyboardCapitalization.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Mode = KeyboardCapitalization;

struct CapitalizeCase
{
    const char *name;
    // Absent text (nullopt) is kept apart from empty text (u""), and the table expects a capital
    // for both in the sentences and words modes.
    std::optional<const char16_t *> before;
    bool autoCapitalization;
    Mode::Value mode;
    bool capitalize;
};

// In sentences mode trailing blanks are looked past and the character before them decides: "Done.
// " gives true through the stop, "Well, " gives false through the comma. In words mode the last
// character counts by itself, and apostrophes, digits and combining accents belong to the word, so
// "don'" does not start a new one.
const CapitalizeCase kCapitalizeCases[] = {
    {"offForEveryMode", u"", false, Mode::allCharacters, false},
    {"noneMode", u"", true, Mode::none, false},
    {"allCharactersMidWord", u"abc", true, Mode::allCharacters, true},
    {"sentencesWithoutText", std::nullopt, true, Mode::sentences, true},
    {"sentencesAtStart", u"", true, Mode::sentences, true},
    {"sentencesAfterBlanks", u" \t ", true, Mode::sentences, true},
    {"sentencesAfterStopAndTwoSpaces", u"Done.  ", true, Mode::sentences, true},
    {"sentencesAfterQuestion", u"Really?", true, Mode::sentences, true},
    {"sentencesAfterExclamation", u"Wow! ", true, Mode::sentences, true},
    {"sentencesAfterComma", u"Well, ", true, Mode::sentences, false},
    {"sentencesAfterWord", u"hello ", true, Mode::sentences, false},
    {"sentencesAfterLineFeed", u"Regards\n", true, Mode::sentences, true},
    {"sentencesAfterLineBreakAndSpace", u"Regards\r\n ", true, Mode::sentences, true},
    {"sentencesAfterParagraphSeparator", u"Regards\u2029", true, Mode::sentences, true},
    {"wordsWithoutText", std::nullopt, true, Mode::words, true},
    {"wordsAtStart", u"", true, Mode::words, true},
    {"wordsAfterSpace", u"hello ", true, Mode::words, true},
    {"wordsAfterParenthesis", u"(", true, Mode::words, true},
    {"wordsAfterLetter", u"hello", true, Mode::words, false},
    {"wordsAfterDigit", u"route 6", true, Mode::words, false},
    {"wordsAfterApostrophe", u"don'", true, Mode::words, false},
    {"wordsAfterRightQuote", u"don\u2019", true, Mode::words, false},
    {"wordsAfterComposedLetter", u"cafe\u0301", true, Mode::words, false},
};

class ShouldCapitalize : public testing::TestWithParam<CapitalizeCase>
{
};

TEST_P(ShouldCapitalize, FollowsTheModeAndTheTextBefore)
{
    // The view is built only when the row has text, so nullopt reaches the function as nullopt and
    // not as an empty view.
    const std::optional<QStringView> before =
        GetParam().before ? std::optional(QStringView(*GetParam().before)) : std::nullopt;
    EXPECT_EQ(Mode::shouldCapitalize(before, GetParam().autoCapitalization, GetParam().mode),
              GetParam().capitalize);
}

// GoogleTest needs these names to be unique within the suite and made of letters, digits and
// underscores, which limits what a new row may be called.
INSTANTIATE_TEST_SUITE_P(KeyboardCapitalization, ShouldCapitalize,
                         testing::ValuesIn(kCapitalizeCases),
                         [](const auto &info) { return info.param.name; });

struct CapitalizationCase
{
    const char *name;
    const char16_t *candidate;
    const char16_t *typed;
    bool keepCase;
    bool capitalize;
    bool allCapitals;
    const char16_t *result;
};

// One typed capital raises only the first letter, so "H" gives "Hello", while "HEL" gives "HELLO".
// Digits do not count as capitals: "G2" has a single letter and gives "Go". With keepCase the
// inner capitals of the candidate survive, so "Iph" turns "iPhone" into "IPhone".
const CapitalizationCase kCapitalizationCases[] = {
    {"allCapitalsFlag", u"hello", u"he", false, false, true, u"HELLO"},
    {"typedInCapitals", u"hello", u"HEL", false, false, false, u"HELLO"},
    {"typedFirstCapital", u"hello", u"Hel", false, false, false, u"Hello"},
    {"typedLowerCase", u"Hello", u"hel", false, false, false, u"hello"},
    {"singleTypedCapital", u"hello", u"H", false, false, false, u"Hello"},
    {"capitalizeFlag", u"hello", u"hel", false, true, false, u"Hello"},
    {"keepCase", u"iPhone", u"iph", true, false, false, u"iPhone"},
    {"keepCaseCapitalized", u"iPhone", u"Iph", true, false, false, u"IPhone"},
    {"emptyTyped", u"Hello", u"", false, false, false, u"hello"},
    {"capitalsWithOneLetterAndDigits", u"go", u"G2", false, false, false, u"Go"},
    {"accentedCapital", u"\u00e9t\u00e9", u"\u00c9t", false, false, false, u"\u00c9t\u00e9"},
};

class MatchCaseRows : public testing::TestWithParam<CapitalizationCase>
{
};

TEST_P(MatchCaseRows, FitTheCandidateToWhatWasTyped)
{
    const CapitalizationCase &row = GetParam();
    EXPECT_EQ(Mode::matchCase(QString::fromUtf16(row.candidate), QStringView(row.typed),
                              row.keepCase, row.capitalize, row.allCapitals),
              QString::fromUtf16(row.result));
}

INSTANTIATE_TEST_SUITE_P(KeyboardCapitalization, MatchCaseRows,
                         testing::ValuesIn(kCapitalizationCases),
                         [](const auto &info) { return info.param.name; });

TEST(KeyboardCapitalization, RawValuesAreTheCaseNames)
{
    for (Mode mode : {Mode::none, Mode::sentences, Mode::words, Mode::allCharacters})
        EXPECT_EQ(Mode::fromRaw(mode.toRaw()), mode);
    EXPECT_EQ(Mode(Mode::allCharacters).toRaw(), u"allCharacters"_s);
    // The lookup is case-sensitive, so a capitalised spelling yields no mode.
    EXPECT_FALSE(Mode::fromRaw(u"Sentences"));
}

} // namespace
