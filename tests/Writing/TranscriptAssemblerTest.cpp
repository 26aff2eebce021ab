/*
 * Checks how streamed transcript pieces become one text, and how that text is fitted in at a
 * cursor. The assembler tests feed deltas, commits and completions to one object in a deliberate
 * order, so each expectation depends on the calls before it. The insertion tests are mostly
 * tables: a row becomes a test parameter, its C strings are turned into optional QStrings, and the
 * result is compared exactly, spaces and line feeds included. A null pointer in a row means that
 * the text is unknown, which is kept apart from an empty string.
 */
#include "Writing/TranscriptAssembler.h"
#include "Writing/TextInsertion.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

TEST(TranscriptAssembler, ItemsKeepTheOrderFirstSeen)
{
    TranscriptAssembler assembler;
    EXPECT_TRUE(assembler.isEmpty());
    // With no items there is nothing to wait for, so an empty assembler counts as complete.
    EXPECT_TRUE(assembler.isComplete());

    assembler.appendDelta(u"A"_s, u"hel"_s);
    assembler.appendDelta(u"A"_s, u"lo"_s);
    EXPECT_EQ(assembler.text(), u"hello"_s);
    // The completed text replaces the joined deltas: "hello" becomes "Hello.", not "helloHello.".
    assembler.complete(u"A"_s, u"Hello."_s);
    assembler.appendDelta(u"B"_s, u"wor"_s);
    EXPECT_EQ(assembler.text(), u"Hello. wor"_s);
    EXPECT_FALSE(assembler.isComplete());

    // An item committed earlier keeps its place when its words arrive late.
    assembler.commit(u"C"_s);
    assembler.complete(u"D"_s, u"last"_s);
    // D finished first, yet C stays ahead of it because the commit reserved its place. The padding
    // is trimmed, so a single space separates the items.
    assembler.complete(u"C"_s, u"  third  "_s);
    assembler.complete(u"B"_s, u"world"_s);
    EXPECT_EQ(assembler.order(), (QList<QString>{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    EXPECT_EQ(assembler.text(), u"Hello. world third last"_s);
    EXPECT_TRUE(assembler.isComplete());

    // Completing an item again overwrites its text and leaves its position alone.
    assembler.complete(u"D"_s, u"final"_s);
    EXPECT_EQ(assembler.text(), u"Hello. world third final"_s);
}

TEST(TranscriptAssembler, BlankAndMissingItems)
{
    TranscriptAssembler assembler;
    assembler.commit(u"A"_s);
    EXPECT_FALSE(assembler.isComplete()) << "committed but never transcribed";
    EXPECT_FALSE(assembler.isEmpty());
    EXPECT_EQ(assembler.text(), QString());

    // A blank result finishes the item but adds neither words nor a separator, so the text has no
    // leading space.
    assembler.complete(u"A"_s, u"   "_s);
    assembler.complete(u"B"_s, u"words"_s);
    EXPECT_TRUE(assembler.isComplete());
    EXPECT_EQ(assembler.text(), u"words"_s);

    // Reaches the same state without the commit: once an item is completed, equality no longer
    // shows whether it was committed first.
    TranscriptAssembler other;
    other.complete(u"A"_s, u"   "_s);
    other.complete(u"B"_s, u"words"_s);
    EXPECT_EQ(other, assembler);
    other.appendDelta(u"B"_s, u""_s);
    EXPECT_NE(other, assembler) << "an empty delta still records a partial text";
}

struct JoinCase
{
    // Used as the test name suffix, so it must be unique within the table and hold only characters
    // GoogleTest accepts in names.
    const char *name;
    const char *text;
    const char *before; // nullptr: no text before the cursor
    const char *after;  // nullptr: no text after it
    bool newLine;
    const char *expected;
};

// Between "hello" and ",", "world" gains a leading space but no trailing one, giving " world".
// When a new line is asked for, a line feed takes the place of the leading space, but only if the
// text before is non-empty and doesn't already end in one.
const JoinCase kJoinCases[] = {
    {"wordAfterAWordAtTheEnd", "world", "hello", nullptr, false, " world "},
    {"wordBeforeAComma", "world", "hello", ",", false, " world"},
    {"wordBeforeAWord", "world", "hello", "again", false, " world "},
    {"wordBeforeASpace", "world", "hello", " again", false, " world"},
    {"commaTakesNoSpaceBefore", ", then", "hello", nullptr, false, ", then "},
    {"nothingAfterAnOpeningBracket", "hi", "(", nullptr, false, "hi "},
    {"openingQuoteTakesASpace", "\"quote\"", "said", nullptr, false, " \"quote\" "},
    {"nothingAfterASpace", "word", "hello ", "", false, "word "},
    {"emptyTextBefore", "word", "", nullptr, false, "word "},
    {"noTextBefore", "  word \n", nullptr, nullptr, false, "word "},
    {"newLineAfterALine", "next", "line one", nullptr, true, "\nnext "},
    {"newLineAfterALineFeed", "next", "line one\n", nullptr, true, "next "},
    {"newLineWithoutTextBefore", "next", nullptr, nullptr, true, "next "},
    {"newLineWithEmptyTextBefore", "next", "", nullptr, true, "next "},
    {"blankText", " \n ", "hello", nullptr, false, ""},
};

class JoinCases : public testing::TestWithParam<JoinCase>
{
};

// The pointer is tested first because fromUtf8 turns nullptr into a null QString, which would
// still fill the optional and look like known, empty text.
std::optional<QString> optionalText(const char *text)
{
    return text ? std::optional(QString::fromUtf8(text)) : std::nullopt;
}

TEST_P(JoinCases, AddTheSeparatorsTheTextNeeds)
{
    const JoinCase &c = GetParam();
    EXPECT_EQ(TextInsertion::join(QString::fromUtf8(c.text), optionalText(c.before),
                                  optionalText(c.after), c.newLine),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(TextInsertion, JoinCases, testing::ValuesIn(kJoinCases),
                         [](const auto &info) { return info.param.name; });

struct TextTest
{
    const char *name;
    const char *text; // nullptr: no text
    bool expected;
};

// Trailing spaces and tabs are skipped before the deciding character is looked at. A line feed
// starts a sentence even after a comma, as in "Done,\n  ".
constexpr TextTest kSentenceStarts[] = {
    {"noText", nullptr, true},
    {"onlySpacesAndTabs", " \t ", true},
    {"stopThenSpaces", "Done.  ", true},
    {"question", "Really?", true},
    {"lineFeedAtTheEnd", "Done,\n", true},
    {"lineFeedThenSpaces", "Done,\n  ", true},
    {"comma", "Done,", false},
    {"word", "Done", false},
};

class SentenceStarts : public testing::TestWithParam<TextTest>
{
};

TEST_P(SentenceStarts, FollowTheTextBefore)
{
    EXPECT_EQ(TextInsertion::startsSentence(optionalText(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(TextInsertion, SentenceStarts, testing::ValuesIn(kSentenceStarts),
                         [](const auto &info) { return info.param.name; });

// Exactly one space must follow a letter, digit, closing bracket or closing quote. The quote is
// spelled as UTF-8 bytes; a hex escape runs on through any hex digits, so a word starting with a
// to f directly after it would need a split literal.
constexpr TextTest kWordAndSpace[] = {
    {"noText", nullptr, false},
    {"letterAndSpace", "hello ", true},
    {"numberAndSpace", "42 ", true},
    {"closingBracketAndSpace", "(so) ", true},
    {"closingQuoteAndSpace", "\xE2\x80\x9Dquoted\xE2\x80\x9D ", true},
    {"commaAndSpace", "hello, ", false},
    {"twoSpaces", "hello  ", false},
    {"noSpace", "hello", false},
    {"onlyASpace", " ", false},
};

class WordAndSpace : public testing::TestWithParam<TextTest>
{
};

TEST_P(WordAndSpace, LooksAtTheCharacterBeforeTheSpace)
{
    EXPECT_EQ(TextInsertion::endsWithWordAndSpace(optionalText(GetParam().text)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(TextInsertion, WordAndSpace, testing::ValuesIn(kWordAndSpace),
                         [](const auto &info) { return info.param.name; });

TEST(TextInsertion, CapitalsFollowTheFlags)
{
    EXPECT_EQ(TextInsertion::capitalized(u"hello world"_s, true, false, false), u"HELLO WORLD"_s);
    EXPECT_EQ(TextInsertion::capitalized(u"hello world"_s, false, true, false), u"Hello world"_s);
    EXPECT_EQ(TextInsertion::capitalized(u"hello world"_s, false, false, true), u"Hello world"_s);
    EXPECT_EQ(TextInsertion::capitalized(u"hello"_s, false, false, false), u"hello"_s);
    // The first letter is a plain e followed by a combining accent: only the base letter changes,
    // the accent stays attached, and the later é remains lower case.
    EXPECT_EQ(TextInsertion::capitalized(u"e\u0301t\u00E9"_s, false, true, false),
              u"E\u0301t\u00E9"_s);
    // QString treats null and empty as equal, so this accepts either as the result.
    EXPECT_EQ(TextInsertion::capitalized(QString(), false, true, true), QString());
}

} // namespace
