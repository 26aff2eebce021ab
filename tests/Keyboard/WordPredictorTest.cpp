/*
 * Checks the word predictor from its building blocks up to the finished suggestion bar. Letter
 * keys, key neighbours and edit costs are tested first, since corrections rest on them, then
 * completions, corrections and autocorrection, and last the suggestions that combine them. Most
 * tests share one predictor over a small fixed lexicon and two learned words, so a change to that
 * list moves many expected results at once.
 */
#include "Keyboard/WordPredictor.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace talmora {

// Readable failure messages for suggestion lists.
inline void PrintTo(const Suggestion &suggestion, std::ostream *out)
{
    // The names stand in the order of the Kind values, which serve as the index. GoogleTest finds
    // this function through the namespace of Suggestion, so it has to stay in talmora.
    static const char *const kinds[] = {"literal", "correction", "completion", "prediction"};
    *out << kinds[int(suggestion.kind)] << ":" << suggestion.text.toStdString();
}

} // namespace talmora

namespace {

using Kind = Suggestion::Kind;
using Suggestions = QList<Suggestion>;

// A small list, most common first, with the shapes the rules care about.
const WordPredictor &predictor()
{
    // Built on first use and then shared by the tests, which is fine because they only get a const
    // reference. Ranking goes by frequency and not by place: "help" stands after "hello" in this
    // text and is still completed first.
    static const WordPredictor instance(
        SwipeLexicon::fromText(u"the\t30000000\nI\t17000000\nthat\t10000000\nthey\t4700000\n"
                               "there\t3000000\nthen\t2500000\nhello\t125000\nhelp\t400000\n"
                               "helpful\t50000\nhelmet\t20000\nI'm\t2500000\ndon't\t2800000\n"
                               "Paris\t18000\nparish\t900\nrun\t300000\nrum\t20000\ncafé\t5000\n"
                               "shit\t90000\nshitty\t9000\nhi\t200000\nho\t100\nwhat\t2000000\n"
                               "what's\t900000\nwhat'd\t400000\n"_s),
        {u"Talmora"_s, u"helios"_s});
    return instance;
}

TEST(WordPredictor, KeysAndLookups)
{
    // A key holds one byte for each letter, counted from a = 0, with 26 for the apostrophe.
    // "Don’t" gives 3, 14, 13, 26, 19, so case is lost and the curly apostrophe counts as the
    // straight one.
    EXPECT_EQ(WordPredictor::key(u"Don’t"_s), QByteArray("\x03\x0e\x0d\x1a\x13", 5));
    // One character outside a to z and the apostrophe leaves the whole word without a key, be it
    // an accented letter, a digit or a combining mark.
    EXPECT_FALSE(WordPredictor::key(u"café"_s).has_value());
    EXPECT_FALSE(WordPredictor::key(u"r2d2"_s).has_value());
    EXPECT_FALSE(WordPredictor::key(u"cafe\u0301"_s).has_value());
    EXPECT_TRUE(predictor().index(u"PARIS"_s).has_value());
    // A lookup wants the whole word. "pari" only begins one, so it is not found.
    EXPECT_FALSE(predictor().index(u"pari"_s).has_value());
    EXPECT_TRUE(predictor().isKnown(u"Talmora"_s));
    // "lol" is neither in the small lexicon nor learned, so words from a built-in set must count
    // as known too.
    EXPECT_TRUE(predictor().isKnown(u"LOL"_s));
    EXPECT_FALSE(predictor().isKnown(u"teh"_s));
    EXPECT_TRUE(WordPredictor::expandsToContraction(u"DONT"_s));
    // The sizes of the built-in tables are pinned, so an entry lost or added by accident shows up
    // here.
    EXPECT_EQ(WordPredictor::contractions().size(), 43);
    EXPECT_EQ(WordPredictor::shorthand().size(), 72);
    EXPECT_EQ(WordPredictor::blockedWords().size(), 15);
    EXPECT_EQ(WordPredictor::blockedPrefixes().size(), 13);
}

TEST(WordPredictor, NeighboursOfTheKeyRows)
{
    // Tries the 26 letters in alphabetical order, so the expected strings below must be sorted as
    // well. Keys are passed as numbers from 0, hence the subtraction of 'a'.
    const auto neighbours = [](char key) {
        QString set;
        for (char other = 'a'; other <= 'z'; ++other) {
            if (WordPredictor::areNeighbours(key - 'a', other - 'a'))
                set += QLatin1Char(other);
        }
        return set;
    };
    EXPECT_EQ(neighbours('a'), u"qsw"_s);
    EXPECT_EQ(neighbours('g'), u"fhtvy"_s);
    EXPECT_EQ(neighbours('j'), u"hiknu"_s);
    EXPECT_EQ(neighbours('m'), u"kn"_s);
    // The apostrophe has a key number but no place among the letter rows, so it must not pass for
    // a neighbour of "a".
    EXPECT_FALSE(WordPredictor::areNeighbours(WordPredictor::kApostrophe, 0));
}

struct CaseCase
{
    const char *name;
    const char16_t *typed;
    const char16_t *word;
    const char16_t *expected;
};

// All capitals are taken over only when at least two letters were typed, so "H" gives "Hello" and
// "HEL" gives "HELLO". Digits are no letters, which makes "A1" a single capital. Lower-case typing
// leaves the word's own capitals alone.
const CaseCase kCaseCases[] = {
    {"lowerKeepsTheForm", u"par", u"Paris", u"Paris"},
    {"capitalFirst", u"Hel", u"hello", u"Hello"},
    {"allCapitals", u"HEL", u"hello", u"HELLO"},
    {"oneCapitalIsNotAllCaps", u"H", u"hello", u"Hello"},
    {"capitalsWithApostrophe", u"I'M", u"i'm", u"I'M"},
    {"digitsDoNotCount", u"A1", u"abc", u"Abc"},
};

class WordPredictorMatchCase : public testing::TestWithParam<CaseCase>
{
};

TEST_P(WordPredictorMatchCase, FollowsTheTyping)
{
    EXPECT_EQ(WordPredictor::matchCase(QString::fromUtf16(GetParam().typed),
                                       QString::fromUtf16(GetParam().word)),
              QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, WordPredictorMatchCase, testing::ValuesIn(kCaseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WordPredictor, EditCostIsKeyboardWeighted)
{
    const auto cost = [](const char16_t *typed, const char16_t *word) {
        QByteArray letters = *WordPredictor::key(QString::fromUtf16(typed));
        // Apostrophes leave the typed side only. The word keeps its own, so a forgotten apostrophe
        // is priced as a very cheap insertion. The limit of 10 lies far above the costs tested
        // here, so it cuts nothing off.
        letters.replace(char(WordPredictor::kApostrophe), "");
        return WordPredictor::editCost(letters, *WordPredictor::key(QString::fromUtf16(word)), 10);
    };
    // Two swapped letters cost 0.5 together, less than one plain substitution at 1.0.
    EXPECT_FLOAT_EQ(cost(u"teh", u"the"), 0.5f);
    EXPECT_FLOAT_EQ(cost(u"dont", u"don't"), 0.05f);
    // Leaving out one half of a double letter costs 0.25, and typing a letter double by mistake,
    // as in "thee", costs 0.3.
    EXPECT_FLOAT_EQ(cost(u"helo", u"hello"), 0.25f);
    // "m" and "n" lie next to each other, so the slip costs 0.45. "p" is far from "n" and costs
    // the full 1.0.
    EXPECT_FLOAT_EQ(cost(u"rum", u"run"), 0.45f);
    EXPECT_FLOAT_EQ(cost(u"rup", u"run"), 1.0f);
    EXPECT_FLOAT_EQ(cost(u"thee", u"the"), 0.3f);
    // A cost above the given limit comes back as infinity, so callers must not read it as a
    // distance.
    EXPECT_TRUE(std::isinf(WordPredictor::editCost(*WordPredictor::key(u"zzzz"_s),
                                                   *WordPredictor::key(u"the"_s), 0.6f)));
}

TEST(WordPredictor, Completions)
{
    // By frequency help (400000) leads hello (125000) and helpful (50000). "helmet" with 20000
    // would be the fourth and falls to the limit of three.
    EXPECT_EQ(predictor().completions(u"hel"_s, 3, {}),
              (QList<QString>{u"help"_s, u"hello"_s, u"helpful"_s}));
    EXPECT_EQ(predictor().completions(u"Hel"_s, 2, {}), (QList<QString>{u"Help"_s, u"Hello"_s}));
    EXPECT_EQ(predictor().completions(u"HEL"_s, 1, {}), QList<QString>{u"HELP"_s});
    // A boost lifts a word; learned words score 3 and come after common lexicon words.
    EXPECT_EQ(predictor().completions(u"hel"_s, 2, {u"helmet"_s}),
              (QList<QString>{u"helmet"_s, u"help"_s}));
    // Exactly five words begin with "hel", the learned "helios" among them, so a limit of five
    // shows them all and the learned one closes the list.
    EXPECT_EQ(predictor().completions(u"hel"_s, 5, {}).last(), u"helios"_s);
    // "Talmora" was learned with a capital, yet lower-case typing gets it back in lower case.
    EXPECT_EQ(predictor().completions(u"tal"_s, 3, {}), QList<QString>{u"talmora"_s});
    // The list has two words that begin with "shi", and both are blocked, so nothing is left to
    // offer.
    EXPECT_EQ(predictor().completions(u"shi"_s, 3, {}), QList<QString>{});
    EXPECT_TRUE(predictor().completions(u"hel"_s, 0, {}).isEmpty());
    EXPECT_TRUE(predictor().completions(u"caf"_s.append(QChar(0xe9)), 3, {}).isEmpty());
}

TEST(WordPredictor, CorrectionsRules)
{
    EXPECT_EQ(predictor().corrections(u"teh"_s, 1), QList<QString>{u"the"_s});
    // Lower-case typing never gets a capitalised entry, except I and its contractions.
    EXPECT_FALSE(predictor().corrections(u"pariz"_s, 5).contains(u"Paris"_s));
    // The capital in the typing is what lets "Paris" in. The misspelling is the same as in the
    // lower-case check.
    EXPECT_TRUE(predictor().corrections(u"Pariz"_s, 5).contains(u"Paris"_s));
    // Here the capitalised entry has to come first even though the typing is in lower case.
    EXPECT_EQ(predictor().corrections(u"im"_s, 5).value(0), u"I'm"_s);
    // Blocked words are never proposed.
    EXPECT_FALSE(predictor().corrections(u"shitt"_s, 5).contains(u"shitty"_s));
    // Typing that is too far from every word, or that has no key, gives an empty list and no
    // error.
    EXPECT_TRUE(predictor().corrections(QString(25, u'a'), 5).isEmpty());
    EXPECT_TRUE(predictor().corrections(u"caf\u00e9"_s, 5).isEmpty());

    // Stop is requested before the calls. "teh" has a correction otherwise, so the empty results
    // come from the token: a stopped search gives nothing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(predictor().corrections(u"teh"_s, {}, {}, stop.get_token()).isEmpty());
    EXPECT_FALSE(predictor().autocorrection(u"teh"_s, {}, stop.get_token()).has_value());
}

TEST(WordPredictor, TapsFavourTheLettersUnderTheTouches)
{
    // "rux" is one substitution from both "run" and "rum"; "run" is more common, but the
    // taps say the last one landed on "m".
    const QList<KeyTapEvidence> taps = {
        KeyTapEvidence({0, 0}, {{u"r"_s, QRectF(-5, -5, 10, 10)}}),
        KeyTapEvidence({0, 0}, {{u"u"_s, QRectF(-5, -5, 10, 10)}}),
        KeyTapEvidence({0, 0}, {{u"m"_s, QRectF(-5, -5, 10, 10)}}),
    };
    // Without taps both words cost the same and frequency decides, 300000 for "run" against 20000
    // for "rum".
    EXPECT_EQ(predictor().corrections(u"rux"_s, 1), QList<QString>{u"run"_s});
    // Each touch lies in the centre of its key's rectangle, and there is one tap for each typed
    // letter. The third tap names "m" although "x" was typed.
    const QList<WordPredictor::Ranked> withTaps = predictor().corrections(u"rux"_s, {}, taps);
    ASSERT_GE(withTaps.size(), 2);
    EXPECT_EQ(withTaps[0].word, u"rum"_s);
}

struct AutocorrectionCase
{
    const char *name;
    const char16_t *word;
    // The answer that the caller's own check gives for the typed word. True means that the word is
    // accepted and must stay.
    bool valid;
    // No value means that the word is left as it was typed.
    std::optional<const char16_t *> expected;
};

// "paris" becomes "Paris" because the letters already match and only the capital is missing, while
// "pariz" is not offered "Paris" at all. "hu" stays although "hi" is one letter away, since two
// letters are too little to go by unless the cost is tiny.
const AutocorrectionCase kAutocorrectionCases[] = {
    {"transposition", u"teh", false, u"the"},
    {"contraction", u"dont", false, u"don't"},
    {"contractionCapital", u"Dont", false, u"Don't"},
    {"contractionAllCaps", u"IM", false, u"I'M"},
    {"lexiconCapitals", u"paris", false, u"Paris"},
    {"typedCapitalLeftAlone", u"Paris", false, std::nullopt},
    {"knownWordUnchanged", u"hello", false, std::nullopt},
    {"shorthandNeverCorrected", u"idk", false, std::nullopt},
    {"learnedWordKept", u"helios", false, std::nullopt},
    {"acceptedByCallerStays", u"teh", true, std::nullopt},
    {"notLettersOnly", u"teh2", false, std::nullopt},
    {"twoLettersNeedsTinyCost", u"hu", false, std::nullopt},
};

class WordPredictorAutocorrection : public testing::TestWithParam<AutocorrectionCase>
{
};

TEST_P(WordPredictorAutocorrection, AppliesOnlyClearCorrections)
{
    const AutocorrectionCase &c = GetParam();
    // Gives the row's fixed answer whatever word it is asked about.
    const auto isValid = [&](const QString &) { return c.valid; };
    EXPECT_EQ(predictor().autocorrection(QString::fromUtf16(c.word), isValid),
              c.expected ? std::optional(QString::fromUtf16(*c.expected)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordPredictorAutocorrection,
                         testing::ValuesIn(kAutocorrectionCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct SuggestionCase
{
    const char *name;
    const char16_t *text;
    bool capitalize;
    Suggestions expected;
};

// The typed word comes first, and there are three suggestions at most. A correction appears only
// for an unknown word, so "help" goes straight to its completion. The completion kind also covers
// other likely words: "they" does not begin with "teh". At a sentence start "The" gets its capital
// even when capitalize is false. "up" and "your" are not in the small lexicon, so predictions have
// another source.
const SuggestionCase kSuggestionCases[] = {
    {"asTypedCorrectionCompletion",
     u"I think teh",
     false,
     {{u"teh"_s, Kind::literal}, {u"the"_s, Kind::correction}, {u"they"_s, Kind::completion}}},
    {"unknownPrefixCorrectedAndCompleted",
     u"say hel",
     false,
     {{u"hel"_s, Kind::literal}, {u"help"_s, Kind::correction}, {u"hello"_s, Kind::completion}}},
    {"knownWordCompleted",
     u"say help",
     false,
     {{u"help"_s, Kind::literal}, {u"helpful"_s, Kind::completion}}},
    {"predictionsAtSentenceStart",
     u"",
     false,
     {{u"I"_s, Kind::prediction}, {u"The"_s, Kind::prediction}, {u"I'm"_s, Kind::prediction}}},
    {"predictionsCapitalised",
     u"Done. ",
     true,
     {{u"I"_s, Kind::prediction}, {u"The"_s, Kind::prediction}, {u"I'm"_s, Kind::prediction}}},
    {"predictionsAfterAWord",
     u"what's ",
     false,
     {{u"up"_s, Kind::prediction}, {u"the"_s, Kind::prediction}, {u"your"_s, Kind::prediction}}},
    {"noKeyOnlyLiteral", u"a café", false, {{u"café"_s, Kind::literal}}},
    {"blockedStaysAsTyped", u"oh shi", false, {{u"shi"_s, Kind::literal}}},
};

class WordPredictorSuggestions : public testing::TestWithParam<SuggestionCase>
{
};

TEST_P(WordPredictorSuggestions, SuggestionBar)
{
    const SuggestionCase &c = GetParam();
    const WordContext context(QString::fromUtf16(c.text));
    // The check refuses every word, so a word counts as known here only through the predictor's
    // own lists.
    EXPECT_EQ(predictor().suggestions(context, NextWords(), c.capitalize, {}, {},
                                      [](const QString &) { return false; }),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordPredictorSuggestions, testing::ValuesIn(kSuggestionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WordPredictor, ExtraWordsComeFirstAndValidityIsAskedAtMostTwice)
{
    // Counts how often the predictor asks the caller, across one whole call of suggestions.
    int asked = 0;
    const auto isValid = [&](const QString &) {
        ++asked;
        return false;
    };
    const Suggestions found = predictor().suggestions(WordContext(u"hey zor"_s), NextWords(), false,
                                                      {}, {u"zorro"_s, u"zora"_s}, isValid);
    // "zora" leads although "zorro" is written first in the call, so the extra words are put in an
    // order of their own.
    EXPECT_EQ(found, (Suggestions{{u"zor"_s, Kind::literal},
                                  {u"zora"_s, Kind::completion},
                                  {u"zorro"_s, Kind::completion}}));
    EXPECT_LE(asked, 2);
}

TEST(WordPredictor, CloseScoresLeaveTheWordAndOfferBoth)
{
    // "cbt" is one plain substitution from "cat" and from "cut", equally common.
    const WordPredictor even(SwipeLexicon::fromText(u"cat\t5000\ncut\t5000\n"_s), {});
    const auto never = [](const QString &) { return false; };
    // With equal cost and equal frequency neither word is clearly better, and replacing the typed
    // word would be a coin toss.
    EXPECT_FALSE(even.autocorrection(u"cbt"_s, never).has_value());
    // Both candidates are still offered, but as completions. Neither may carry the correction
    // kind, as that would claim a certainty the scores do not give.
    EXPECT_EQ(even.suggestions(WordContext(u"a cbt"_s), NextWords(), false, {}, {}, never),
              (Suggestions{{u"cbt"_s, Kind::literal},
                           {u"cat"_s, Kind::completion},
                           {u"cut"_s, Kind::completion}}));
}

TEST(WordPredictor, TypicalContextOverTheShippedList)
{
    // The full list has far more near misses than the small one, so this shows that a plain typing
    // slip still has a clear winner there. No learned words are passed.
    const WordPredictor shipped(SwipeLexicon::shared(), {});
    const Suggestions found =
        shipped.suggestions(WordContext(u"I will see you tomorow"_s), NextWords(), true, {}, {},
                            [](const QString &) { return false; });
    // The bar may hold a third entry, which depends on the shipped list, so only the first two are
    // pinned.
    ASSERT_GE(found.size(), 2);
    EXPECT_EQ(found[0], (Suggestion{u"tomorow"_s, Kind::literal}));
    EXPECT_EQ(found[1], (Suggestion{u"tomorrow"_s, Kind::correction}));
}

} // namespace
