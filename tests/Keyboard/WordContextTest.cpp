/*
 * Checks how the text before the cursor is summed up for word prediction: the word being typed,
 * the words before it, and whether a sentence begins. A table of texts covers the parsing, and a
 * last test compares that route with a context built from its parts.
 */
#include "Keyboard/WordContext.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct ContextCase
{
    const char *name;
    // No value means that the text is not known. The table expects the same context for it as for
    // an empty text.
    std::optional<const char16_t *> text;
    const char16_t *partial;
    std::optional<const char16_t *> previous;
    // The finished words before the partial one, oldest first and three at most.
    QList<QString> recent;
    bool sentenceStart;
    // True when the partial word directly follows a character that is neither a space nor a line
    // break, as "wo" does in "(wo".
    bool isGlued;
};

// A sentence end hides the words before it, but only with a space after the full stop: "Done.  Ne"
// starts a sentence and "Done.Ne" is glued instead. A comma also cuts off the previous word
// without starting a sentence. In "abc123" the text ends in a digit, so there is neither a partial
// nor a previous word.
const ContextCase kContextCases[] = {
    {"noText", std::nullopt, u"", std::nullopt, {}, true, false},
    {"emptyText", u"", u"", std::nullopt, {}, true, false},
    {"oneWord", u"Hello", u"Hello", std::nullopt, {}, true, false},
    {"threeWords", u"I think so", u"so", u"think", {u"I"_s, u"think"_s}, false, false},
    {"neverMoreThanThree",
     u"one two three four fi",
     u"fi",
     u"four",
     {u"two"_s, u"three"_s, u"four"_s},
     false,
     false},
    {"afterASpace", u"word ", u"", u"word", {u"word"_s}, false, false},
    {"tabsCountAsSpaces", u"say\t\thi", u"hi", u"say", {u"say"_s}, false, false},
    {"afterFullStop", u"Done.  Ne", u"Ne", std::nullopt, {}, true, false},
    {"afterQuestionMark", u"Done? Ne", u"Ne", std::nullopt, {}, true, false},
    {"afterLineBreak", u"see you\nth", u"th", std::nullopt, {}, true, false},
    {"afterCarriageReturnLineFeed", u"see you\r\nth", u"th", std::nullopt, {}, true, false},
    {"gluedToFullStop", u"Done.Ne", u"Ne", std::nullopt, {}, false, true},
    {"afterComma", u"hello, wo", u"wo", std::nullopt, {}, false, false},
    {"gluedToBracket", u"(wo", u"wo", std::nullopt, {}, false, true},
    {"gluedToHyphen", u"foo-bar", u"bar", std::nullopt, {}, false, true},
    {"leadingApostropheStripped", u"'hello", u"hello", std::nullopt, {}, false, true},
    {"innerTypographicApostrophe", u"don\u2019t", u"don\u2019t", std::nullopt, {}, true, false},
    {"finalApostropheKept", u"the dogs'", u"dogs'", u"the", {u"the"_s}, false, false},
    {"previousAfterLineBreakNotRecent", u"a\nb c", u"c", u"b", {}, false, false},
    {"digitsAreNotWords", u"abc123", u"", std::nullopt, {}, false, false},
    {"noBreakSpaceNotSkipped", u"word\u00A0", u"", std::nullopt, {}, false, false},
    {"otherScripts", u"καλή μέρα", u"μέρα", u"καλή", {u"καλή"_s}, false, false},
};

class WordContextFromText : public testing::TestWithParam<ContextCase>
{
};

TEST_P(WordContextFromText, SumsUpTheTextBeforeTheCursor)
{
    const ContextCase &c = GetParam();
    // The optional is carried over as it is, so that a missing text reaches the constructor as
    // missing and not as an empty string.
    const WordContext context(c.text ? std::optional(QString::fromUtf16(*c.text)) : std::nullopt);
    EXPECT_EQ(context.partial, QString::fromUtf16(c.partial));
    EXPECT_EQ(context.previous,
              c.previous ? std::optional(QString::fromUtf16(*c.previous)) : std::nullopt);
    EXPECT_EQ(context.recent, c.recent);
    EXPECT_EQ(context.sentenceStart, c.sentenceStart);
    EXPECT_EQ(context.isGlued, c.isGlued);
}

INSTANTIATE_TEST_SUITE_P(Texts, WordContextFromText, testing::ValuesIn(kContextCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WordContext, MemberwiseFormKeepsPreviousAsRecent)
{
    const WordContext withPrevious(u"wo"_s, u"hello"_s, false, false);
    // This form takes no list of recent words, so the list is made from the previous word, and is
    // empty without one.
    EXPECT_EQ(withPrevious.recent, QList<QString>{u"hello"_s});
    EXPECT_TRUE(WordContext(u"wo"_s, std::nullopt, true, false).recent.isEmpty());
    // Parsing "hello wo" must give the same parts, which ties the two constructors together.
    EXPECT_EQ(withPrevious, WordContext(std::optional(u"hello wo"_s)));
}

} // namespace
