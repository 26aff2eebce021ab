/*
 * Checks the tidying of dictated text and the placeholder mechanism that shields literals such as
 * addresses, inline code and identifiers from it. A table of input and expected pairs drives
 * TranscriptCleaner::clean from end to end, giving one named test per row. The remaining tests
 * call VerbatimLiterals::protecting directly with a lambda that records the text it is handed, so
 * they can assert on what the step sees as well as on the restored result.
 */
#include "Writing/TranscriptCleaner.h"
#include "Writing/VerbatimLiterals.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The name becomes the suffix of the generated test, so it must be unique and hold only letters,
// digits and underscores.
struct CleanCase
{
    const char *name;
    const char *input;
    const char *expected;
};

// Many rows sit on either side of a boundary. In "5 mm long" the number keeps mm as a unit, while
// in "is mm fine" it is dropped as a hum. Three dots stay as an ellipsis, but four shrink to one.
// "that that" stays, while "no, no, no" collapses because commas separate the repeats. A change to
// one rule should be checked against its opposite row.
const CleanCase kCleanCases[] = {
    // Fillers
    {"fillerWithoutLiterals", "so um I think", "so I think"},
    {"fillerTakesItsPauseCommaAndTheOneBefore", "so, um, I think", "so I think"},
    {"fillerHandsItsStopToThePreviousWord", "I went uh. Then", "I went. Then"},
    {"fillerFirstGoesWithItsPunctuation", "Um, hello", "hello"},
    {"everyFillerForm", "umm UH er erm ah hmm mm yes", "yes"},
    {"hmAndEhAreWords", "hm eh ok", "hm eh ok"},
    {"previousWordKeepsItsOwnMark", "done! um. next", "done! next"},
    {"mmAfterANumberIsAUnit", "the screw is 5 mm long", "the screw is 5 mm long"},
    {"mmAfterAWordIsAHum", "it is mm fine", "it is fine"},
    {"errIsAWord", "to err is human", "to err is human"},
    {"longerErFormsAreWords", "eer errm", "eer errm"},
    // Repetitions
    {"repeatedPhrase", "we should we should go", "we should go"},
    {"wordRepeatedWithCommas", "no, no, no", "no"},
    {"repeatKeepsTheFirstCase", "I think, i think", "I think"},
    {"wordRepeatedWithASpaceStays", "that that", "that that"},
    {"repeatedDigitsStay", "my pin is 4 2 4 2", "my pin is 4 2 4 2"},
    {"numberRepeatedWithCommasStays", "30, 30, 30", "30, 30, 30"},
    {"phraseWithANumberCollapses", "4 apples 4 apples", "4 apples"},
    // Punctuation
    {"doubledCommaTouchingAWord", "hello,,world", "hello, world"},
    {"doubledMarkAtTheEnd", "ok!!", "ok!"},
    {"runsOfAnyLengthBecomeOneMark", "wait.... what?? ok!!!", "wait. what? ok!"},
    {"ellipsisStays", "wait... what", "wait... what"},
    {"longRunTouchingAWord", "yes!!!no", "yes! no"},
    {"spaceBeforeComma", "hello ,world", "hello, world"},
    {"mixedRunStays", "what?!", "what?!"},
    {"fullStopAndColonTouchingLettersStay", "at 3:30,then e.g stop", "at 3:30, then e.g stop"},
    // Spaces and lines
    {"spacesCollapseAndLinesKeepParagraphs", "  first\t\tline \n\n second  line \n third ",
     "first line\n\nsecond line\nthird"},
    // Literals
    {"addressKeepsItsStopOutside", "visit https://example.com/path.. now",
     "visit https://example.com/path. now"},
    {"questionMarksStayInsideAnAddress", "is it https://x.io/q?? yes",
     "is it https://x.io/q?? yes"},
    {"inlineCodeIsProtectedWhole", "type `um  um,,`. done", "type `um  um,,`. done"},
    {"fencedBlockAcrossLines", "look ```\num  x,, x\n``` um ok", "look ```\num  x,, x\n``` ok"},
    {"identifiersAroundAFiller", "userName um userName", "userName userName"},
    {"identicalIdentifiersAreSeparateLiterals", "userName, userName", "userName, userName"},
    {"capitalisedWordIsNoIdentifier", "Username, Username", "Username"},
    {"snakeCaseIgnoresCase", "My_Var, My_Var um", "My_Var, My_Var"},
    {"emailAddressStaysWhole", "mail um me@Example.org, thanks", "mail me@Example.org, thanks"},
    {"textHoldingThePlaceholderItself", "\xEE\x80\x80TalmoraVerbatim0\xEE\x80\x81 and a@b.co um",
     "\xEE\x80\x80TalmoraVerbatim0\xEE\x80\x81 and a@b.co"},
};

class CleanCases : public testing::TestWithParam<CleanCase>
{
};

TEST_P(CleanCases, GiveTheTidiedText)
{
    // Decoding as UTF-8 matters for the last row, whose bytes EE 80 80 and EE 80 81 are the
    // private use characters U+E000 and U+E001 that also frame the placeholders.
    EXPECT_EQ(TranscriptCleaner::clean(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(TranscriptCleaner, CleanCases, testing::ValuesIn(kCleanCases),
                         [](const auto &info) { return info.param.name; });

TEST(VerbatimLiterals, StepSeesPlaceholdersThatSurviveUpperCasing)
{
    QString seen;
    const QString result = VerbatimLiterals::protecting(
        u"write to me@example.com about parseJSON."_s, [&seen](const QString &text) {
            seen = text;
            return text.toUpper();
        });
    // toUpper also changes the letters inside the placeholders, so restoring has to find them
    // whatever their case and put back the literals as first written.
    EXPECT_EQ(result, u"WRITE TO me@example.com ABOUT parseJSON."_s);
    EXPECT_FALSE(seen.contains(u"me@example.com"_s));
    EXPECT_FALSE(seen.contains(u"parseJSON"_s));
    EXPECT_TRUE(seen.endsWith(u"\uE001."_s)) << "the full stop stays outside the literal";
}

TEST(VerbatimLiterals, TextWithoutLiteralsReachesTheStepUnchanged)
{
    QString seen;
    VerbatimLiterals::protecting(u"Username and URL, plain"_s, [&seen](const QString &text) {
        seen = text;
        return text;
    });
    // A single leading capital or an all-capitals word does not make an identifier, so nothing
    // here is replaced.
    EXPECT_EQ(seen, u"Username and URL, plain"_s);
}

TEST(VerbatimLiterals, PlaceholderWordAvoidsTheTextsOwnWords)
{
    QString seen;
    VerbatimLiterals::protecting(u"TALMORAVERBATIM talmoraverbatimx see www.a.io"_s,
                                 [&seen](const QString &text) {
                                     seen = text;
                                     return text;
                                 });
    // The text already holds the placeholder word in capitals and, with one x added, in lower
    // case. The comparison ignores case, so a second x is needed before the word is free; the 0
    // then numbers the only literal, the web address.
    EXPECT_TRUE(seen.contains(u"\uE000talmoraverbatimxx0\uE001"_s)) << qPrintable(seen);
}

} // namespace
