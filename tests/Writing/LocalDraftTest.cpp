/*
 * Pins down how a dictated text becomes a typed one without a language model. Tables of input and
 * expected output drive LocalDraft::sentenceCase, then LocalDraft::format, which adds the casing
 * and punctuation choices on top. One test sends a raw transcript through DraftPipeline::prepare
 * and formats what comes out, so preparing has to come before formatting. The last table states
 * when LocalDraft::suffices accepts a set of choices and when a model is needed.
 */
#include "Writing/LocalDraft.h"
#include "Writing/DraftPipeline.h"
#include "support/QtPrinters.h"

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

// Stops, line feeds and abbreviations decide where a capital goes. In "see dr. smith. then go" the
// stop after "dr" is passed over and the one after "smith" counts, so only "see" and "then"
// change. A lone line feed starts a sentence, but a carriage return with a line feed is mere
// whitespace: "next" stays lower after "ok" and gets its capital only after "ok." with a stop. The
// literal with the cedilla is split before "a va" because the hex escape would swallow the "a" as
// one more digit.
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
    // The table holds UTF-8 bytes, so both sides are decoded before they are compared.
    EXPECT_EQ(LocalDraft::sentenceCase(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

// GoogleTest builds the test name from this string, so a row name must be unique in its table and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LocalDraft, SentenceCases, testing::ValuesIn(kSentenceCases),
                         [](const auto &info) { return info.param.name; });

struct FormatCase
{
    const char *name;
    const char *input;
    Casing casing;
    // Absent is a case of its own and not the same as standard: it keeps the final stop of "done."
    // under normal casing but drops the one of "Done." under lowercase.
    std::optional<PunctuationStyle> punctuation;
    const char *expected;
};

// Minimal punctuation takes away a single final stop: "one. two." loses its last one, while
// "wait.." and "yes?" keep theirs. Addresses, code and words with inner capitals or underscores
// are left as dictated, even under uppercase. A stop after an address belongs to the sentence and
// can be dropped. A stop inside backticks belongs to the code, so "then" after it gets no capital.
// A literal that opens the text does not pass its missing capital on to the next word.
const FormatCase kFormatCases[] = {
    {"normalStandard", "hello. how are you? i think so", Casing::normal, PunctuationStyle::standard,
     "Hello. How are you? I think so"},
    {"normalWithoutAStyleKeepsTheStop", "done.", Casing::normal, std::nullopt, "Done."},
    {"minimalDropsTheFinalStop", "done.", Casing::normal, PunctuationStyle::minimal, "Done"},
    {"minimalKeepsADoubleStop", "wait..", Casing::normal, PunctuationStyle::minimal, "Wait.."},
    {"minimalKeepsAQuestionMark", "yes?", Casing::normal, PunctuationStyle::minimal, "Yes?"},
    {"minimalKeepsInnerStops", "one. two.", Casing::normal, PunctuationStyle::minimal, "One. Two"},
    {"lowercaseWithoutAStyleIsMinimal", "Done.", Casing::lowercase, std::nullopt, "done"},
    {"lowercaseStandardKeepsTheStop", "Done. OK.", Casing::lowercase, PunctuationStyle::standard,
     "done. ok."},
    {"uppercaseLeavesLiteralsAsDictated", "mail me@Example.com about userName and my_var.",
     Casing::uppercase, PunctuationStyle::standard,
     "MAIL me@Example.com ABOUT userName AND my_var."},
    {"uppercaseMinimal", "ok.", Casing::uppercase, PunctuationStyle::minimal, "OK"},
    {"lowercaseLeavesLiteralsAsDictated", "See parseJSON at WWW.Example.COM/Path.",
     Casing::lowercase, std::nullopt, "see parseJSON at WWW.Example.COM/Path"},
    {"spanFirstGetsNoCapital", "www.example.com is up. then we go", Casing::normal,
     PunctuationStyle::standard, "www.example.com is up. Then we go"},
    {"spanFirstKeepsTheNextWordsCase", "userName. is set", Casing::normal,
     PunctuationStyle::standard, "userName. Is set"},
    {"addressStopIsTheSentences", "see https://example.com/a.", Casing::normal,
     PunctuationStyle::minimal, "See https://example.com/a"},
    {"codeKeepsItsInsideAndStop", "run `npm run dev.` then i go.", Casing::normal,
     PunctuationStyle::minimal, "Run `npm run dev.` then I go"},
    {"fencedBlockIsUntouched", "look:\n```\nlet i = 1. done\n```\nok", Casing::normal,
     PunctuationStyle::standard, "Look:\n```\nlet i = 1. done\n```\nOk"},
};

class FormatCases : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatCases, CaseAndPunctuateAroundLiterals)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(LocalDraft::format(QString::fromUtf8(c.input), c.casing, c.punctuation),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(LocalDraft, FormatCases, testing::ValuesIn(kFormatCases),
                         [](const auto &info) { return info.param.name; });

// The spoken "eye phone" is replaced by its dictionary spelling, and fillers and extra spaces go.
// The repeated address and "thanks thanks" survive, so these repetitions are not taken for
// stutters even under the full policy.
TEST(LocalDraft, LocalRouteFromTranscriptToText)
{
    const QList<DictionaryEntry> entries = {{QUuid::createUuid(), u"iPhone"_s, u"eye phone"_s}};
    const std::expected<PreparedText, DraftFailure> prepared = DraftPipeline::prepare(
        u"  um so i sent it to bob@example.com, bob@example.com.  uh the eye phone one. "
        "thanks thanks"_s,
        DraftPolicy::full, entries, {});
    // Stops the test on a failure, since reading the text of an expected that holds an error is
    // undefined.
    ASSERT_TRUE(prepared);
    EXPECT_EQ(LocalDraft::format(prepared->text, Casing::normal, PunctuationStyle::minimal),
              u"So I sent it to bob@example.com, bob@example.com. The iPhone one. Thanks thanks"_s);
}

struct SufficesCase
{
    const char *name;
    WritingMode mode;
    OutputShape shape;
    PolishLevel::Value polish;
    SpokenLanguage spoken;
    TargetLanguage::Value target;
    bool expected;
};

// Starts from a copy of the clean mode and sets only its custom text, so rows that use it differ
// from plain clean in that one field.
WritingMode cleanWith(std::optional<QString> customInstructions)
{
    WritingMode mode = WritingMode::clean();
    mode.customInstructions = std::move(customInstructions);
    return mode;
}

// A format that asks for nothing, and one that does.
const OutputShape kPlainShape(u"plain"_s, u"plain"_s, std::nullopt, QString(), std::nullopt, false);
// Its instructions are what rule out a local draft. Both shapes must stay above the table, because
// constants in one file are built in the order they are written and the table copies them.
const OutputShape kListShape(u"list"_s, u"list"_s, std::nullopt, u"Use a bulleted list."_s,
                             std::nullopt, false);

// The rows that expect true show that blank custom text counts as none and that Hindi is fine as
// long as the words stay as transcribed. Each row that expects false has one thing out of reach:
// custom text, another tone, a format with instructions, proper polish, or a target that means
// translating.
const SufficesCase kSufficesCases[] = {
    {"cleanEnglish", WritingMode::clean(), kPlainShape, PolishLevel::light,
     SpokenLanguage::english(), TargetLanguage::english, true},
    {"asTranscribedAnyLanguage", WritingMode::clean(), kPlainShape, PolishLevel::light,
     SpokenLanguage::hindi(), TargetLanguage::asTranscribed, true},
    {"blankCustomTextStillClean", cleanWith(u" \n\t "_s), kPlainShape, PolishLevel::light,
     SpokenLanguage::english(), TargetLanguage::asSpoken, true},
    {"customTextNeedsModel", cleanWith(u"shorter"_s), kPlainShape, PolishLevel::light,
     SpokenLanguage::english(), TargetLanguage::english, false},
    {"otherTone", WritingMode::casual(), kPlainShape, PolishLevel::light, SpokenLanguage::english(),
     TargetLanguage::asTranscribed, false},
    {"formatWithInstructions", WritingMode::clean(), kListShape, PolishLevel::light,
     SpokenLanguage::english(), TargetLanguage::english, false},
    {"properPolish", WritingMode::clean(), kPlainShape, PolishLevel::proper,
     SpokenLanguage::english(), TargetLanguage::english, false},
    {"englishFromAnotherLanguage", WritingMode::clean(), kPlainShape, PolishLevel::light,
     SpokenLanguage::tamil(), TargetLanguage::english, false},
    {"hinglishAlwaysNeedsModel", WritingMode::clean(), kPlainShape, PolishLevel::light,
     SpokenLanguage::english(), TargetLanguage::hinglish, false},
};

class LocalDraftSuffices : public testing::TestWithParam<SufficesCase>
{
};

TEST_P(LocalDraftSuffices, OnlyWhenEveryChoiceIsMetLocally)
{
    const SufficesCase &c = GetParam();
    EXPECT_EQ(LocalDraft::suffices(c.mode, c.shape, c.polish, c.spoken, c.target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Choices, LocalDraftSuffices, testing::ValuesIn(kSufficesCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
