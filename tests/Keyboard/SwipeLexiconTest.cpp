/*
 * Checks how the text of a word list becomes lexicon entries, and which of those entries land in
 * the buckets that a swipe searches. The parsing rules run from a table of small texts. The other
 * tests build lists by hand, grow them with adding, and compare the shared list with a fresh load.
 * The last test reads two spelling lists from the system and fails when they are absent.
 */
#include "Keyboard/SwipeLexicon.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Entry = SwipeLexicon::Entry;

struct LineCase
{
    const char *name;
    const char16_t *text;
    QList<Entry> expected;
};

// A line that breaks a rule is dropped by itself and the lines around it still count: in
// missingTab "hello 10" goes and "world" stays. The tab before the number is the first one after
// the word, so a second tab becomes part of the number and spoils it.
const LineCase kLineCases[] = {
    {"plainLines", u"hello\t10\nworld\t2.5\n", {{u"hello"_s, 10}, {u"world"_s, 2.5}}},
    {"carriageReturnLineFeed",
     u"hello\t10\r\nworld\t2.5\r\n",
     {{u"hello"_s, 10}, {u"world"_s, 2.5}}},
    {"otherLineBreaks",
     u"a\t1\u2028b\t2\u0085c\t3\fd\t4\ve\t5\u2029f\t6\rg\t7",
     {{u"a"_s, 1}, {u"b"_s, 2}, {u"c"_s, 3}, {u"d"_s, 4}, {u"e"_s, 5}, {u"f"_s, 6}, {u"g"_s, 7}}},
    {"commentAndBlankLines", u"# words\n\n\nhello\t10\n#x\t3\n", {{u"hello"_s, 10}}},
    {"missingTab", u"hello 10\nworld\t2\n", {{u"world"_s, 2}}},
    {"frequencyIsAWord", u"hello\tmany\n", {}},
    {"emptyFrequency", u"hello\t\n", {}},
    {"frequencyWithTrailingText", u"hello\t10x\n", {}},
    {"frequencyWithLeadingSpace", u"hello\t 10\n", {}},
    {"leadingTabsIgnored", u"\t\thello\t10\n", {{u"hello"_s, 10}}},
    {"secondTabMakesFrequencyUnparsable", u"hello\t\t10\n", {}},
    {"exponentAndSign", u"big\t1e3\nsigned\t+4\n", {{u"big"_s, 1000}, {u"signed"_s, 4}}},
    // Not a number, or a logarithm that is not one, would break every ordering.
    {"notFiniteSkipped", u"a\tnan\nb\tinf\nc\t-inf\nd\tinfinity\ne\t3\n", {{u"e"_s, 3}}},
    {"minusOneOrLessSkipped", u"a\t-1\nb\t-7\nc\t-0.5\n", {{u"c"_s, -0.5}}},
    {"capitalsAndApostrophesKept",
     u"I'm\t9\nParis\t8\ne-mail\t7\n",
     {{u"I'm"_s, u"im"_s, 9}, {u"Paris"_s, u"paris"_s, 8}, {u"e-mail"_s, u"email"_s, 7}}},
    {"lettersOfAnyScript",
     u"Straße\t3\nπόλη\t2\nr2d2\t1\n",
     {{u"Straße"_s, u"straße"_s, 3}, {u"πόλη"_s, u"πόλη"_s, 2}, {u"r2d2"_s, u"rd"_s, 1}}},
};

class SwipeLexiconLines : public testing::TestWithParam<LineCase>
{
};

TEST_P(SwipeLexiconLines, ReadsTheLinesTheFormatAllows)
{
    const SwipeLexicon lexicon = SwipeLexicon::fromText(QString::fromUtf16(GetParam().text));
    EXPECT_EQ(lexicon.entries(), GetParam().expected);
    // A text cannot carry a limit of its own, so each row must end up with the default one.
    EXPECT_EQ(lexicon.swipeLimit(), SwipeLexicon::defaultSwipeLimit);
}

INSTANTIATE_TEST_SUITE_P(Lines, SwipeLexiconLines, testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The first two letters count from "aa" to "zz", which covers 676 words, and each further round
// adds one more "z". So 0 gives "aa", 27 gives "bb" and 676 gives "aaz". The length tells the
// round and the two letters the place in it, so no word comes twice.
QList<Entry> numberedWords(int count)
{
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        // Two-letter words from a base-26 numbering, all distinct.
        const QString word =
            QString(QChar(u'a' + i / 26 % 26)) + QChar(u'a' + i % 26) + QString(i / 676, u'z');
        // The frequencies are all equal, which leaves the place in the list as the one thing that
        // can put an entry inside or outside the limit.
        entries.append(Entry(word, 1));
    }
    return entries;
}

bool isBucketed(const SwipeLexicon &lexicon, const Entry &entry)
{
    // Looks through the buckets whatever their keys are, so a wrongly keyed entry would still be
    // found here. The test of one-letter words checks the keys.
    for (const QList<Entry> &bucket : lexicon.buckets()) {
        if (bucket.contains(entry))
            return true;
    }
    return false;
}

TEST(SwipeLexicon, OnlyEntriesWithinTheSwipeLimitAreBucketed)
{
    const QList<Entry> entries = numberedWords(30000);
    const SwipeLexicon lexicon(entries, SwipeLexicon::defaultSwipeLimit);
    EXPECT_EQ(lexicon.entries().size(), 30000);
    // The limit counts entries from the front: index 24999 is the 25000th and the last one inside,
    // and index 25000 is the first one outside.
    EXPECT_TRUE(isBucketed(lexicon, entries[24999]));
    EXPECT_FALSE(isBucketed(lexicon, entries[25000]));
    EXPECT_FALSE(isBucketed(lexicon, entries[29999]));

    const SwipeLexicon extended = lexicon.adding({u"Quokka"_s}, 5);
    EXPECT_EQ(extended.entries().size(), 30001);
    // The added word stands at index 30000, far past the limit, and must be swipeable all the
    // same. Entry 25000 staying out shows that the limit was not simply raised to reach it.
    EXPECT_TRUE(isBucketed(extended, extended.entries().last()));
    EXPECT_FALSE(isBucketed(extended, entries[25000]));
    // Adding returns a new lexicon and must leave the one it was called on unchanged.
    EXPECT_EQ(lexicon.entries().size(), 30000);
}

TEST(SwipeLexicon, OneLetterWordsAndDuplicates)
{
    const SwipeLexicon lexicon =
        SwipeLexicon::fromText(u"a\t5\nI\t4\nhello\t3\nhello\t2\nhalo\t1\n"_s);
    EXPECT_EQ(lexicon.entries().size(), 5);
    // A bucket is keyed by first and last letter, so "hello" and "halo" share "ho". The words "a"
    // and "I" stay among the entries but get no bucket.
    EXPECT_EQ(lexicon.buckets().size(), 1);
    const QList<Entry> ho = lexicon.buckets().value(u"ho"_s);
    // Duplicates are not merged. Both "hello" entries stay, each with its own frequency and in
    // list order.
    EXPECT_EQ(ho, (QList<Entry>{{u"hello"_s, 3}, {u"hello"_s, 2}, {u"halo"_s, 1}}));
    EXPECT_EQ(lexicon.candidates({u"h"_s}, {u"o"_s}), ho);
    // Without a possible first letter or a possible last letter there is no bucket to look in, so
    // the result is empty rather than everything.
    EXPECT_TRUE(lexicon.candidates({}, {u"o"_s}).isEmpty());
    EXPECT_TRUE(lexicon.candidates({u"h"_s}, {}).isEmpty());
}

TEST(SwipeLexicon, AddingSkipsKnownShortAndRepeatedWords)
{
    const SwipeLexicon without = SwipeLexicon::fromText(u"world\t3\n"_s);
    // "Hello" is new and goes in with its capital, "hello" repeats it when case is ignored, and
    // "x" is too short. One entry with frequency 7 is left.
    const SwipeLexicon added = without.adding({u"Hello"_s, u"hello"_s, u"x"_s}, 7);
    EXPECT_EQ(added.entries(), (QList<Entry>{{u"world"_s, 3}, {u"Hello"_s, 7}}));

    const SwipeLexicon with = SwipeLexicon::fromText(u"hello\t3\n"_s);
    // Known words are compared without case as well, so the entry keeps its spelling and its
    // frequency of 3.
    EXPECT_EQ(with.adding({u"HELLO"_s}, 7).entries(), with.entries());
}

TEST(SwipeLexicon, SharedListIsTheShippedResourceMostCommonFirst)
{
    const auto loaded = SwipeLexicon::load();
    ASSERT_TRUE(loaded.has_value());
    const SwipeLexicon &shared = SwipeLexicon::shared();
    EXPECT_EQ(shared.entries(), loaded->entries());
    // Strictly greater, so that the shipped list really has words beyond the swipe limit.
    ASSERT_GT(shared.entries().size(), SwipeLexicon::defaultSwipeLimit);
    EXPECT_EQ(shared.swipeLimit(), SwipeLexicon::defaultSwipeLimit);
    EXPECT_EQ(shared.entries().first().word, u"the"_s);
    // Starts at 1 because each entry is compared with the one before it. Equal frequencies may
    // follow each other.
    for (qsizetype i = 1; i < shared.entries().size(); ++i) {
        ASSERT_GE(shared.entries()[i - 1].frequency, shared.entries()[i].frequency)
            << "line " << i << " is out of order";
    }
}

QSet<QString> spellingList(const QString &path)
{
    QFile file(path);
    // A list that cannot be opened gives an empty set, which the caller reports as a package that
    // is not installed.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> words;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            words.insert(QString::fromUtf8(line));
    }
    return words;
}

bool isCapitals(const QString &word)
{
    // The last comparison demands at least one letter that has a case: "12" equals its own upper
    // case but also its lower case, so it does not count. The size check leaves out single letters
    // such as "I".
    return word.size() > 1 && word == word.toUpper() && word != word.toLower();
}

// The spelling lists the word list was made from (scripts/bootstrap installs them): a word they
// spell in lower case is never offered in capitals, nor a name in all capitals ("ER", "SAM"
// once turned "er" and "Sam" into capitals as they were finished).
TEST(SwipeLexicon, SharedListSpellsWordsInLowerCaseWhereTheSpellingListsDo)
{
    const QSet<QString> spelling = spellingList(u"/usr/share/dict/american-english"_s);
    const QSet<QString> large = spellingList(u"/usr/share/dict/american-english-large"_s);
    ASSERT_FALSE(spelling.isEmpty()) << "wamerican is not installed";
    ASSERT_FALSE(large.isEmpty()) << "wamerican-large is not installed";

    QStringList wrong;
    QSet<QString> listed;
    for (const SwipeLexicon::Entry &entry : SwipeLexicon::shared().entries()) {
        const QString &word = entry.word;
        listed.insert(word);
        const QString lower = word.toLower();
        // The spelling as a name, with only the first letter large: "SAM" gives "sam" and then
        // "Sam".
        const QString name = lower.left(1).toUpper() + lower.mid(1);
        if (word == lower || word == u"I"_s)
            continue;
        // A capitalised word is wrong when the smaller list has it in lower case. Words in all
        // capitals face a stricter check: the large list must not have them in lower case, nor the
        // smaller list as a name.
        if (spelling.contains(lower) ||
            (isCapitals(word) && (large.contains(lower) || spelling.contains(name))))
            wrong.append(word);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u' ').toStdString();
    // Leaving such words out would also keep the list of wrong ones empty, so a few must be
    // present in their proper spelling.
    for (const QString &word : {u"er"_s, u"de"_s, u"Sam"_s, u"OK"_s, u"Paris"_s})
        EXPECT_TRUE(listed.contains(word)) << word.toStdString();
}

} // namespace
