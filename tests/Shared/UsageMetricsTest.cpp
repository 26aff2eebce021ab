/*
 * Checks the statistics derived from a list of dictation results, the splitting of text into words
 * and the reading of billed seconds from a transcription event. The metrics tests build results
 * with small helpers, hand them to the UsageMetrics constructor together with a limit on the word
 * list, and compare the values it computed. The tables give one row to each rule, and the row's
 * name becomes the test's name. No state is shared between tests.
 */
#include "Shared/UsageMetrics.h"

#include "Codec/JsonCodec.h"
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Source = DictationResult::Source;

// The random id keeps entries in one list distinct, and the fixed time keeps the outcome
// independent of the clock.
DictationResult result(Source source, const QString &raw, const QString &text)
{
    return DictationResult(QUuid::createUuid().toString(QUuid::WithoutBraces), u"clean"_s, raw,
                           text, QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate),
                           source);
}

// The two durations are set after construction. An absent duration is std::nullopt, which the
// metrics treat differently from 0.
DictationResult timed(Source source, const QString &raw, const QString &text,
                      std::optional<qint64> recordingMs, std::optional<qint64> latencyMs)
{
    DictationResult entry = result(source, raw, text);
    entry.recordingDurationMs = recordingMs;
    entry.latencyMs = latencyMs;
    return entry;
}

// Repeats one word, so a test controls the count and nothing else; a count of 0 gives an empty
// string.
QString wordsOf(int count)
{
    QStringList words;
    for (int index = 0; index < count; ++index)
        words.append(u"word"_s);
    return words.join(u' ');
}

TEST(UsageMetrics, EmptyHistoryGivesZerosAndNothingEstimated)
{
    const UsageMetrics metrics({}, 5);
    EXPECT_EQ(metrics.totalUses, 0);
    EXPECT_EQ(metrics.totalWords, 0);
    EXPECT_EQ(metrics.speakingTime, 0.0);
    EXPECT_FALSE(metrics.averageWordsPerMinute);
    EXPECT_FALSE(metrics.estimatedTimeSaved);
    EXPECT_TRUE(metrics.mostUsedWords.isEmpty());
    EXPECT_EQ(metrics.engineBreakdown, UsageMetrics::EngineBreakdown{});
}

TEST(UsageMetrics, SpeakingTimeCountsOnlyRecordingsWithWords)
{
    // Only the first entry adds speaking time: 3 words in 1.5 s make 120 words per minute. The
    // second has no words in its raw text, the third has a recording of length 0 and the fourth
    // has none, yet all four count as uses.
    const UsageMetrics metrics(
        {timed(Source::app, u"one two three"_s, u"One, two, three."_s, 1500, std::nullopt),
         timed(Source::app, u"... ?"_s, u"hm"_s, 4000, std::nullopt),
         timed(Source::app, u"four five"_s, u"x"_s, 0, std::nullopt),
         timed(Source::app, u"six"_s, u"x"_s, std::nullopt, std::nullopt)},
        5);
    EXPECT_EQ(metrics.totalUses, 4);
    EXPECT_EQ(metrics.totalWords, 6);
    EXPECT_DOUBLE_EQ(metrics.speakingTime, 1.5);
    EXPECT_EQ(metrics.averageWordsPerMinute, 120);
}

TEST(UsageMetrics, WordsPerMinuteRoundHalvesAwayFromZero)
{
    // 5 words in 120 s is 2.5 words per minute.
    const UsageMetrics metrics({timed(Source::app, wordsOf(5), u""_s, 120000, std::nullopt)}, 1);
    // Rounding halves to even, or cutting off the fraction, would give 2 here.
    EXPECT_EQ(metrics.averageWordsPerMinute, 3);
}

struct SavingCase
{
    const char *name;
    Source source;
    int rawWords;
    int textWords;
    std::optional<qint64> recordingMs;
    std::optional<qint64> latencyMs;
    // Expected seconds saved. An absent value means the result does not qualify, while 0.0 means
    // it qualifies but saved nothing.
    std::optional<double> saved;
};

const SavingCase kSavingCases[] = {
    {"keyboardDictation", Source::keyboard, 30, 30, 8000, 1500, 35.5},
    {"appUsesTheSmallerCount", Source::app, 40, 30, 8000, 1500, 35.5},
    {"zeroLatencyQualifies", Source::app, 2, 2, 1000, 0, 2.0},
    {"negativeSavingIsZero", Source::app, 1, 1, 60000, 0, 0.0},
    {"clipboardDoesNotQualify", Source::clipboard, 30, 30, 8000, 1500, std::nullopt},
    {"screenshotDoesNotQualify", Source::screenshot, 30, 30, 8000, 1500, std::nullopt},
    {"withoutRecording", Source::app, 30, 30, std::nullopt, 1500, std::nullopt},
    {"zeroRecording", Source::app, 30, 30, 0, 1500, std::nullopt},
    {"withoutLatency", Source::app, 30, 30, 8000, std::nullopt, std::nullopt},
    {"negativeLatency", Source::app, 30, 30, 8000, -1, std::nullopt},
    {"noFinishedWords", Source::app, 30, 0, 8000, 1500, std::nullopt},
};

class TimeSaved : public testing::TestWithParam<SavingCase>
{
};

TEST_P(TimeSaved, IsEstimatedOnlyForQualifyingResults)
{
    const SavingCase &row = GetParam();
    const UsageMetrics metrics({timed(row.source, wordsOf(row.rawWords), wordsOf(row.textWords),
                                      row.recordingMs, row.latencyMs)},
                               0);
    // Presence is asserted first, because a failed assertion returns here and keeps the
    // dereference below from touching an empty optional.
    ASSERT_EQ(metrics.estimatedTimeSaved.has_value(), row.saved.has_value());
    if (row.saved) {
        EXPECT_DOUBLE_EQ(*metrics.estimatedTimeSaved, *row.saved);
    }
}

INSTANTIATE_TEST_SUITE_P(UsageMetrics, TimeSaved, testing::ValuesIn(kSavingCases),
                         [](const auto &info) { return info.param.name; });

TEST(UsageMetrics, SavingsAddUpBeforeTheFloorAtZero)
{
    // The floor applies to the sum: 35.5 and 1.5 - 10 = -8.5 give 27. Raising each entry to 0 on
    // its own would give 35.5.
    const UsageMetrics metrics({timed(Source::keyboard, wordsOf(30), wordsOf(30), 8000, 1500),
                                timed(Source::app, wordsOf(1), wordsOf(1), 10000, 0)},
                               0);
    EXPECT_DOUBLE_EQ(*metrics.estimatedTimeSaved, 35.5 + 1.5 - 10);
}

TEST(UsageMetrics, MostUsedWordsByCountThenText)
{
    // The counts come from the finished text, as the raw text is empty, and ignore case. "cherry"
    // occurs 1 + 2 = 3 times; "apple" and "banana" tie at 2 and are ordered by their text. The
    // limit of 3 then cuts off the rest.
    const UsageMetrics metrics({result(Source::app, u""_s, u"Banana apple it's"_s),
                                result(Source::app, u""_s, u"APPLE banana it’s cherry"_s),
                                result(Source::app, u""_s, u"cherry cherry"_s)},
                               3);
    EXPECT_EQ(metrics.mostUsedWords, (QList<UsageMetrics::WordFrequency>{
                                         {u"cherry"_s, 3}, {u"apple"_s, 2}, {u"banana"_s, 2}}));
    // A limit of 0 gives an empty list, and a limit above the number of different words gives just
    // the words there are.
    EXPECT_TRUE(UsageMetrics({result(Source::app, u""_s, u"a b"_s)}, 0).mostUsedWords.isEmpty());
    EXPECT_EQ(UsageMetrics({result(Source::app, u""_s, u"a"_s)}, 10).mostUsedWords.size(), 1);
}

struct EngineCase
{
    const char *name;
    Source source;
    // When absent, the result's engine name is left unset, which is not the same as an unknown
    // name.
    std::optional<const char *> engine;
    const char16_t *raw;
    std::optional<qint64> recordingMs;
    UsageMetrics::EngineBreakdown breakdown;
};

// The breakdown counts on-device, cloud and everything else, in that order. Names must match
// exactly, so "Cloud" lands in the third place. Without a name, keyboard and saved results still
// count there. A screenshot counts only if its raw text is not blank or it has a recording, and a
// clipboard result with raw words alone does not count. The presence of a duration is what
// matters: a restyle with a recording of 0 counts.
const EngineCase kEngineCases[] = {
    {"onDevice", Source::app, "on-device", u"", std::nullopt, {1, 0, 0}},
    {"cloud", Source::clipboard, "cloud", u"", std::nullopt, {0, 1, 0}},
    {"otherEngine", Source::restyle, "whisper", u"", std::nullopt, {0, 0, 1}},
    {"engineNamesAreExact", Source::app, "Cloud", u"", std::nullopt, {0, 0, 1}},
    {"keyboardWithoutEngine", Source::keyboard, std::nullopt, u"", std::nullopt, {0, 0, 1}},
    {"savedWithoutEngine", Source::saved, std::nullopt, u"", std::nullopt, {0, 0, 1}},
    {"spokenScreenshot", Source::screenshot, std::nullopt, u"reply yes", std::nullopt, {0, 0, 1}},
    {"blankScreenshot", Source::screenshot, std::nullopt, u" \n", std::nullopt, {0, 0, 0}},
    {"blankScreenshotWithRecording", Source::screenshot, std::nullopt, u"", 10, {0, 0, 1}},
    {"clipboardRewrite", Source::clipboard, std::nullopt, u"words", std::nullopt, {0, 0, 0}},
    {"restyleWithRecording", Source::restyle, std::nullopt, u"", 0, {0, 0, 1}},
};

class EngineBreakdown : public testing::TestWithParam<EngineCase>
{
};

TEST_P(EngineBreakdown, CountsSpokenResultsByEngine)
{
    const EngineCase &row = GetParam();
    DictationResult entry =
        timed(row.source, QString::fromUtf16(row.raw), u"text"_s, row.recordingMs, std::nullopt);
    if (row.engine)
        entry.sttEngine = QString::fromUtf8(*row.engine);
    const UsageMetrics metrics({entry}, 0);
    EXPECT_EQ(metrics.engineBreakdown, row.breakdown);
    EXPECT_EQ(metrics.engineBreakdown.total(), row.breakdown.total());
}

INSTANTIATE_TEST_SUITE_P(UsageMetrics, EngineBreakdown, testing::ValuesIn(kEngineCases),
                         [](const auto &info) { return info.param.name; });

struct WordsCase
{
    const char *name;
    const char16_t *text;
    QStringList words;
};

// Words are lower-cased runs of letters, numbers and apostrophes; dashes and punctuation split
// them. Apostrophes at either end are trimmed, and a run of nothing else disappears. Combining
// marks must stay inside a word, or "cafe" would lose its accent and Devanagari words would break
// at their vowel signs. The two kinds of apostrophe are not unified, so "it's" can appear as two
// different words.
const WordsCase kWordsCases[] = {
    {"dashesAndDigits", u"Don't stop\u2014it's 9am", {u"don't"_s, u"stop"_s, u"it's"_s, u"9am"_s}},
    {"wrappedInApostrophes", u"'quoted' \u2019curly\u2019", {u"quoted"_s, u"curly"_s}},
    {"apostrophesAlone", u"'' \u2019' x", {u"x"_s}},
    {"bothApostrophesStayDistinct", u"it's it\u2019s", {u"it's"_s, u"it\u2019s"_s}},
    {"punctuationSplits", u"hello,world...again", {u"hello"_s, u"world"_s, u"again"_s}},
    {"otherScripts", u"नमस्ते दुनिया", {u"नमस्ते"_s, u"दुनिया"_s}},
    {"composedLetters", u"Cafe\u0301 ok", {u"cafe\u0301"_s, u"ok"_s}},
    {"numbersOfOtherKinds", u"\u00bd cup", {u"\u00bd"_s, u"cup"_s}},
    {"empty", u"", {}},
};

class Words : public testing::TestWithParam<WordsCase>
{
};

TEST_P(Words, AreRunsOfLettersNumbersAndApostrophes)
{
    EXPECT_EQ(UsageMetrics::words(QStringView(GetParam().text)), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(UsageMetrics, Words, testing::ValuesIn(kWordsCases),
                         [](const auto &info) { return info.param.name; });

struct BilledCase
{
    const char *name;
    const char *event;
    std::optional<double> seconds;
};

// Seconds are taken only from a usage object whose type is "duration" and whose seconds are a
// number of at least 0. Zero is a valid amount and is returned as 0.0, not as absent; "2" in
// quotes is not converted.
const BilledCase kBilledCases[] = {
    {"wholeSeconds", R"({"usage":{"type":"duration","seconds":2}})", 2.0},
    {"fractionalSeconds", R"({"usage":{"type":"duration","seconds":1.25}})", 1.25},
    {"zero", R"({"usage":{"type":"duration","seconds":0}})", 0.0},
    {"negative", R"({"usage":{"type":"duration","seconds":-1}})", std::nullopt},
    {"missingSeconds", R"({"usage":{"type":"duration"}})", std::nullopt},
    {"secondsAsText", R"({"usage":{"type":"duration","seconds":"2"}})", std::nullopt},
    {"tokenUsage", R"({"usage":{"type":"tokens","seconds":2}})", std::nullopt},
    {"missingType", R"({"usage":{"seconds":2}})", std::nullopt},
    {"usageNotAnObject", R"({"usage":[2]})", std::nullopt},
    {"noUsage", R"({"type":"conversation.item.input_audio_transcription.completed"})",
     std::nullopt},
};

class BilledSeconds : public testing::TestWithParam<BilledCase>
{
};

TEST_P(BilledSeconds, ComeOnlyFromDurationUsage)
{
    // Calling value() throws if a row's text is no JSON object, so a typing error in the table
    // cannot pass as an event without usage.
    const QJsonObject event = json::decodeObject(GetParam().event).value();
    EXPECT_EQ(RealtimeTranscriptionUsage::seconds(event), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(RealtimeTranscriptionUsage, BilledSeconds, testing::ValuesIn(kBilledCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
