/*
 * Checks, with fixed inputs and expected results, how text is split into words, matched against a
 * dictionary and a snippet list, turned into a spelling hint and prompt, and cut to length. Much
 * of this sits in case tables whose rows feed a parameterised test, so a new case is often just
 * one more row. The sanitizing functions have tests of their own, while the matching tests pass
 * hand-built entries straight in. The last test fixes the JSON form of the records and what
 * happens when a key is absent.
 */
#include "WritingChoices/WritingPersonalization.h"
#include "Codec/JsonCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
namespace wp = talmora::WritingPersonalization;

namespace {

// The number fills the first field of the id, so different numbers give different ids, and 1
// prints as 00000001 followed by zeros, the form the record test spells out.
QUuid idOf(int n)
{
    return QUuid(static_cast<uint>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

DictionaryEntry entry(int n, const QString &word, const QString &spokenAs = {})
{
    return {idOf(n), word, spokenAs};
}

TextSnippet snippet(int n, const QString &cue, const QString &text)
{
    return {idOf(n), cue, text};
}

// Tokens

struct TokenCase
{
    const char *name;
    const char *text;
    // Slots that a row leaves out are null pointers, which the test skips; a case with more than
    // three words needs a larger array.
    const char *words[3];
};

const TokenCase kTokenCases[] = {
    {"apostrophe", "don't stop", {"don't", "stop"}},
    {"hyphenAndSlash", "e-mail and/or", {"e-mail", "and/or"}},
    {"emailAddress", "write me@example.com", {"write", "me@example.com"}},
    {"schemeBeforeItsHost", "https://example.com/a", {"https://example.com/a"}},
    {"joinerBeforeASpaceEndsTheWord", "end. next", {"end", "next"}},
    {"joinerAtTheEnd", "the end.", {"the", "end"}},
    {"hashCannotStartAWord", "#tag", {"tag"}},
    {"plusAndHashRuns", "a++ b# a++1", {"a++", "b#", "a++1"}},
    {"colonWithoutSlashes", "a:b", {"a", "b"}},
    {"quotesAroundAWord", "'quoted' x", {"quoted", "x"}},
    {"underscoreStartsAWord", "_private __init__", {"_private", "__init__"}},
    {"separateDash", "x - y", {"x", "y"}},
    {"numbersAreWordCharacters", "\xC2\xBD of 42", {"\xC2\xBD", "of", "42"}},
    {"combiningMarkStaysInItsWord", "cafe\xCC\x81 ok", {"cafe\xCC\x81", "ok"}},
};

class TokenCases : public testing::TestWithParam<TokenCase>
{
};

// Cuts the words out of the original text by each token's start and end, so a wrong offset fails
// here even if the token's key is right.
TEST_P(TokenCases, SplitTheTextIntoWords)
{
    const QString text = QString::fromUtf8(GetParam().text);
    QStringList words;
    for (const wp::Token &token : wp::tokens(text))
        words.append(text.sliced(token.start, token.end - token.start));
    QStringList expected;
    for (const char *word : GetParam().words) {
        if (word)
            expected.append(QString::fromUtf8(word));
    }
    EXPECT_EQ(words, expected);
}

// The row's name becomes part of the test's name, so it must be unique in its table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(WritingPersonalization, TokenCases, testing::ValuesIn(kTokenCases),
                         [](const auto &info) { return info.param.name; });

TEST(WritingPersonalization, TokensCountUtf16UnitsAndKeyComposedLowerCase)
{
    // The thumbs-up is two UTF-16 units; "CAFE" + U+0301 composes to one "é".
    const QList<wp::Token> found = wp::tokens(u"\U0001F44D CAFE\u0301!"_s);
    // Stops the test on any other count, since indexing an empty list below would be invalid.
    ASSERT_EQ(found.size(), 1);
    // Start is 3: two units for the emoji and one for the space. End is exclusive, 3 + 5 = 8,
    // because offsets count the five units of the text as given although the composed key has only
    // four.
    EXPECT_EQ(found[0].start, 3);
    EXPECT_EQ(found[0].end, 8);
    EXPECT_EQ(found[0].key, u"caf\u00E9"_s);
}

// Dictionary

struct DictionaryCase
{
    const char *name;
    const char *text;
    const char *expected;
};

// A replaced run takes its inner white space with it, while white space around it stays: "new
// york\nnew\nyork" becomes two lines of "New York". Punctuation between the words breaks a run, as
// in "new, york".
const DictionaryCase kDictionaryCases[] = {
    {"wordWithoutSpokenForm", "i like my iphone", "i like my iPhone"},
    {"wordInCapitals", "IPHONE.", "iPhone."},
    {"longestRunWins", "from new york city today", "from NYC today"},
    {"shorterRun", "we love new york.", "we love New York."},
    {"runAcrossSpacesAndLines", "new   york\nnew\nyork", "New York\nNew York"},
    {"runDoesNotCrossPunctuation", "new, york", "new, york"},
    {"composedAndDecomposedAlike", "a cafe\xCC\x81 latte", "a Caf\xC3\xA9 latte"},
    {"wordInsideAJoinedTokenIsLeft", "iphone-case", "iphone-case"},
    {"nothingToReplace", "plain words", "plain words"},
};

class DictionaryCases : public testing::TestWithParam<DictionaryCase>
{
};

TEST_P(DictionaryCases, ReplaceSpokenFormsByWords)
{
    // "New York" and "NYC" overlap on purpose, so that the longest run has something to win
    // against. The last entry's spoken form occurs in "plain words", yet that text must stay as it
    // is: a word with a character outside its tokens, here the dot of "Dr.", is not put in.
    const QList<DictionaryEntry> entries = {
        entry(1, u"iPhone"_s), entry(2, u"New York"_s), entry(3, u"NYC"_s, u"new york city"_s),
        entry(4, u"Caf\u00E9"_s), entry(5, u"Dr."_s, u"plain"_s)};
    EXPECT_EQ(wp::applyDictionary(QString::fromUtf8(GetParam().text), entries),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(WritingPersonalization, DictionaryCases,
                         testing::ValuesIn(kDictionaryCases),
                         [](const auto &info) { return info.param.name; });

TEST(WritingPersonalization, FirstEntryToClaimAKeyWins)
{
    // Both entries are spoken as "git hub", so the order of the list alone decides that "GitHub"
    // is written.
    const QList<DictionaryEntry> entries = {entry(1, u"GitHub"_s, u"git hub"_s),
                                            entry(2, u"Git Hub Inc"_s, u"git hub"_s)};
    EXPECT_EQ(wp::applyDictionary(u"on git hub"_s, entries), u"on GitHub"_s);
    EXPECT_EQ(wp::applyDictionary(u"nothing here"_s, {}), u"nothing here"_s);
}

TEST(WritingPersonalization, SanitizedEntriesKeepTheUsableOnes)
{
    const QList<DictionaryEntry> input = {
        entry(1, u"  iPhone  "_s, u"  eye phone "_s),
        entry(2, u"Dr."_s),                      // a character outside its words: no key
        entry(3, u"OK"_s, u"o.k!"_s),            // the spoken form goes, the entry stays
        entry(4, u"IPHONE"_s, u"Eye  Phone"_s),  // same pair once normalised
        entry(4, u"Other"_s),                    // its id was marked by the dropped entry
        entry(1, u"Again"_s),                    // id already used
        entry(6, QString(121, u'w')),            // word too long
        entry(7, u"Long"_s, QString(121, u's')), // spoken form too long: emptied
    };
    // The survivors keep the order of the input. A bad word costs the whole entry, whereas a bad
    // spoken form only leaves that field empty, as for 3 and 7.
    const QList<DictionaryEntry> expected = {entry(1, u"iPhone"_s, u"eye phone"_s),
                                             entry(3, u"OK"_s), entry(7, u"Long"_s)};
    EXPECT_EQ(wp::sanitizedEntries(input), expected);
}

TEST(WritingPersonalization, SanitizedEntriesStopAtTheLimit)
{
    QList<DictionaryEntry> input;
    // Makes word0 to word200. With word199 as the last one kept, the surplus is taken from the end
    // and the limit is 200; a higher limit needs a longer loop.
    for (int n = 0; n < 201; ++n)
        input.append(entry(n + 1, u"word"_s + QString::number(n)));
    const QList<DictionaryEntry> kept = wp::sanitizedEntries(input);
    ASSERT_EQ(kept.size(), wp::maxEntries);
    EXPECT_EQ(kept.last().word, u"word199"_s);
}

TEST(WritingPersonalization, SanitizedSnippetsKeepTheUsableOnes)
{
    // Only the first and third survive. The others fall to a blank text, a text of 10,001 units, a
    // cue that repeats "My Address" in capitals, a cue of 81 units and an id already used.
    const QList<TextSnippet> input = {
        snippet(1, u"  My   Address "_s, u" 1 Main St \n"_s),
        snippet(2, u"blank"_s, u"  \n "_s),
        snippet(3, u"exact"_s, QString(10'000, u'x')),
        snippet(4, u"over"_s, QString(10'001, u'x')),
        snippet(5, u"MY ADDRESS"_s, u"another"_s),
        snippet(6, QString(81, u'c'), u"text"_s),
        snippet(3, u"fresh cue"_s, u"text"_s),
    };
    const QList<TextSnippet> kept = wp::sanitizedSnippets(input);
    ASSERT_EQ(kept.size(), 2);
    // The cue is trimmed and its inner spaces collapse, but the text keeps its outer space and
    // line break, since it is inserted as the user wrote it.
    EXPECT_EQ(kept[0], snippet(1, u"My Address"_s, u" 1 Main St \n"_s));
    EXPECT_EQ(kept[1].id, idOf(3));

    QList<TextSnippet> many;
    // Makes 101 distinct cues, so the check shows a cut only while maxSnippets is below that.
    for (int n = 0; n < 101; ++n)
        many.append(snippet(n + 1, u"cue "_s + QString::number(n), u"text"_s));
    EXPECT_EQ(wp::sanitizedSnippets(many).size(), wp::maxSnippets);
}

// Snippet requests

struct SnippetCase
{
    const char *name;
    const char *said;
    const char *expected; // nullptr: no snippet
};

// A request is "insert", a cue and perhaps closing marks, with nothing else before or after. The
// marks may also belong to the cue, as in "sign off.".
const SnippetCase kSnippetCases[] = {
    {"insertAndCueWithAStop", "Insert my address.", "1 Main St"},
    {"spacesAndSeveralMarks", "  insert   MY  address!?  ", "1 Main St"},
    {"composedCue", "insert cafe\xCC\x81 order", "one latte"},
    {"cueMayEndInAMark", "insert sign off.", "Cheers"},
    {"cueAloneStaysWords", "my address", nullptr},
    {"wordsAfterTheCue", "insert my address please", nullptr},
    {"insertAlone", "insert", nullptr},
    {"insertAndAMarkOnly", "insert .", nullptr},
    {"insertInsideASentence", "please insert my address", nullptr},
};

class SnippetCases : public testing::TestWithParam<SnippetCase>
{
};

TEST_P(SnippetCases, ExpandOnlyAWholeInsertRequest)
{
    const QList<TextSnippet> snippets = {snippet(1, u"My Address"_s, u"1 Main St"_s),
                                         snippet(2, u"Caf\u00E9 order"_s, u"one latte"_s),
                                         snippet(3, u"sign off."_s, u"Cheers"_s)};
    const std::optional<QString> found =
        wp::matchSnippet(QString::fromUtf8(GetParam().said), snippets);
    // An empty result compares unequal to any string, so a missed match fails without being
    // dereferenced. In the other branch the message is evaluated only on failure, when a value is
    // there to read.
    if (GetParam().expected)
        EXPECT_EQ(found, QString::fromUtf8(GetParam().expected));
    else
        EXPECT_FALSE(found) << qPrintable(*found);
}

INSTANTIATE_TEST_SUITE_P(WritingPersonalization, SnippetCases, testing::ValuesIn(kSnippetCases),
                         [](const auto &info) { return info.param.name; });

// Spelling hint and transcription prompt

TEST(WritingPersonalization, SpellingHintNamesDifferentSpokenForms)
{
    // The third spoken form differs from its word only in case, so the hint does not repeat it in
    // brackets.
    const QList<DictionaryEntry> entries = {entry(1, u"iPhone"_s),
                                            entry(2, u"NYC"_s, u"new york city"_s),
                                            entry(3, u"Kubernetes"_s, u"KUBERNETES"_s)};
    EXPECT_EQ(wp::spellingHint(entries),
              u"Spell these as given: iPhone, NYC (new york city), Kubernetes"_s);
    // With no usable entry the hint is empty altogether, without its opening words.
    EXPECT_EQ(wp::spellingHint({entry(1, u"Dr."_s)}), QString());
}

TEST(WritingPersonalization, SpellingHintStopsAtTheFirstItemThatDoesNotFit)
{
    // 22 + 100 + 6 × (2 + 100) + (2 + 64) is exactly 800; the short item after it is not tried.
    QList<DictionaryEntry> entries;
    // Seven words of a different letter each, a to g, so that none repeats another.
    for (int n = 0; n < 7; ++n)
        entries.append(entry(n + 1, QString(100, QChar(u'a' + n))));
    entries.append(entry(8, QString(64, u'z')));
    entries.append(entry(9, QString(1, u'y')));
    entries.append(entry(10, u"ok"_s));
    const QString hint = wp::spellingHint(entries);
    EXPECT_EQ(hint.size(), 800);
    EXPECT_TRUE(hint.endsWith(QString(64, u'z')));
}

struct PromptCase
{
    const char *name;
    // No value means no base at all. The length counts only the letters, not the spaces the test
    // puts around them.
    std::optional<qsizetype> baseLength;
    qsizetype vocabularyLength;
    std::optional<qsizetype> expectedLength;
    bool withVocabulary;
};

// The line break between base and vocabulary counts too: 990 + 1 + 9 is exactly 1,000, while 990 +
// 1 + 10 is 1,001 and the vocabulary goes. A base that is too long is cut, but a vocabulary is
// kept whole or dropped whole.
constexpr PromptCase kPromptCases[] = {
    {"nothing", std::nullopt, 0, std::nullopt, false},
    {"vocabularyAlone", std::nullopt, 12, 12, true},
    {"vocabularyOverItsLimitIsDropped", std::nullopt, 801, std::nullopt, false},
    {"baseAlone", 30, 0, 30, false},
    {"longBaseIsCut", 1'200, 0, 1'000, false},
    {"oneUnitTooManyKeepsTheBase", 990, 10, 990, false},
    {"bothFitExactly", 990, 9, 1'000, true},
    {"baseWithDroppedVocabulary", 30, 801, 30, false},
};

class PromptCases : public testing::TestWithParam<PromptCase>
{
};

TEST_P(PromptCases, FitTheBaseAndVocabulary)
{
    const PromptCase &c = GetParam();
    // Adds two spaces before and one after, so a base of 30 arrives as 33 units and must come out
    // as 30.
    const std::optional<QString> base =
        c.baseLength ? std::optional(u"  "_s + QString(*c.baseLength, u'b') + u" "_s)
                     : std::nullopt;
    const QString vocabulary = QString(c.vocabularyLength, u'v');
    const std::optional<QString> prompt = wp::transcriptionPrompt(base, vocabulary);
    // Has to come before the early return, which would otherwise let a prompt that is wrongly
    // absent pass.
    ASSERT_EQ(prompt.has_value(), c.expectedLength.has_value());
    if (!prompt)
        return;
    EXPECT_EQ(prompt->size(), *c.expectedLength);
    // The base holds only the letter b, so a final v shows that the vocabulary was joined on.
    EXPECT_EQ(prompt->endsWith(u'v'), c.withVocabulary);
    EXPECT_FALSE(prompt->startsWith(u' '));
}

INSTANTIATE_TEST_SUITE_P(WritingPersonalization, PromptCases, testing::ValuesIn(kPromptCases),
                         [](const auto &info) { return info.param.name; });

TEST(WritingPersonalization, VocabularySpacesCollapse)
{
    EXPECT_EQ(wp::transcriptionPrompt(u"Base."_s, u"  one \n two  "_s), u"Base.\none two"_s);
}

// Truncation

struct TruncationCase
{
    const char *name;
    const char16_t *text;
    qsizetype limit;
    const char16_t *expected;
};

// Limits count UTF-16 units, but a cut falls back to the last whole character. The flag takes four
// units, so a limit of 4 after "a" would end inside it and only "a" is left.
constexpr TruncationCase kTruncationCases[] = {
    {"withinTheLimit", u"abc", 3, u"abc"},
    {"plainCut", u"abcdef", 4, u"abcd"},
    {"surrogatePairIsNotSplit", u"ab\U0001F44D", 3, u"ab"},
    {"combiningMarkStaysWithItsLetter", u"xe\u0301", 2, u"x"},
    {"flagIsOneCharacter", u"a\U0001F1EB\U0001F1F7b", 4, u"a"},
    {"zeroLimit", u"abc", 0, u""},
};

class TruncationCases : public testing::TestWithParam<TruncationCase>
{
};

TEST_P(TruncationCases, CutOnCharacterBoundaries)
{
    EXPECT_EQ(wp::truncated(QString::fromUtf16(GetParam().text), GetParam().limit),
              QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(WritingPersonalization, TruncationCases,
                         testing::ValuesIn(kTruncationCases),
                         [](const auto &info) { return info.param.name; });

TEST(WritingPersonalization, LongTextIsClampedToItsLimit)
{
    const QString limit(wp::maxTextLength, u'a');
    EXPECT_TRUE(wp::isWithinTextLimit(limit));
    EXPECT_FALSE(wp::isWithinTextLimit(limit + u'a'));
    // Here the emoji lies wholly past the limit. In the next check its first unit would still fit,
    // but the pair cannot be split, so the result ends one unit short of the limit.
    EXPECT_EQ(wp::clampedToTextLimit(limit + u"\U0001F44D"_s), limit);
    EXPECT_EQ(wp::clampedToTextLimit(limit.chopped(1) + u"\U0001F44D"_s), limit.chopped(1));
}

// Records

TEST(WritingPersonalization, RecordsRoundTripWithTheirKeyNames)
{
    const DictionaryEntry word = entry(1, u"iPhone"_s, u"eye phone"_s);
    // Compares the encoded text itself, so renaming a key, or writing the id with braces, fails
    // here even if reading and writing still agree with each other.
    EXPECT_EQ(
        json::encode(word.toJson()),
        R"({"id":"00000001-0000-0000-0000-000000000000","spokenAs":"eye phone","word":"iPhone"})");
    EXPECT_EQ(DictionaryEntry::fromJson(word.toJson()), word);

    const TextSnippet text = snippet(2, u"sign"_s, u"Cheers"_s);
    EXPECT_EQ(json::encode(text.toJson()),
              R"({"cue":"sign","id":"00000002-0000-0000-0000-000000000000","text":"Cheers"})");
    EXPECT_EQ(TextSnippet::fromJson(text.toJson()), text);

    // Without one of its keys a record is refused as a whole rather than read with an empty field.
    QJsonObject withoutSpokenForm = word.toJson();
    withoutSpokenForm.remove("spokenAs"_L1);
    EXPECT_FALSE(DictionaryEntry::fromJson(withoutSpokenForm));
    QJsonObject withoutCue = text.toJson();
    withoutCue.remove("cue"_L1);
    EXPECT_FALSE(TextSnippet::fromJson(withoutCue));
}

} // namespace
