#include "Writing/LocalDraft.h"
#include "PrintQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct SentenceCase
{
    const char *name;
    const char *input;
    const char *expected;
};

const SentenceCase kSentenceCases[] = {
    {"sentenceStartsAndStandaloneI", "hello. how are you? i think so",
     "Hello. How are you? I think so"},
    {"abbreviationDoesNotEndASentence", "see dr. smith. then go", "See dr. smith. Then go"},
    {"iBeforeEDotStays", "use i.e. this", "Use i.e. this"},
    {"iWithApostrophes", "so i'm here and i\xE2\x80\x99ll stay, i've said i'd",
     "So I'm here and I\xE2\x80\x99ll stay, I've said I'd"},
    {"iInsideAWordStays", "hi there", "Hi there"},
    {"iBeforePunctuationAndAtTheEnd", "is it i? yes, i: i; i! it was i",
     "Is it I? Yes, I: I; I! It was I"},
    {"iBeforeAStop", "it was i. then", "It was I. Then"},
    {"digitTakesThePlaceOfTheCapital", "3 apples. ok", "3 apples. Ok"},
    {"lineFeedStartsASentence", "first\nsecond line", "First\nSecond line"},
    {"openingMarksAreLookedPast", "(hello) there. \"quoted\" ok", "(Hello) there. \"Quoted\" ok"},
    {"abbreviationAfterAnOpeningBracket", "(e.g. this) more", "(E.g. this) more"},
    {"capitalsAreNeverLowered", "USA is big. NASA too", "USA is big. NASA too"},
    {"ellipsisEndsASentence", "wait... what", "Wait... What"},
    {"stopWithoutASpaceIsNoSentenceEnd", "v1.two", "V1.two"},
    {"tabAfterAStop", "done.\tnext", "Done.\tNext"},
    {"carriageReturnLineFeedIsWhitespace", "ok\r\nnext. ok.\r\nnext", "Ok\r\nnext. Ok.\r\nNext"},
    {"accentedLetters",
     "\xC3\xA9mile. \xC3\xA7"
     "a va",
     "\xC3\x89mile. \xC3\x87"
     "a va"},
    {"decomposedLetterStaysWhole", "e\xCC\x81t\xC3\xA9", "E\xCC\x81t\xC3\xA9"},
    {"empty", "", ""},
};

class SentenceCases : public testing::TestWithParam<SentenceCase>
{
};

TEST_P(SentenceCases, CapitaliseSentencesAndI)
{
    EXPECT_EQ(LocalDraft::sentenceCase(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(LocalDraft, SentenceCases, testing::ValuesIn(kSentenceCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
